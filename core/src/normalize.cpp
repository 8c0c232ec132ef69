#include "tessarin/normalize.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <string>

namespace tessarin {
namespace {

// Lower-cases every code unit by its simple Unicode mapping. A surrogate code
// unit maps to itself, so the length never changes.
void LowerCaseInPlace(std::u16string& text) {
  for (char16_t& unit : text) {
    if (unit < 0x80) {
      if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + (u'a' - u'A'));
    } else {
      const UChar32 lower = u_tolower(unit);
      if (lower <= 0xFFFF) unit = static_cast<char16_t>(lower);
    }
  }
}

// ReplaceAll with an empty replacement, done in place: the text between
// occurrences slides left over them.
void RemoveAllInPlace(std::u16string& text, std::u16string_view pattern) {
  std::size_t write = text.find(pattern);
  if (write == std::u16string::npos) return;
  std::size_t read = write + pattern.size();
  for (;;) {
    const std::size_t found = std::min(text.find(pattern, read), text.size());
    std::char_traits<char16_t>::move(text.data() + write, text.data() + read, found - read);
    write += found - read;
    if (found == text.size()) break;
    read = found + pattern.size();
  }
  text.resize(write);
}

void CutBefore(std::u16string& text, char16_t unit) {
  const std::size_t at = text.find(unit);
  if (at != std::u16string::npos) text.resize(at);
}

}  // namespace

std::u16string ReplaceAll(std::u16string_view source, std::u16string_view pattern,
                          std::u16string_view replacement) {
  std::u16string result;
  std::size_t rest = 0;
  if (!pattern.empty()) {
    for (std::size_t found; (found = source.find(pattern, rest)) != std::u16string_view::npos;
         rest = found + pattern.size()) {
      result.append(source.substr(rest, found - rest));
      result.append(replacement);
    }
  }
  result.append(source.substr(rest));
  return result;
}

void NormalizeLinkInto(std::u16string_view line, std::u16string& out) {
  out.assign(line);
  LowerCaseInPlace(out);
  RemoveAllInPlace(out, u"http://");
  RemoveAllInPlace(out, u"https://");
  std::replace(out.begin(), out.end(), u'\\', u'/');
  CutBefore(out, u'/');
  CutBefore(out, u';');
}

std::u16string NormalizeLink(std::u16string_view line) {
  std::u16string out;
  NormalizeLinkInto(line, out);
  return out;
}

}  // namespace tessarin
