// The Unicode properties that decide how a host name is shown (see
// DisplayHost in url.h): the script of a code point, and whether a host name
// may show it at all. One table for every platform (host_scripts.inc, made
// by scripts/generate_host_scripts.py), so that both show a host alike.
#ifndef TESSARIN_WEB_INTERNAL_HOST_SCRIPTS_H_
#define TESSARIN_WEB_INTERNAL_HOST_SCRIPTS_H_

#include <cstdint>

namespace tessarin::internal {

// A script of Unicode's Scripts.txt. Those that the rules of host names
// name have a name here; every other is a number from kFirstUnnamed up.
enum class Script : std::uint8_t {
  kUnknown,  // unassigned code points
  kCommon,
  kInherited,
  kLatin,
  kGreek,
  kCyrillic,
  kHan,
  kHiragana,
  kKatakana,
  kHangul,
  kBopomofo,
  kFirstUnnamed,
};

// Returns the script of `c` (Unknown beyond U+10FFFF).
[[nodiscard]] Script ScriptOf(char32_t c);

// Returns whether no host name shows `c`: a control, format or private-use
// character, a surrogate, a separator (spaces among them), a noncharacter,
// and any default ignorable (invisible) or deprecated code point.
[[nodiscard]] bool IsNeverShown(char32_t c);

}  // namespace tessarin::internal

#endif  // TESSARIN_WEB_INTERNAL_HOST_SCRIPTS_H_
