// Foreign content, SVG and MathML, as the tree builder reads it: the start
// tags that leave it, the elements open in it, their integration points,
// and the end tags that close them.
#include <string_view>

#include "html_text.h"
#include "link_scanner.h"

namespace tessarin::web::html_parts {
namespace {

// The start tags that end foreign content, as HTML elements (and <font>
// with color, face or size).
constexpr std::string_view kBreakoutTags[] = {
    "b",  "big",  "blockquote", "body",  "br",     "center", "code",   "dd",     "div",
    "dl", "dt",   "em",         "embed", "h1",     "h2",     "h3",     "h4",     "h5",
    "h6", "head", "hr",         "i",     "img",    "li",     "listing", "menu",  "meta",
    "nobr", "ol", "p",          "pre",   "ruby",   "s",      "small",  "span",   "strong",
    "strike", "sub", "sup",     "table", "tt",     "u",      "ul",     "var"};

// The HTML elements that bound the elements an end tag may end (its scope).
constexpr std::string_view kScopeBounds[] = {"applet", "caption", "html", "marquee", "object",
                                             "table", "td", "template", "th"};

// The most elements open in foreign content at once (those within the
// deepest are taken as empty), and the most an end tag looks through for
// its own.
constexpr std::size_t kMostOpen = 1024;
constexpr std::size_t kLongestSearch = 32;

}  // namespace

std::size_t LinkScanner::ForeignStartTag(const TagToken& token, bool self_closing, std::size_t p) {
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

void LinkScanner::Open(const TagToken& token, Space space, std::size_t link) {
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

void LinkScanner::CloseFrom(std::size_t keep) {
  while (open_.size() > keep) {
    const OpenElement& element = open_.back();
    if (element.link != kNoLink && anchor_ == element.link) CloseAnchor();
    if (element.space == Space::kHtml && EqualsIgnoringAsciiCase(ElementName(element), "template") &&
        !templates_.empty()) {
      templates_.pop_back();
    }
    open_.pop_back();
  }
}

void LinkScanner::CloseToIntegrationPoint() {
  std::size_t keep = open_.size();
  while (keep > 0 && open_[keep - 1].space != Space::kHtml &&
         open_[keep - 1].integration != Integration::kHtml &&
         open_[keep - 1].integration != Integration::kText) {
    --keep;
  }
  CloseFrom(keep);
}

void LinkScanner::ForeignEndTag(const TagToken& token) {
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

void LinkScanner::HtmlEndTagInForeign(const TagToken& token) {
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

}  // namespace tessarin::web::html_parts
