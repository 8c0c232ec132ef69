// The table of scripts that shows hosts on both platforms, against ICU's
// properties on Linux: the same script and the same characters never shown
// for every code point the table's version of Unicode assigns.
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "host_scripts.h"

namespace tessarin::internal {
namespace {

// The Unicode version the table was made from (host_scripts.inc).
constexpr UVersionInfo kTableVersion = {15, 0, 0, 0};

bool IsNewerThanTheTable(UChar32 c) {
  UVersionInfo age;
  u_charAge(c, age);
  return std::memcmp(age, kTableVersion, sizeof age) > 0;
}

std::string IcuScriptName(UChar32 c) {
  UErrorCode status = U_ZERO_ERROR;
  return uscript_getName(uscript_getScript(c, &status));
}

TEST(HostScripts, AreIcusScripts) {
  const std::map<Script, std::string> named = {
      {Script::kUnknown, "Unknown"},   {Script::kCommon, "Common"},
      {Script::kInherited, "Inherited"}, {Script::kLatin, "Latin"},
      {Script::kGreek, "Greek"},       {Script::kCyrillic, "Cyrillic"},
      {Script::kHan, "Han"},           {Script::kHiragana, "Hiragana"},
      {Script::kKatakana, "Katakana"}, {Script::kHangul, "Hangul"},
      {Script::kBopomofo, "Bopomofo"}};
  std::map<Script, std::string> unnamed;  // as ICU names each, once seen
  int differences = 0;
  for (UChar32 c = 0; c <= 0x10FFFF && differences < 10; ++c) {
    const std::string icu = IcuScriptName(c);
    const Script ours = ScriptOf(static_cast<char32_t>(c));
    if (icu == "Unknown") continue;  // a gap the table may give to its neighbours
    if (ours == Script::kUnknown && IsNewerThanTheTable(c)) continue;
    const auto name = named.find(ours);
    const std::string& expected =
        name != named.end() ? name->second : unnamed.try_emplace(ours, icu).first->second;
    if (expected != icu) {
      ADD_FAILURE() << "U+" << std::hex << c << ": " << icu << ", not "
                    << static_cast<int>(ours);
      ++differences;
    }
  }
  // Every other script is a number of its own.
  std::map<std::string, Script> by_name;
  for (const auto& [script, name] : unnamed) {
    EXPECT_TRUE(by_name.emplace(name, script).second) << name;
    EXPECT_GE(script, Script::kFirstUnnamed) << name;
  }
  EXPECT_EQ(ScriptOf(0x110000), Script::kUnknown);
}

TEST(HostScripts, NeverShowWhatNoHostShows) {
  int differences = 0;
  for (UChar32 c = 0; c <= 0x10FFFF && differences < 10; ++c) {
    if (IsNewerThanTheTable(c)) continue;
    const std::int8_t type = u_charType(c);
    const bool hidden = u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
                        u_hasBinaryProperty(c, UCHAR_DEPRECATED) ||
                        u_hasBinaryProperty(c, UCHAR_NONCHARACTER_CODE_POINT) ||
                        type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_SURROGATE ||
                        type == U_PRIVATE_USE_CHAR || type == U_SPACE_SEPARATOR ||
                        type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
    if (IsNeverShown(static_cast<char32_t>(c)) != hidden) {
      ADD_FAILURE() << "U+" << std::hex << c << (hidden ? " is never shown" : " may be shown");
      ++differences;
    }
  }
}

}  // namespace
}  // namespace tessarin::internal
