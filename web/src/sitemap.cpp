// The <loc>s of a sitemap or sitemap index, as the Sitemaps XML format lays
// them out, read by a scanner that knows XML's markup (tags, comments, CDATA
// sections, processing instructions, declarations) and its predefined
// entities, and nothing of DTDs. It reads each byte once or twice.
#include "tessarin/web/sitemap.h"

#include <algorithm>
#include <optional>

#include "tessarin/ascii.h"
#include "utf16.h"

namespace tessarin::web {
namespace {

constexpr std::string_view kXmlBlanks = " \t\r\n";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view TrimXmlBlanks(std::string_view text) { return TrimAscii(text, kXmlBlanks); }

// Returns the code point a character reference's body ("#38", "#x26")
// names, if it is a valid one.
std::optional<char32_t> CharacterReference(std::string_view body) {
  const bool hex = body.starts_with("#x") || body.starts_with("#X");
  body.remove_prefix(hex ? 2 : 1);
  if (body.empty()) return std::nullopt;
  char32_t value = 0;
  for (const char c : body) {
    const int digit = hex ? AsciiHexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + digit;
    if (value > 0x10FFFF) return std::nullopt;
  }
  if (value == 0 || tessarin::internal::IsSurrogate(value)) return std::nullopt;
  return value;
}

// Returns the text an entity or character reference's body stands for, if
// it is one XML predefines.
std::optional<std::string> ReferenceText(std::string_view body) {
  if (body.starts_with('#')) {
    const std::optional<char32_t> code_point = CharacterReference(body);
    if (!code_point) return std::nullopt;
    std::string text;
    tessarin::internal::AppendUtf8(text, *code_point);
    return text;
  }
  constexpr std::pair<std::string_view, std::string_view> kPredefined[] = {
      {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"apos", "'"}, {"quot", "\""}};
  for (const auto& [name, text] : kPredefined) {
    if (body == name) return std::string(text);
  }
  return std::nullopt;
}

// Returns the local part of a tag's name: what follows its namespace
// prefix.
std::string_view LocalName(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

class SitemapScanner {
 public:
  explicit SitemapScanner(std::string_view xml) : xml_(xml) {}

  Sitemap Scan() && {
    while (at_ < xml_.size() && !done_ && result_.locs.size() < kMaxSitemapLocs) {
      const std::size_t open = std::min(xml_.find('<', at_), xml_.size());
      if (in_loc_) AppendText(xml_.substr(at_, open - at_));
      at_ = open;
      if (at_ < xml_.size()) ReadMarkup();
    }
    return std::move(result_);
  }

 private:
  // Reads the markup that starts at `at_` ("<") and moves past it.
  void ReadMarkup() {
    const std::string_view rest = xml_.substr(at_);
    if (rest.starts_with("<!--")) {
      SkipPast("-->", 4);
    } else if (rest.starts_with("<![CDATA[")) {
      const std::size_t end = std::min(rest.find("]]>", 9), rest.size());
      if (in_loc_) AppendLoc(rest.substr(9, end - 9));
      at_ += std::min(end + 3, rest.size());
    } else if (rest.starts_with("<?")) {
      SkipPast("?>", 2);
    } else if (rest.starts_with("<!")) {
      SkipDeclaration();
    } else if (rest.starts_with("</")) {
      const std::string_view name = TagName(2);
      if (SkipTag() != TagEnd::kUnclosed) EndElement(LocalName(name));
    } else {
      const std::string_view name = TagName(1);
      const TagEnd end = SkipTag();
      if (end != TagEnd::kUnclosed && !name.empty())
        StartElement(LocalName(name), end == TagEnd::kSelfClosing);
    }
  }

  // Returns the name that begins `offset` bytes after `at_`.
  std::string_view TagName(std::size_t offset) const {
    const std::string_view rest = xml_.substr(at_ + offset);
    return rest.substr(0, std::min(rest.find_first_of(" \t\r\n/>"), rest.size()));
  }

  void SkipPast(std::string_view end, std::size_t from) {
    const std::size_t found = xml_.find(end, at_ + from);
    at_ = found == std::string_view::npos ? xml_.size() : found + end.size();
  }

  // How a tag ends: ">", "/>", or not at all before the end of the file.
  enum class TagEnd { kClosed, kSelfClosing, kUnclosed };

  // Moves past the ">" that ends the tag at `at_`, quoted values skipped.
  TagEnd SkipTag() {
    char quote = 0;
    for (std::size_t i = at_ + 1; i < xml_.size(); ++i) {
      const char c = xml_[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        at_ = i + 1;
        return xml_[i - 1] == '/' ? TagEnd::kSelfClosing : TagEnd::kClosed;
      }
    }
    at_ = xml_.size();
    return TagEnd::kUnclosed;
  }

  // Moves past a declaration such as <!DOCTYPE ...>, with its internal
  // subset in brackets; what it declares is ignored.
  void SkipDeclaration() {
    char quote = 0;
    int depth = 0;
    for (std::size_t i = at_ + 2; i < xml_.size(); ++i) {
      const char c = xml_[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++depth;
      } else if (c == ']') {
        depth = std::max(depth - 1, 0);
      } else if (c == '>' && depth == 0) {
        at_ = i + 1;
        return;
      }
    }
    at_ = xml_.size();
  }

  // Elements count by their depth: the root is at 1, the entries (<url>
  // or <sitemap>) at 2, their <loc> at 3; a <loc> deeper down (an image's,
  // say) is not the entry's.
  void StartElement(std::string_view name, bool self_closing) {
    if (!root_seen_) {
      root_seen_ = true;
      result_.index = EqualsIgnoringAsciiCase(name, "sitemapindex");
      done_ = !result_.index && !EqualsIgnoringAsciiCase(name, "urlset");
      depth_ = 1;
      return;
    }
    if (self_closing) return;
    if (depth_ == 1 && EqualsIgnoringAsciiCase(name, EntryName())) {
      in_entry_ = true;
    } else if (in_entry_ && depth_ == 2 && EqualsIgnoringAsciiCase(name, "loc")) {
      in_loc_ = true;
      loc_.clear();
      loc_broken_ = false;
    }
    ++depth_;
  }

  // The end of a <loc> or of an entry puts the depth right again after
  // tags a file left open inside them.
  void EndElement(std::string_view name) {
    if (in_loc_ && EqualsIgnoringAsciiCase(name, "loc")) {
      in_loc_ = false;
      depth_ = 2;
      const std::string_view loc = TrimXmlBlanks(loc_);
      if (!loc_broken_ && !loc.empty()) result_.locs.emplace_back(loc);
    } else if (in_entry_ && EqualsIgnoringAsciiCase(name, EntryName())) {
      in_entry_ = in_loc_ = false;
      depth_ = 1;
    } else if (depth_ > 1) {
      --depth_;
    }
  }

  std::string_view EntryName() const { return result_.index ? "sitemap" : "url"; }

  // Appends character data to the loc, references decoded.
  void AppendText(std::string_view text) {
    while (!text.empty() && !loc_broken_) {
      const std::size_t ampersand = std::min(text.find('&'), text.size());
      AppendLoc(text.substr(0, ampersand));
      if (ampersand == text.size()) return;
      text.remove_prefix(ampersand + 1);
      const std::size_t semicolon = text.find(';');
      const std::optional<std::string> reference = semicolon == std::string_view::npos
                                                       ? std::nullopt
                                                       : ReferenceText(text.substr(0, semicolon));
      if (!reference) {
        loc_broken_ = true;
        return;
      }
      AppendLoc(*reference);
      text.remove_prefix(semicolon + 1);
    }
  }

  // Appends decoded text to the loc; one that grows too long is broken.
  void AppendLoc(std::string_view text) {
    if (loc_broken_) return;
    // Room for blanks around the address, which are trimmed later.
    if (loc_.size() + text.size() > 2 * kMaxSitemapLocBytes) {
      loc_broken_ = true;
      return;
    }
    loc_ += text;
    if (TrimXmlBlanks(loc_).size() > kMaxSitemapLocBytes) loc_broken_ = true;
  }

  std::string_view xml_;
  std::size_t at_ = 0;
  bool root_seen_ = false;
  bool done_ = false;
  std::size_t depth_ = 0;
  bool in_entry_ = false;
  bool in_loc_ = false;
  bool loc_broken_ = false;
  std::string loc_;
  Sitemap result_;
};

}  // namespace

Sitemap ParseSitemap(std::string_view xml) {
  xml = xml.substr(0, kMaxSitemapBytes);
  if (xml.starts_with(kByteOrderMark)) xml.remove_prefix(kByteOrderMark.size());
  return SitemapScanner(xml).Scan();
}

bool LooksGzipped(std::string_view bytes) { return bytes.starts_with("\x1F\x8B"); }

}  // namespace tessarin::web
