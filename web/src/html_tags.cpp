/*
 * Maps tag names to the Tag values that the scanner switches on and back again, and reads the
 * token lists of rel and robots values. TagNamed looks names up in a table built at compile time
 * from kTagNames, while NameOf walks kTagNames itself, so both follow the one list.
 */
#include "html_tags.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace tessarin::web::html_parts {
namespace {

struct TagName {
  std::string_view name;
  Tag tag;
};

// Names must be in lower case and shorter than NameTable's kLongest. Where two share a tag, the
// order counts: "img" stands before "image", so NameOf(Tag::kImg) gives "img".
constexpr TagName kTagNames[] = {
    {"a", Tag::kA},
    {"area", Tag::kArea},
    {"img", Tag::kImg},
    {"image", Tag::kImg},
    {"base", Tag::kBase},
    {"meta", Tag::kMeta},
    {"template", Tag::kTemplate},
    {"col", Tag::kCol},
    {"svg", Tag::kSvg},
    {"math", Tag::kMath},
    {"font", Tag::kFont},
    {"script", Tag::kScript},
    {"style", Tag::kStyle},
    {"xmp", Tag::kXmp},
    {"iframe", Tag::kIframe},
    {"noembed", Tag::kNoembed},
    {"noframes", Tag::kNoframes},
    {"textarea", Tag::kTextarea},
    {"title", Tag::kTitle},
    {"plaintext", Tag::kPlaintext},
    {"basefont", Tag::kOtherOfHead},
    {"bgsound", Tag::kOtherOfHead},
    {"link", Tag::kOtherOfHead},
};

// Holds the names in the order of kTagNames, so an index that Find returns is an index there too.
constexpr NameTable<std::size(kTagNames)> kTagTable([] {
  std::array<std::string_view, std::size(kTagNames)> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = kTagNames[i].name;
  return names;
}());

}  // namespace

Tag TagNamed(std::u16string_view name) {
  const std::size_t found = kTagTable.Find(name);
  return found < std::size(kTagNames) ? kTagNames[found].tag : Tag::kOther;
}

std::string_view NameOf(Tag tag) {
  for (const TagName& known : kTagNames) {
    if (known.tag == tag) return known.name;
  }
  return {};
}

// A space is written only once another token follows, so none leads or trails: " NoFollow  UGC "
// gives "nofollow ugc".
std::u16string RelTokens(std::u16string_view rel) {
  std::u16string tokens;
  bool space = false;
  for (const char16_t c : rel) {
    if (IsWhite(c)) {
      space = !tokens.empty();
      continue;
    }
    if (space) tokens += u' ';
    space = false;
    tokens += AsciiToLower(c);
  }
  return tokens;
}

bool SaysNofollow(std::u16string_view content) {
  std::size_t start = 0;
  // Runs one past the last unit, so that the end closes the last token. "index, nofollow" gives
  // "index", an empty token between the comma and the space, which matches nothing, and
  // "nofollow".
  for (std::size_t i = 0; i <= content.size(); ++i) {
    if (i == content.size() || content[i] == u',' || IsWhite(content[i])) {
      const std::u16string_view token = content.substr(start, i - start);
      if (EqualsIgnoringAsciiCase(token, "nofollow") || EqualsIgnoringAsciiCase(token, "none")) return true;
      start = i + 1;
    }
  }
  return false;
}

}  // namespace tessarin::web::html_parts
