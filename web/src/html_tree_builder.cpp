// The little of the HTML tree builder that links depend on: which start
// tags make links, where an anchor ends, template contents, and the
// elements open in foreign content.
#include <string_view>
#include <utility>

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

// The HTML elements that stand for no element or have no contents (and
// so are never open), and those that bound the elements an end tag may end
// (its scope).
constexpr std::string_view kNeverOpen[] = {
    "area", "base", "basefont", "bgsound", "body", "br", "col", "embed", "frame", "frameset",
    "head", "hr", "html", "image", "img", "input", "keygen", "link", "meta", "param", "source",
    "track", "wbr"};
constexpr std::string_view kScopeBounds[] = {"applet", "caption", "html", "marquee", "object",
                                             "table", "td", "template", "th"};

// The most elements open in foreign content at once (those within the
// deepest are taken as empty), and the most an end tag looks through for
// its own.
constexpr std::size_t kMostOpen = 1024;
constexpr std::size_t kLongestSearch = 32;

}  // namespace

// A false from StartTag means the tree builder ignores the tag, so the element isn't opened and no
// raw text is skipped after it.
std::size_t LinkScanner::HtmlStartTag(const TagToken& token, bool self_closing, std::size_t p) {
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

// Moves `href` out of this tag's values, so the value must not be read again for the same tag. The
// reference returned holds only until the next AddLink, which may reallocate the links.
PageLink& LinkScanner::AddLink(std::u16string& href) {
  // Room for the links of most pages at once.
  constexpr std::size_t kLinksAtFirst = 32;
  if (page_.links.empty()) page_.links.reserve(kLinksAtFirst);
  PageLink& link = page_.links.emplace_back();
  link.href = std::move(href);
  if (const std::u16string* rel = Value(kRel)) link.rel = RelTokens(*rel);
  return link;
}

bool LinkScanner::IsForeignStartTag(const TagToken& token) const {
  if (open_.empty() || open_.back().space == Space::kHtml) return false;
  // The innermost element alone decides: inside <mi>, <b> follows HTML's rules but <mglyph> stays
  // MathML. Directly inside a kAnnotation element, <svg> alone goes to HtmlStartTag, which opens
  // it as SVG.
  switch (open_.back().integration) {
    case Integration::kNone:
      return true;
    case Integration::kHtml:
      return false;
    case Integration::kText:
      return EqualsIgnoringCase(token.name, "mglyph") ||
             EqualsIgnoringCase(token.name, "malignmark");
    case Integration::kAnnotation:
      return token.tag != Tag::kSvg;
  }
  return true;
}

std::size_t LinkScanner::ForeignStartTag(const TagToken& token, bool self_closing, std::size_t p) {
  if (IsOneOf(token.name, kBreakoutTags) ||
      (token.tag == Tag::kFont && (has_[kColor] || has_[kFace] || has_[kSize]))) {
    // Out to the HTML that the foreign content is in, which takes the tag.
    CloseToIntegrationPoint();
    // Where no HTML element or integration point stopped the closing, open_ is now empty, so
    // HtmlStartTag handles the tag without opening an element for it.
    return HtmlStartTag(token, self_closing, p);
  }
  std::size_t link = kNoLink;
  if (token.tag == Tag::kA && open_.back().space == Space::kSvg) {
    CloseAnchor();
    // SVG's <a>: href, else xlink:href, as SVG 2 reads them.
    std::u16string* href = Value(kHref) ? Value(kHref) : Value(kXlinkHref);
    if (href != nullptr && templates_.empty()) {
      AddLink(*href);
      // An index rather than a pointer, since page_.links may reallocate as links are added. The
      // open element keeps the same index, which lets CloseFrom end the anchor with it.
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
  // At the limit the element is not recorded, so CloseFrom could not end an anchor it opened; that
  // anchor is closed here, or it would go on taking the text that follows.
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
    } else if (EqualsIgnoringCase(token.name, "annotation-xml")) {
      // Value reads the attributes of the tag being acted on, so Open has to run before another
      // tag's are read. A missing encoding gives kAnnotation.
      const std::u16string* encoding = Value(kEncoding);
      integration = encoding && (EqualsIgnoringCase(*encoding, "text/html") ||
                                 EqualsIgnoringCase(*encoding, "application/xhtml+xml"))
                        ? Integration::kHtml
                        : Integration::kAnnotation;
    }
  }
  // The name must be a view into text_: its offset is a pointer difference, from which ElementName
  // later cuts the name out of the page again.
  open_.push_back({static_cast<std::size_t>(token.name.data() - text_.data()), token.name.size(),
                   space, integration, link});
}

void LinkScanner::CloseFrom(std::size_t keep) {
  while (open_.size() > keep) {
    const OpenElement& element = open_.back();
    // The anchor may have been closed since and another opened, so only a matching index closes
    // it. This comes before the pop, as `element` refers into open_.
    if (element.link != kNoLink && anchor_ == element.link) CloseAnchor();
    // An SVG or MathML element named template pushed nothing onto templates_, so only HTML's pops
    // one.
    if (element.space == Space::kHtml && EqualsIgnoringCase(ElementName(element), "template") &&
        !templates_.empty()) {
      templates_.pop_back();
    }
    open_.pop_back();
  }
}

// With svg, foreignObject, div, svg and g open, `keep` falls from 5 to 3: the inner svg and g
// close and div is left innermost. A kAnnotation element does not stop the search, and with no
// stop at all everything closes.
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
  if (EqualsIgnoringCase(token.name, "br") || EqualsIgnoringCase(token.name, "p")) {
    CloseToIntegrationPoint();
    if (!open_.empty() && open_.back().space == Space::kHtml) HtmlEndTagInForeign(token);
    return;
  }
  // The difference runs from 0 to 31, so at most the 32 innermost elements are compared, which
  // bounds the work of each end tag in deep nesting.
  for (std::size_t at = open_.size(); at > 0 && open_.size() - at < kLongestSearch; --at) {
    const OpenElement& element = open_[at - 1];
    if (element.space == Space::kHtml) {
      HtmlEndTagInForeign(token);
      return;
    }
    if (SameIgnoringCase(ElementName(element), token.name)) {
      CloseFrom(at - 1);
      return;
    }
  }
  // With 32 or fewer open, the loop has seen them all, so past this line no open element has the
  // tag's name and none is of HTML.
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
      // An end tag inside an integration point such as <foreignObject> cannot reach HTML elements
      // outside it.
      if (element.integration != Integration::kNone) return;
      continue;
    }
    if (SameIgnoringCase(ElementName(element), token.name)) {
      CloseFrom(at - 1);
      return;
    }
    // Tested after the name, so </table> can end an innermost <table>, while </div> there cannot
    // reach a <div> around the table.
    if (IsOneOf(ElementName(element), kScopeBounds)) return;
  }
}

bool LinkScanner::StartTag(Tag tag) {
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
      // The first <img> with an alt counts: even an empty alt fills image_alt_ and shuts out later
      // ones. CloseAnchor uses it only when the anchor has no text.
      if (anchor_ && !image_alt_ && Value(kAlt)) image_alt_ = Collapse(*Value(kAlt));
      break;
    case Tag::kBase:
      if (!page_.base_href && Value(kHref)) page_.base_href = *Value(kHref);
      break;
    case Tag::kMeta:
      if (Value(kName) && Value(kContent) && EqualsIgnoringCase(*Value(kName), "robots") &&
          SaysNofollow(*Value(kContent))) {
        page_.meta_nofollow = true;
      }
      break;
    default:
      break;
  }
  return true;
}

bool LinkScanner::StartTagInTemplate(Tag tag) {
  TemplateContents& contents = templates_.back();
  // Tags of the head's kind leave the contents undecided: in <template><style><col><a>, <style>
  // changes nothing, <col> sets kColumns, and <a> is then ignored. Had <a> come before <col>,
  // kOther would have stayed.
  if (contents == TemplateContents::kUnknown && !IsOfHead(tag)) {
    contents = tag == Tag::kCol ? TemplateContents::kColumns : TemplateContents::kOther;
  }
  // Worked out before the push below, which may reallocate templates_ and leave `contents`
  // dangling.
  const bool ignored =
      contents == TemplateContents::kColumns && tag != Tag::kCol && tag != Tag::kTemplate;
  if (tag == Tag::kTemplate) templates_.push_back(TemplateContents::kUnknown);
  return !ignored;
}

bool LinkScanner::IsOfHead(Tag tag) {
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

void LinkScanner::EndTag(Tag tag) {
  if (tag == Tag::kTemplate && !templates_.empty()) templates_.pop_back();
  if (tag == Tag::kA && templates_.empty()) CloseAnchor();
}

void LinkScanner::CloseAnchor() {
  if (!anchor_) return;
  std::u16string text = anchor_text_.Take();
  if (text.empty() && image_alt_) text = std::move(*image_alt_);
  page_.links[*anchor_].anchor = std::move(text);
  anchor_.reset();
  // Cleared so that a later anchor without text cannot take this one's image alt.
  image_alt_.reset();
}

}  // namespace tessarin::web::html_parts
