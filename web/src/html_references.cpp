// Character references, as the tokeniser decodes them in text and in
// attribute values.
#include "html_references.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "html_text.h"
#include "utf16.h"

namespace tessarin::web::html_parts {
namespace {

struct Entity {
  const char* name;
  char32_t first;
  char32_t second;  // 0 where the reference stands for one code point
};

constexpr Entity kEntities[] = {
#include "html_entities.inc"
};

// The longest name without a ';' ("frac12" and the like).
constexpr std::size_t kLongestLegacyName = 6;
// The longest name of all, ';' included.
constexpr std::size_t kLongestName = 32;

const Entity* FindEntity(std::string_view name) {
  const auto* end = std::end(kEntities);
  const auto* found = std::lower_bound(std::begin(kEntities), end, name,
                                       [](const Entity& entity, std::string_view key) {
                                         return std::string_view(entity.name) < key;
                                       });
  return found != end && std::string_view(found->name) == name ? found : nullptr;
}

// Returns the longest named reference that `name`, the letters and digits
// after a '&', starts with, and sets `length` to the characters it takes,
// its ';' included; nothing where there is none.
const Entity* LongestEntity(std::string_view name, bool semicolon_follows, std::size_t& length) {
  if (semicolon_follows) {
    length = name.size() + 1;
    if (const Entity* entity = FindEntity(std::string(name) + ';')) return entity;
  }
  // Only the names without ';' can end before the letters and digits do.
  for (length = std::min(name.size(), kLongestLegacyName); length > 0; --length) {
    if (const Entity* entity = FindEntity(name.substr(0, length))) return entity;
  }
  return nullptr;
}

// What a numeric reference to `value` stands for: U+FFFD for 0, surrogates
// and beyond U+10FFFF, the windows-1252 character for 0x80 to 0x9F where it
// has one, else the code point itself.
char32_t NumericReferenceValue(std::uint32_t value) {
  static constexpr std::array<char16_t, 32> kWindows1252 = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  if (value >= 0x80 && value <= 0x9F) return kWindows1252[value - 0x80];
  return value;
}

}  // namespace

std::size_t DecodeReference(std::u16string_view text, std::size_t amp, bool in_attribute,
                            std::u16string& out) {
  std::size_t p = amp + 1;
  if (p < text.size() && text[p] == u'#') {
    std::size_t digits = p + 1;
    const bool hex = digits < text.size() && (text[digits] == u'x' || text[digits] == u'X');
    if (hex) ++digits;
    std::uint32_t value = 0;
    std::size_t q = digits;
    for (; q < text.size(); ++q) {
      const char16_t c = text[q];
      std::uint32_t digit;
      if (IsAsciiDigit(c)) {
        digit = c - u'0';
      } else if (hex && AsciiToLower(c) >= u'a' && AsciiToLower(c) <= u'f') {
        digit = AsciiToLower(c) - u'a' + 10;
      } else {
        break;
      }
      if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + digit;
    }
    if (q == digits) {  // "&#" or "&#x" with no digits: as written
      out.append(text.substr(amp, digits - amp));
      return digits;
    }
    if (q < text.size() && text[q] == u';') ++q;
    ::tessarin::internal::AppendUtf16(out, NumericReferenceValue(value));
    return q;
  }
  std::size_t run = p;
  while (run < text.size() && run - p < kLongestName && IsAsciiAlnum(text[run])) ++run;
  std::string name;
  for (std::size_t i = p; i < run; ++i) name += static_cast<char>(text[i]);
  std::size_t length = 0;
  const Entity* entity = LongestEntity(name, run < text.size() && text[run] == u';', length);
  const std::size_t end = p + length;
  if (entity == nullptr || (in_attribute && text[end - 1] != u';' && end < text.size() &&
                            (text[end] == u'=' || IsAsciiAlnum(text[end])))) {
    out += u'&';
    return p;
  }
  ::tessarin::internal::AppendUtf16(out, entity->first);
  if (entity->second != 0) ::tessarin::internal::AppendUtf16(out, entity->second);
  return end;
}

void DecodeAttributeValue(std::u16string_view value, std::u16string& out) {
  out.clear();
  for (std::size_t i = 0; i < value.size();) {
    const std::size_t special = FindEither(value, i, u'&', u'\0');
    out.append(value.substr(i, special - i));
    if (special == value.size()) return;
    if (value[special] == u'&') {
      i = DecodeReference(value, special, /*in_attribute=*/true, out);
    } else {
      out += u'\xFFFD';
      i = special + 1;
    }
  }
}

}  // namespace tessarin::web::html_parts
