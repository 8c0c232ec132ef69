// SniffMetaCharset: the HTML standard's prescan of a byte stream for a
// <meta> that declares the encoding, over the first 1024 bytes.
#include "tessarin/web/charset_sniff.h"

#include <algorithm>
#include <array>
#include <set>

#include "tessarin/ascii.h"

namespace tessarin::web {
namespace {

bool IsWhite(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

std::string_view TrimWhite(std::string_view text) {
  while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
  return text;
}

// The label an encoding declaration names, as the prescan takes it; UTF-16
// is UTF-8 there, x-user-defined windows-1252.
std::string PrescanLabel(std::string_view label) {
  // Compared with the label after trimming and lowering, so each entry must be in lower case.
  static constexpr std::array<std::string_view, 9> kUtf16 = {
      "csunicode",   "iso-10646-ucs-2", "ucs-2",    "unicode", "unicodefeff",
      "unicodefffe", "utf-16",          "utf-16be", "utf-16le"};
  std::string lower = AsciiLowered(TrimWhite(label));
  // The prescan found "<meta" as single ASCII bytes, which UTF-16 text would not hold, so such a
  // label can't be true.
  if (std::find(kUtf16.begin(), kUtf16.end(), lower) != kUtf16.end()) return "utf-8";
  if (lower == "x-user-defined") return "windows-1252";
  return lower;
}

// The charset a Content-Type's value names ("text/html; charset=koi8-r"),
// as the standard extracts one from a <meta>'s content.
std::optional<std::string> CharsetOfContent(std::string_view content) {
  // Lowering keeps the length, so a position found in `lower` also holds in `content`.
  const std::string lower = AsciiLowered(content);
  std::size_t p = 0;
  for (;;) {
    p = lower.find("charset", p);
    if (p == std::string::npos) return std::nullopt;
    p += 7;
    while (p < lower.size() && IsWhite(lower[p])) ++p;
    // A "charset" with no '=' after it is passed over and the search goes on behind it: "charset;
    // charset=koi8-r" gives "koi8-r".
    if (p < lower.size() && lower[p] == '=') break;
  }
  ++p;
  while (p < content.size() && IsWhite(content[p])) ++p;
  if (p == content.size()) return std::nullopt;
  if (content[p] == '"' || content[p] == '\'') {
    const std::size_t end = content.find(content[p], p + 1);
    // A quote that is never closed names nothing; the rest is not taken as the label.
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(content.substr(p + 1, end - p - 1));
  }
  std::size_t end = p;
  while (end < content.size() && !IsWhite(content[end]) && content[end] != ';') ++end;
  return std::string(content.substr(p, end - p));
}

struct Attribute {
  std::string name;
  std::string value;
};

// The prescan's reading of bytes: a position that ends the prescan where it
// passes the end.
class Prescan {
 public:
  explicit Prescan(std::string_view bytes) : bytes_(bytes.substr(0, kCharsetPrescanBytes)) {}

  std::optional<std::string> Run() {
    while (p_ < bytes_.size()) {
      if (Starts("<!--")) {
        // To the '>' of the first "-->", whose dashes may be those of "<!--".
        const std::size_t end = bytes_.find("-->", p_ + 2);
        if (end == std::string_view::npos) return std::nullopt;
        // Leaves the position on the '>', which the step at the loop's end passes. In "<!-->" the
        // dashes are found at 2, so this gives 4.
        p_ = end + 2;
      } else if (StartsIgnoringCase("<meta") && p_ + 5 < bytes_.size() &&
                 (IsWhite(bytes_[p_ + 5]) || bytes_[p_ + 5] == '/')) {
        p_ += 6;
        if (std::optional<std::string> label = Meta()) return label;
        // Without a label, Meta stops on the tag's '>' or at the end of the bytes; only the first
        // lets the scan go on.
        if (p_ >= bytes_.size()) return std::nullopt;
      } else if (bytes_[p_] == '<' &&
                 (IsAsciiAlpha(At(p_ + 1)) || (At(p_ + 1) == '/' && IsAsciiAlpha(At(p_ + 2))))) {
        while (p_ < bytes_.size() && !IsWhite(bytes_[p_]) && bytes_[p_] != '>') ++p_;
        // Attributes are read and dropped so that quoted values are skipped whole: the "<meta" in
        // <a title="<meta charset=x>"> declares nothing.
        while (NextAttribute()) {
        }
        if (p_ >= bytes_.size()) return std::nullopt;
      } else if (Starts("<!") || Starts("</") || Starts("<?")) {
        p_ = bytes_.find('>', p_ + 2);
        if (p_ == std::string_view::npos) return std::nullopt;
      }
      ++p_;
    }
    return std::nullopt;
  }

 private:
  // The NUL given past the end is no letter, so a '<' among the last bytes starts no tag.
  char At(std::size_t p) const { return p < bytes_.size() ? bytes_[p] : '\0'; }
  bool Starts(std::string_view text) const { return bytes_.substr(p_, text.size()) == text; }
  bool StartsIgnoringCase(std::string_view lower) const {
    return AsciiLowered(bytes_.substr(p_, lower.size())) == lower;
  }

  // After "<meta" and a space or '/': the label its attributes declare.
  std::optional<std::string> Meta() {
    // The first attribute of a name counts; later ones of the same name are ignored.
    std::set<std::string> seen;
    bool got_pragma = false;
    // Unset while nothing declares a charset, true when it came from `content`, which counts only
    // beside http-equiv="content-type", false when it came from `charset`.
    std::optional<bool> need_pragma;
    std::optional<std::string> charset;
    while (std::optional<Attribute> attribute = NextAttribute()) {
      if (!seen.insert(attribute->name).second) continue;
      if (attribute->name == "http-equiv") {
        if (attribute->value == "content-type") got_pragma = true;
      } else if (attribute->name == "content") {
        if (!charset) {
          if (std::optional<std::string> named = CharsetOfContent(attribute->value)) {
            charset = PrescanLabel(*named);
            need_pragma = true;
          }
        }
      } else if (attribute->name == "charset") {
        // Replaces what `content` gave, whichever comes first: content="text/html; charset=koi8-r"
        // charset=utf-8 gives "utf-8" and needs no http-equiv.
        charset = PrescanLabel(attribute->value);
        need_pragma = false;
      }
    }
    // A tag that the bytes end within declares nothing, even if its charset was read already.
    if (p_ >= bytes_.size()) return std::nullopt;  // the prescan ends
    if (!need_pragma || (*need_pragma && !got_pragma) || !charset || charset->empty()) {
      return std::nullopt;
    }
    return charset;
  }

  // The next attribute at the position, names and values ASCII lower case,
  // or nothing at a '>' or at the end.
  std::optional<Attribute> NextAttribute() {
    const std::size_t n = bytes_.size();
    while (p_ < n && (IsWhite(bytes_[p_]) || bytes_[p_] == '/')) ++p_;
    if (p_ >= n || bytes_[p_] == '>') return std::nullopt;
    Attribute attribute;
    for (;; ++p_) {
      if (p_ >= n) return std::nullopt;
      const char c = bytes_[p_];
      // A '=' that comes first belongs to the name: "=a=b" is the name "=a" with the value "b".
      if (c == '=' && !attribute.name.empty()) {
        ++p_;
        return WithValue(std::move(attribute));
      }
      if (IsWhite(c)) break;
      // The byte stays unread: the next call skips a '/' and stops at a '>'.
      if (c == '/' || c == '>') return attribute;
      attribute.name += AsciiToLower(c);
    }
    while (p_ < n && IsWhite(bytes_[p_])) ++p_;
    if (p_ >= n) return std::nullopt;
    // The position is on the next attribute or the '>', so this one has an empty value.
    if (bytes_[p_] != '=') return attribute;
    ++p_;
    return WithValue(std::move(attribute));
  }

  std::optional<Attribute> WithValue(Attribute attribute) {
    const std::size_t n = bytes_.size();
    while (p_ < n && IsWhite(bytes_[p_])) ++p_;
    if (p_ >= n) return std::nullopt;
    const char quote = bytes_[p_];
    if (quote == '"' || quote == '\'') {
      for (++p_; p_ < n && bytes_[p_] != quote; ++p_) attribute.value += AsciiToLower(bytes_[p_]);
      if (p_ >= n) return std::nullopt;
      ++p_;
      return attribute;
    }
    if (quote == '>') return attribute;
    // A '/' does not end an unquoted value: "charset=utf-8/>" gives "utf-8/".
    for (; p_ < n && !IsWhite(bytes_[p_]) && bytes_[p_] != '>'; ++p_)
      attribute.value += AsciiToLower(bytes_[p_]);
    if (p_ >= n) return std::nullopt;
    return attribute;
  }

  std::string_view bytes_;
  // Moved on by each reading method; at or past the size, it tells the callers to give up.
  std::size_t p_ = 0;
};

}  // namespace

// The label comes back in lower case, without a check that it names a known encoding.
std::optional<std::string> SniffMetaCharset(std::string_view bytes) { return Prescan(bytes).Run(); }

}  // namespace tessarin::web
