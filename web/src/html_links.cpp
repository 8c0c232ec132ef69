// ExtractLinks: a single pass of the HTML standard's tokeniser over the page
// (the states links depend on), with the little of its tree builder that
// decides which tags are links and where an anchor's text ends.
#include "tessarin/web/html_links.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tessarin/ascii.h"
#include "utf16.h"

namespace tessarin::web {
namespace {

// Returns whether `c` is among `set`, characters below 64 (a bit each).
constexpr bool IsAmong(char16_t c, std::uint64_t set) { return c < 64 && ((set >> c) & 1) != 0; }
constexpr std::uint64_t kWhite = 1ULL << u'\t' | 1ULL << u'\n' | 1ULL << u'\f' | 1ULL << u'\r' | 1ULL << u' ';
// What ends a tag's name, and an attribute's.
constexpr std::uint64_t kTagNameEnd = kWhite | 1ULL << u'/' | 1ULL << u'>';
constexpr std::uint64_t kAttributeNameEnd = kTagNameEnd | 1ULL << u'=';

bool IsWhite(char16_t c) { return IsAmong(c, kWhite); }
// Returns whether `text` is one of `names` (ASCII lower case) but for ASCII
// case.
template <std::size_t N>
bool IsOneOf(std::u16string_view text, const std::string_view (&names)[N]) {
  return std::any_of(std::begin(names), std::end(names),
                     [text](std::string_view name) { return EqualsIgnoringAsciiCase(text, name); });
}

// Returns the position of the first `a` (or `b`, when kEither) in `text`
// from `from`, or the end: what the tokeniser reads past is most of a page.
template <bool kEither>
std::size_t FindUnit(std::u16string_view text, std::size_t from, char16_t a, char16_t b) {
#if defined(__SSE2__)
  // Sixteen units at a time, then eight.
  const __m128i first = _mm_set1_epi16(static_cast<short>(a));
  const __m128i second = _mm_set1_epi16(static_cast<short>(b));
  const auto found = [&](std::size_t at) {  // 0xFFFF where a unit is one sought
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const __m128i hits = _mm_cmpeq_epi16(units, first);
    return kEither ? _mm_or_si128(hits, _mm_cmpeq_epi16(units, second)) : hits;
  };
  for (; from + 16 <= text.size(); from += 16) {
    const int mask = _mm_movemask_epi8(_mm_packs_epi16(found(from), found(from + 8)));
    if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
  if (from + 8 <= text.size()) {
    const int mask = _mm_movemask_epi8(found(from));
    if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
    from += 8;
  }
#endif
  while (from < text.size() && text[from] != a && (!kEither || text[from] != b)) ++from;
  return from;
}

std::size_t FindEither(std::u16string_view text, std::size_t from, char16_t a, char16_t b) {
  return FindUnit<true>(text, from, a, b);
}

std::size_t Find(std::u16string_view text, std::size_t from, char16_t c) {
  return FindUnit<false>(text, from, c, c);
}

// Names of ASCII lower case, found by a name in any case among those of its
// length alone.
template <std::size_t N>
class NameTable {
 public:
  static constexpr std::size_t kLongest = 16;

  consteval explicit NameTable(const std::array<std::string_view, N>& names) : names_(names) {
    for (std::size_t i = 0; i < N; ++i) {
      if (names[i].size() >= kLongest) throw "a name too long";
      ++first_[names[i].size() + 1];
    }
    for (std::size_t length = 1; length <= kLongest; ++length) first_[length] += first_[length - 1];
    std::array<std::size_t, kLongest + 1> filled = first_;
    for (std::size_t i = 0; i < N; ++i) order_[filled[names[i].size()]++] = i;
  }

  // Returns the index of `name` among the names, or N.
  [[nodiscard]] std::size_t Find(std::u16string_view name) const {
    if (name.size() >= kLongest) return N;
    for (std::size_t k = first_[name.size()]; k < first_[name.size() + 1]; ++k) {
      const std::string_view known = names_[order_[k]];
      if (std::equal(name.begin(), name.end(), known.begin(), [](char16_t c, char lower) {
            return AsciiToLower(c) == static_cast<char16_t>(lower);
          })) {
        return order_[k];
      }
    }
    return N;
  }

 private:
  std::array<std::string_view, N> names_;
  std::array<std::size_t, N> order_{};  // the names' indices, shortest first
  std::array<std::size_t, kLongest + 1> first_{};  // where the names of each length start in order_
};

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
  if (value == 0 || value > 0x10FFFF || ::tessarin::internal::IsSurrogate(value)) return 0xFFFD;
  if (value >= 0x80 && value <= 0x9F) return kWindows1252[value - 0x80];
  return value;
}

// Decodes the character reference whose '&' is text[amp], appending what it
// stands for to `out` (the '&' alone where it is none), and returns the
// position after what it consumed. In an attribute value, a named reference
// without its ';' followed by '=' or a letter or digit stays as written.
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

// Decodes the character references of an attribute's value.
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

// Text with runs of ASCII white space made one space, trimmed, and cut to
// kMaxAnchorCharacters code points; what comes after the cut costs nothing.
class CollapsedText {
 public:
  void Append(char16_t c) {
    if (IsWhite(c)) {
      space_pending_ = !text_.empty();
      return;
    }
    if (c == 0) return;
    const bool continues_pair = ::tessarin::internal::IsTrailSurrogate(c) && !text_.empty() &&
                                ::tessarin::internal::IsLeadSurrogate(text_.back());
    if (continues_pair) {
      if (!cut_) text_ += c;
      return;
    }
    if (cut_ || !TakePendingSpace()) return;
    if (characters_ == kMaxAnchorCharacters) {
      cut_ = true;
      return;
    }
    text_ += c;
    ++characters_;
  }

  void Append(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size() && !cut_;) {
      std::size_t end = i;
      while (end < text.size() && IsOneCharacter(text[end])) ++end;
      if (end == i) {
        Append(text[i++]);
      } else {
        AppendCharacters(text.substr(i, end - i));
        i = end;
      }
    }
  }

  [[nodiscard]] bool full() const { return cut_; }

  std::u16string Take() {
    if (cut_ && !text_.empty() && text_.back() == u' ') text_.pop_back();  // cut after a space
    std::u16string text = std::move(text_);
    *this = CollapsedText();
    return text;
  }

 private:
  // Whether `c` is a character of its own that Append(c) would append as it
  // is: no white space, no NUL, no surrogate.
  static bool IsOneCharacter(char16_t c) {
    return !IsWhite(c) && c != 0 && !::tessarin::internal::IsSurrogate(c);
  }

  // Appends the space that white space left before a character; returns
  // false where there is no room for it, and the text is cut.
  bool TakePendingSpace() {
    if (!space_pending_) return true;
    if (characters_ == kMaxAnchorCharacters) {
      cut_ = true;
      return false;
    }
    text_ += u' ';
    ++characters_;
    space_pending_ = false;
    return true;
  }

  // Appends `run`, characters that IsOneCharacter, as Append(c) would each.
  void AppendCharacters(std::u16string_view run) {
    if (!TakePendingSpace()) return;
    const std::size_t room = kMaxAnchorCharacters - characters_;
    cut_ = run.size() > room;
    if (cut_) run = run.substr(0, room);
    text_.append(run);
    characters_ += run.size();
  }

  std::u16string text_;
  std::size_t characters_ = 0;
  bool space_pending_ = false;
  bool cut_ = false;
};

std::u16string Collapse(std::u16string_view text) {
  CollapsedText collapsed;
  collapsed.Append(text);
  return collapsed.Take();
}

// The tokens of a rel attribute, ASCII lower case, joined by single spaces.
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

// Whether a robots meta's content holds "nofollow" or "none".
bool SaysNofollow(std::u16string_view content) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= content.size(); ++i) {
    if (i == content.size() || content[i] == u',' || IsWhite(content[i])) {
      const std::u16string_view token = content.substr(start, i - start);
      if (EqualsIgnoringAsciiCase(token, "nofollow") || EqualsIgnoringAsciiCase(token, "none"))
        return true;
      start = i + 1;
    }
  }
  return false;
}

// The tags that matter here; every other is kOther.
enum class Tag {
  kOther, kA, kArea, kImg, kBase, kMeta, kTemplate, kCol, kSvg, kMath, kFont,
  kOtherOfHead,  // <basefont>, <bgsound>, <link>
  // The elements whose contents the tokeniser reads as text: script data,
  // raw text, escapable raw text (<textarea>, <title>), and <plaintext>,
  // whose contents are the rest of the page.
  kScript, kStyle, kXmp, kIframe, kNoembed, kNoframes, kTextarea, kTitle, kPlaintext,
};

struct TagName {
  std::string_view name;
  Tag tag;
};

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

constexpr NameTable<std::size(kTagNames)> kTagTable([] {
  std::array<std::string_view, std::size(kTagNames)> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = kTagNames[i].name;
  return names;
}());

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

// The attributes kept of a tag; the others are read past.
enum Attribute {
  kHref, kRel, kAlt, kName, kContent,
  kXlinkHref, kEncoding,  // foreign content's
  kColor, kFace, kSize,   // a <font>'s that leaves foreign content
  kAttributeCount
};
constexpr NameTable<kAttributeCount> kAttributeNames({
    "href", "rel", "alt", "name", "content", "xlink:href", "encoding", "color", "face", "size"});

// The start tags that end foreign content, as HTML elements (and <font>
// with color, face or size).
constexpr std::string_view kBreakoutTags[] = {
    "b",  "big",  "blockquote", "body",  "br",     "center", "code",   "dd",     "div",
    "dl", "dt",   "em",         "embed", "h1",     "h2",     "h3",     "h4",     "h5",
    "h6", "head", "hr",         "i",     "img",    "li",     "listing", "menu",  "meta",
    "nobr", "ol", "p",          "pre",   "ruby",   "s",      "small",  "span",   "strong",
    "strike", "sub", "sup",     "table", "tt",     "u",      "ul",     "var"};

// The HTML elements that stand for no element or have no contents (and
// so are never open), and those that bound the elements an end tag may end
// (its scope).
constexpr std::string_view kNeverOpen[] = {
    "area", "base", "basefont", "bgsound", "body", "br", "col", "embed", "frame", "frameset",
    "head", "hr", "html", "image", "img", "input", "keygen", "link", "meta", "param", "source",
    "track", "wbr"};
constexpr std::string_view kScopeBounds[] = {"applet", "caption", "html", "marquee", "object",
                                             "table", "td", "template", "th"};

// Where an open element is: in HTML (inside an integration point), SVG or
// MathML; and what its contents are.
enum class Space : std::uint8_t { kHtml, kSvg, kMathMl };
enum class Integration : std::uint8_t {
  kNone,
  kHtml,        // SVG <foreignObject>, <desc>, <title>; MathML <annotation-xml> of HTML
  kText,        // MathML <mi>, <mo>, <mn>, <ms>, <mtext>
  kAnnotation,  // any other MathML <annotation-xml>, where <svg> starts SVG
};

constexpr std::size_t kNoLink = static_cast<std::size_t>(-1);

// An element open in foreign content: its name, where it is in the page,
// and what it is.
struct OpenElement {
  std::size_t name_start;
  std::size_t name_length;
  Space space;
  Integration integration;
  std::size_t link;  // the link it opened, while that is the open anchor; else kNoLink
};

// The most elements open in foreign content at once (those within the
// deepest are taken as empty), and the most an end tag looks through for
// its own.
constexpr std::size_t kMostOpen = 1024;
constexpr std::size_t kLongestSearch = 32;

class LinkScanner {
 public:
  explicit LinkScanner(std::u16string_view html) : text_(html) {
    // Newlines as the input stream preprocesses them: CR LF and CR are LF.
    // Most pages have none of CR, and are read where they are.
    std::size_t cr = Find(html, 0, u'\r');
    if (cr == html.size()) return;
    normalized_.reserve(html.size());
    for (std::size_t start = 0; start < html.size(); cr = Find(html, start, u'\r')) {
      normalized_.append(html.substr(start, cr - start));
      if (cr == html.size()) break;
      normalized_ += u'\n';
      start = cr + 1 < html.size() && html[cr + 1] == u'\n' ? cr + 2 : cr + 1;
    }
    text_ = normalized_;
  }

  PageLinks Run() {
    std::size_t p = 0;
    while (p < text_.size()) {
      const std::size_t text_end = Find(text_, p, u'<');
      AddText(p, text_end, /*references=*/true);
      p = text_end == text_.size() ? text_end : TagOpen(text_end);
    }
    CloseAnchor();
    return std::move(page_);
  }

 private:
  bool CollectingAnchor() const { return anchor_ && templates_.empty() && !anchor_text_.full(); }

  // Text from `begin` to `end` into the open anchor's text.
  void AddText(std::size_t begin, std::size_t end, bool references) {
    if (!CollectingAnchor()) return;
    const std::u16string_view text = text_.substr(0, end);
    for (std::size_t i = begin; i < end && !anchor_text_.full();) {
      const std::size_t amp = references ? Find(text, i, u'&') : end;
      anchor_text_.Append(text.substr(i, amp - i));
      if (amp == end) return;
      decoded_.clear();
      i = DecodeReference(text, amp, /*in_attribute=*/false, decoded_);
      anchor_text_.Append(decoded_);
    }
  }

  // At the '<' at `p`: returns the position after what it starts.
  std::size_t TagOpen(std::size_t p) {
    const std::size_t n = text_.size();
    const std::size_t q = p + 1;
    if (q < n && IsAsciiAlpha(text_[q])) return ReadTag(q, /*end_tag=*/false);
    if (q < n && text_[q] == u'!') return MarkupDeclaration(q + 1);
    if (q < n && text_[q] == u'?') return SkipPast(u'>', q);
    if (q < n && text_[q] == u'/') {
      if (q + 1 < n && IsAsciiAlpha(text_[q + 1])) return ReadTag(q + 1, /*end_tag=*/true);
      if (q + 1 < n && text_[q + 1] == u'>') return q + 2;
      if (q + 1 < n) return SkipPast(u'>', q + 1);  // a bogus comment
      AddText(p, n, false);
      return n;
    }
    AddText(p, q, false);
    return q;
  }

  // Returns the position after the first `c` from `p`, or the end.
  std::size_t SkipPast(char16_t c, std::size_t p) const {
    return std::min(Find(text_, p, c) + 1, text_.size());
  }

  bool StartsWith(std::size_t p, std::string_view lower, bool ignore_case) const {
    if (text_.size() - p < lower.size()) return false;
    for (std::size_t i = 0; i < lower.size(); ++i) {
      const char16_t c = ignore_case ? AsciiToLower(text_[p + i]) : text_[p + i];
      if (c != static_cast<char16_t>(lower[i])) return false;
    }
    return true;
  }

  // After "<!": a comment, a CDATA section in foreign content (text up to
  // "]]>"), or a DOCTYPE or a bogus comment (a CDATA section elsewhere).
  std::size_t MarkupDeclaration(std::size_t p) {
    if (StartsWith(p, "--", false)) return Comment(p + 2);
    if (!open_.empty() && open_.back().space != Space::kHtml && StartsWith(p, "[CDATA[", false)) {
      const std::size_t start = p + 7;
      const std::size_t end = std::min(text_.find(u"]]>", start), text_.size());
      AddText(start, end, /*references=*/false);
      return std::min(end + 3, text_.size());
    }
    return SkipPast(u'>', p);
  }

  // After "<!--": returns the position after the comment's end.
  std::size_t Comment(std::size_t p) const {
    const std::size_t n = text_.size();
    enum { kText, kEndDash, kEnd, kEndBang } state = kText;
    if (p < n && text_[p] == u'>') return p + 1;  // <!-->
    if (p < n && text_[p] == u'-') {
      if (p + 1 < n && text_[p + 1] == u'>') return p + 2;  // <!--->
      state = kEndDash;
      ++p;
    }
    while (p < n) {
      const char16_t c = text_[p++];
      switch (state) {
        case kText:
          if (c == u'-') state = kEndDash;
          break;
        case kEndDash:
          state = c == u'-' ? kEnd : kText;
          break;
        case kEnd:
          if (c == u'>') return p;
          state = c == u'!' ? kEndBang : c == u'-' ? kEnd : kText;
          break;
        case kEndBang:
          if (c == u'>') return p;
          state = c == u'-' ? kEndDash : kText;
          break;
      }
    }
    return n;
  }

  // At the first letter of a tag's name: reads the tag and its attributes,
  // acts on it, and returns the position after it (the end of the page for
  // a tag the page ends in, which is dropped).
  std::size_t ReadTag(std::size_t p, bool end_tag) {
    const std::size_t n = text_.size();
    const std::size_t name_start = p;
    while (p < n && !IsAmong(text_[p], kTagNameEnd)) ++p;
    const TagToken token{text_.substr(name_start, p - name_start)};
    has_.fill(false);
    bool self_closing = false;
    for (;;) {
      while (p < n && IsWhite(text_[p])) ++p;
      if (p == n) return n;
      if (text_[p] == u'>') break;
      if (text_[p] == u'/') {
        ++p;
        self_closing = p < n && text_[p] == u'>';
        if (self_closing) break;
        continue;
      }
      p = ReadAttribute(p);
      if (p == n) return n;
    }
    ++p;  // the '>'
    if (end_tag) {
      if (open_.empty()) {
        EndTag(token.tag);
      } else if (open_.back().space == Space::kHtml) {
        HtmlEndTagInForeign(token);
      } else {
        ForeignEndTag(token);
      }
      return p;
    }
    if (IsForeignStartTag(token)) return ForeignStartTag(token, self_closing, p);
    return HtmlStartTag(token, self_closing, p);
  }

  // A tag's name, as written, and what it is in HTML.
  struct TagToken {
    explicit TagToken(std::u16string_view written) : name(written), tag(TagNamed(written)) {}
    std::u16string_view name;
    Tag tag;
  };

  // Acts on a start tag by the rules of HTML content; returns the position
  // after it and the contents the tokeniser reads as text. Inside foreign
  // content (an integration point), the element opens there.
  std::size_t HtmlStartTag(const TagToken& token, bool self_closing, std::size_t p) {
    if (!StartTag(token.tag)) return p;
    if (token.tag == Tag::kSvg || token.tag == Tag::kMath) {
      if (!self_closing) Open(token, token.tag == Tag::kSvg ? Space::kSvg : Space::kMathMl);
      return p;
    }
    if (!open_.empty() && !IsOneOf(token.name, kNeverOpen)) {
      const bool opened_link = token.tag == Tag::kA && anchor_ == page_.links.size() - 1;
      Open(token, Space::kHtml, opened_link ? *anchor_ : kNoLink);
    }
    return SkipContents(token.tag, p);
  }

  // At an attribute's name: reads the attribute, keeps it where it is one
  // of kAttributeNames not yet seen in this tag, and returns the position
  // after it (the end of the page where the page ends in it).
  std::size_t ReadAttribute(std::size_t p) {
    const std::size_t n = text_.size();
    const std::size_t name_start = p;
    if (text_[p] == u'=') ++p;
    while (p < n && !IsAmong(text_[p], kAttributeNameEnd)) ++p;
    const std::u16string_view name = text_.substr(name_start, p - name_start);
    const std::size_t found = kAttributeNames.Find(name);
    const int kept = found < kAttributeCount && !has_[found] ? static_cast<int>(found) : -1;
    // Of attributes of one name, the first counts.
    if (kept >= 0) {
      has_[kept] = true;
      values_[kept].clear();
    }
    while (p < n && IsWhite(text_[p])) ++p;
    if (p == n || text_[p] != u'=') return p;
    ++p;
    while (p < n && IsWhite(text_[p])) ++p;
    if (p == n) return n;
    std::size_t value_start = p;
    std::size_t value_end;
    if (text_[p] == u'"' || text_[p] == u'\'') {
      value_start = p + 1;
      value_end = Find(text_, value_start, text_[p]);
      if (value_end == n) return n;
      p = value_end + 1;
    } else {
      while (p < n && !IsWhite(text_[p]) && text_[p] != u'>') ++p;
      if (p == n) return n;
      value_end = p;
    }
    if (kept >= 0) {
      DecodeAttributeValue(text_.substr(value_start, value_end - value_start),
                           values_[kept]);
    }
    return p;
  }

  std::u16string* Value(Attribute attribute) {
    return has_[attribute] ? &values_[attribute] : nullptr;
  }

  // Adds a link to `href`, a value of this tag's that it takes, with the
  // tag's rel; returns it.
  PageLink& AddLink(std::u16string& href) {
    // Room for the links of most pages at once.
    constexpr std::size_t kLinksAtFirst = 32;
    if (page_.links.empty()) page_.links.reserve(kLinksAtFirst);
    PageLink& link = page_.links.emplace_back();
    link.href = std::move(href);
    if (const std::u16string* rel = Value(kRel)) link.rel = RelTokens(*rel);
    return link;
  }

  // Foreign content, as the tree builder reads it: the elements open from
  // the outermost <svg> or <math> in (the HTML elements outside it are
  // left out, see html_links.h), the innermost last.

  // Whether a start tag is read by the rules of foreign content: inside an
  // element of SVG or MathML, unless it is an integration point, where
  // HTML's apply.
  bool IsForeignStartTag(const TagToken& token) const {
    if (open_.empty() || open_.back().space == Space::kHtml) return false;
    switch (open_.back().integration) {
      case Integration::kNone:
        return true;
      case Integration::kHtml:
        return false;
      case Integration::kText:
        return EqualsIgnoringAsciiCase(token.name, "mglyph") ||
               EqualsIgnoringAsciiCase(token.name, "malignmark");
      case Integration::kAnnotation:
        return token.tag != Tag::kSvg;
    }
    return true;
  }

  // Acts on a start tag by the rules of foreign content; returns the
  // position after it, `p`.
  std::size_t ForeignStartTag(const TagToken& token, bool self_closing, std::size_t p) {
    if (IsOneOf(token.name, kBreakoutTags) ||
        (token.tag == Tag::kFont && (has_[kColor] || has_[kFace] || has_[kSize]))) {
      // Out to the HTML that the foreign content is in, which takes the tag.
      CloseToIntegrationPoint();
      return HtmlStartTag(token, self_closing, p);
    }
    std::size_t link = kNoLink;
    if (token.tag == Tag::kA && open_.back().space == Space::kSvg) {
      CloseAnchor();
      // SVG's <a>: href, else xlink:href, as SVG 2 reads them.
      std::u16string* href = Value(kHref) ? Value(kHref) : Value(kXlinkHref);
      if (href != nullptr && templates_.empty()) {
        AddLink(*href);
        anchor_ = link = page_.links.size() - 1;
      }
    }
    if (self_closing) {
      if (link != kNoLink) CloseAnchor();
      return p;
    }
    Open(token, open_.back().space, link);
    return p;
  }

  // Opens an element of `space`: `link` when it is the open anchor's.
  void Open(const TagToken& token, Space space, std::size_t link = kNoLink) {
    if (open_.size() == kMostOpen) {
      if (link != kNoLink) CloseAnchor();
      return;
    }
    Integration integration = Integration::kNone;
    if (space == Space::kSvg) {
      static constexpr std::string_view kHtmlPoints[] = {"foreignobject", "desc", "title"};
      if (IsOneOf(token.name, kHtmlPoints)) integration = Integration::kHtml;
    } else if (space == Space::kMathMl) {
      static constexpr std::string_view kTextPoints[] = {"mi", "mo", "mn", "ms", "mtext"};
      if (IsOneOf(token.name, kTextPoints)) {
        integration = Integration::kText;
      } else if (EqualsIgnoringAsciiCase(token.name, "annotation-xml")) {
        const std::u16string* encoding = Value(kEncoding);
        integration = encoding && (EqualsIgnoringAsciiCase(*encoding, "text/html") ||
                                   EqualsIgnoringAsciiCase(*encoding, "application/xhtml+xml"))
                          ? Integration::kHtml
                          : Integration::kAnnotation;
      }
    }
    open_.push_back({static_cast<std::size_t>(token.name.data() - text_.data()), token.name.size(),
                     space, integration, link});
  }

  // Closes open_[keep] and every element inside it (all for 0), with the
  // anchor and the template contents that one of them opened.
  void CloseFrom(std::size_t keep) {
    while (open_.size() > keep) {
      const OpenElement& element = open_.back();
      if (element.link != kNoLink && anchor_ == element.link) CloseAnchor();
      if (element.space == Space::kHtml &&
          EqualsIgnoringAsciiCase(ElementName(element), "template") && !templates_.empty()) {
        templates_.pop_back();
      }
      open_.pop_back();
    }
  }

  // Closes the innermost open elements of SVG and MathML up to the HTML
  // element or integration point they are in.
  void CloseToIntegrationPoint() {
    std::size_t keep = open_.size();
    while (keep > 0 && open_[keep - 1].space != Space::kHtml &&
           open_[keep - 1].integration != Integration::kHtml &&
           open_[keep - 1].integration != Integration::kText) {
      --keep;
    }
    CloseFrom(keep);
  }

  std::u16string_view ElementName(const OpenElement& element) const {
    return text_.substr(element.name_start, element.name_length);
  }

  // An end tag where the innermost open element is one of SVG or MathML: it
  // ends the innermost of its name there (with those inside it); where one
  // of HTML comes first, HTML's rules take it. One that finds neither is
  // ignored, but for </a> and </template> where an anchor or a template
  // that the foreign content is in is open: those end it all. </br> and
  // </p> leave foreign content up to its integration point and act there as
  // in HTML.
  void ForeignEndTag(const TagToken& token) {
    if (EqualsIgnoringAsciiCase(token.name, "br") || EqualsIgnoringAsciiCase(token.name, "p")) {
      CloseToIntegrationPoint();
      if (!open_.empty() && open_.back().space == Space::kHtml) HtmlEndTagInForeign(token);
      return;
    }
    for (std::size_t at = open_.size(); at > 0 && open_.size() - at < kLongestSearch; --at) {
      const OpenElement& element = open_[at - 1];
      if (element.space == Space::kHtml) {
        HtmlEndTagInForeign(token);
        return;
      }
      if (EqualsIgnoringAsciiCase(ElementName(element), token.name)) {
        CloseFrom(at - 1);
        return;
      }
    }
    if (open_.size() > kLongestSearch) return;  // looked far enough: a stray one
    if ((token.tag == Tag::kA && anchor_) || (token.tag == Tag::kTemplate && !templates_.empty())) {
      CloseFrom(0);
      EndTag(token.tag);
    }
  }

  // An end tag that HTML's rules take inside foreign content: it ends the
  // innermost open HTML element of its name, passing by elements of SVG and
  // MathML but not the integration point, nor the elements that bound
  // HTML's scopes (<table>, <template>, ...); if there is none, nothing.
  void HtmlEndTagInForeign(const TagToken& token) {
    for (std::size_t at = open_.size(); at > 0 && open_.size() - at < kLongestSearch; --at) {
      const OpenElement& element = open_[at - 1];
      if (element.space != Space::kHtml) {
        if (element.integration != Integration::kNone) return;
        continue;
      }
      if (EqualsIgnoringAsciiCase(ElementName(element), token.name)) {
        CloseFrom(at - 1);
        return;
      }
      if (IsOneOf(ElementName(element), kScopeBounds)) return;
    }
  }

  // Acts on a start tag; returns false where the tree builder ignores it.
  bool StartTag(Tag tag) {
    if (!templates_.empty()) return StartTagInTemplate(tag);
    if (tag == Tag::kTemplate) {
      templates_.push_back(TemplateContents::kUnknown);
      return true;
    }
    switch (tag) {
      case Tag::kA:
        CloseAnchor();  // an <a> closes the one open
        if (std::u16string* href = Value(kHref)) {
          AddLink(*href);
          anchor_ = page_.links.size() - 1;
        }
        break;
      case Tag::kArea:
        if (std::u16string* href = Value(kHref)) {
          PageLink& link = AddLink(*href);
          if (Value(kAlt)) link.anchor = Collapse(*Value(kAlt));
          link.area = true;
        }
        break;
      case Tag::kImg:
        if (anchor_ && !image_alt_ && Value(kAlt)) image_alt_ = Collapse(*Value(kAlt));
        break;
      case Tag::kBase:
        if (!page_.base_href && Value(kHref)) page_.base_href = *Value(kHref);
        break;
      case Tag::kMeta:
        if (Value(kName) && Value(kContent) && EqualsIgnoringAsciiCase(*Value(kName), "robots") &&
            SaysNofollow(*Value(kContent))) {
          page_.meta_nofollow = true;
        }
        break;
      default:
        break;
    }
    return true;
  }

  // Template contents are no part of the page, but their start tags switch
  // the tokeniser as anywhere else, but for those of a template whose first
  // element not of the head's kind is a <col>: there, every start tag but
  // <col> and <template> is ignored.
  bool StartTagInTemplate(Tag tag) {
    TemplateContents& contents = templates_.back();
    if (contents == TemplateContents::kUnknown && !IsOfHead(tag)) {
      contents = tag == Tag::kCol ? TemplateContents::kColumns : TemplateContents::kOther;
    }
    const bool ignored =
        contents == TemplateContents::kColumns && tag != Tag::kCol && tag != Tag::kTemplate;
    if (tag == Tag::kTemplate) templates_.push_back(TemplateContents::kUnknown);
    return !ignored;
  }

  // Whether the tree builder takes `tag` as it does in a <head>.
  static bool IsOfHead(Tag tag) {
    switch (tag) {
      case Tag::kBase:
      case Tag::kMeta:
      case Tag::kOtherOfHead:
      case Tag::kNoframes:
      case Tag::kScript:
      case Tag::kStyle:
      case Tag::kTemplate:
      case Tag::kTitle:
        return true;
      default:
        return false;
    }
  }

  void EndTag(Tag tag) {
    if (tag == Tag::kTemplate && !templates_.empty()) templates_.pop_back();
    if (tag == Tag::kA && templates_.empty()) CloseAnchor();
  }

  void CloseAnchor() {
    if (!anchor_) return;
    std::u16string text = anchor_text_.Take();
    if (text.empty() && image_alt_) text = std::move(*image_alt_);
    page_.links[*anchor_].anchor = std::move(text);
    anchor_.reset();
    image_alt_.reset();
  }

  // After the start tag of `tag` (ending before `p`): returns the position
  // after the contents the tokeniser reads as text, the start of their end
  // tag; the text of <title>, <textarea>, <xmp> and <plaintext> is an
  // anchor's text.
  std::size_t SkipContents(Tag tag, std::size_t p) {
    std::size_t end;
    switch (tag) {
      case Tag::kPlaintext:
        AddText(p, text_.size(), false);
        return text_.size();
      case Tag::kScript:
        return ScriptEnd(p);
      case Tag::kTitle:
      case Tag::kTextarea:
        end = RawTextEnd(tag, p);
        AddText(p, end, true);
        return end;
      case Tag::kXmp:
        end = RawTextEnd(tag, p);
        AddText(p, end, false);
        return end;
      case Tag::kStyle:
      case Tag::kIframe:
      case Tag::kNoembed:
      case Tag::kNoframes:
        return RawTextEnd(tag, p);
      default:
        return p;
    }
  }

  // Whether an end tag for `tag` starts at `p` (at its '<'): "</", the
  // name, then white space, '/' or '>'.
  bool IsEndTag(Tag tag, std::size_t p) const {
    const std::string_view name = NameOf(tag);
    if (!StartsWith(p, "</", false) || !StartsWith(p + 2, name, true)) return false;
    const std::size_t after = p + 2 + name.size();
    return after < text_.size() &&
           (IsWhite(text_[after]) || text_[after] == u'/' || text_[after] == u'>');
  }

  std::size_t RawTextEnd(Tag tag, std::size_t p) const {
    for (;;) {
      p = Find(text_, p, u'<');
      if (p == text_.size()) return p;
      if (IsEndTag(tag, p)) return p;
      ++p;
    }
  }

  // The end of a script's contents, through the script data states: the
  // text "<!--" escapes, in which "<script" escapes twice, where even
  // "</script>" does not end the script.
  std::size_t ScriptEnd(std::size_t p) const {
    const std::size_t n = text_.size();
    enum { kData, kEscaped, kDoubleEscaped } state = kData;
    int dashes = 0;  // the dashes just read (escaped states)
    while (p < n) {
      const char16_t c = text_[p];
      if (c == u'-') {
        ++dashes;
        ++p;
        continue;
      }
      const bool after_dashes = dashes >= 2;
      dashes = 0;
      if (c == u'>' && after_dashes && state != kData) {
        state = kData;
        ++p;
        continue;
      }
      if (c != u'<') {
        ++p;
        continue;
      }
      switch (state) {
        case kData:
          if (IsEndTag(Tag::kScript, p)) return p;
          if (StartsWith(p, "<!--", false)) {
            state = kEscaped;
            dashes = 2;
            p += 4;
            continue;
          }
          break;
        case kEscaped:
          if (IsEndTag(Tag::kScript, p)) return p;
          if (IsScriptWord(p + 1)) {
            state = kDoubleEscaped;
            p += 7;
            continue;
          }
          break;
        case kDoubleEscaped:
          if (text_.compare(p, 2, u"</") == 0 && IsScriptWord(p + 2)) {
            state = kEscaped;
            p += 8;
            continue;
          }
          break;
      }
      ++p;
    }
    return n;
  }

  // Whether "script" (ASCII case ignored) followed by white space, '/' or
  // '>' starts at `p`.
  bool IsScriptWord(std::size_t p) const {
    return StartsWith(p, "script", true) && p + 6 < text_.size() &&
           (IsWhite(text_[p + 6]) || text_[p + 6] == u'/' || text_[p + 6] == u'>');
  }

  std::u16string_view text_;  // the page, or normalized_
  std::u16string normalized_;  // the page with its CRs made LFs, where it has one
  PageLinks page_;
  std::array<bool, kAttributeCount> has_{};
  std::array<std::u16string, kAttributeCount> values_;
  // What the open templates hold, the innermost last.
  enum class TemplateContents : char { kUnknown, kColumns, kOther };
  std::vector<TemplateContents> templates_;
  std::optional<std::size_t> anchor_;  // the open <a href>'s link
  CollapsedText anchor_text_;
  std::optional<std::u16string> image_alt_;
  std::u16string decoded_;
  std::vector<OpenElement> open_;  // in foreign content, innermost last
};

}  // namespace

PageLinks ExtractLinks(std::u16string_view html) { return LinkScanner(html).Run(); }

}  // namespace tessarin::web
