// ExtractLinks: a single pass of the HTML standard's tokeniser over the page
// (the states links depend on), with the little of its tree builder that
// decides which tags are links and where an anchor's text ends.
//
// Here: the tokeniser's states for data, tags and their attributes,
// comments and markup declarations, and what the tree builder does with
// the tags of HTML content (links, anchors, templates). The ends of raw
// text and script data are html_raw_text.cpp's, foreign content (SVG and
// MathML) html_foreign_content.cpp's, character references
// html_references.cpp's, the collapsing of anchor texts collapsed_text.cpp's,
// and the tags that matter html_tags.cpp's.
#include "tessarin/web/html_links.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "html_references.h"
#include "html_text.h"
#include "link_scanner.h"

namespace tessarin::web {
namespace html_parts {
namespace {

// The HTML elements that stand for no element or have no contents, and so
// are never open.
constexpr std::string_view kNeverOpen[] = {
    "area", "base", "basefont", "bgsound", "body", "br", "col", "embed", "frame", "frameset",
    "head", "hr", "html", "image", "img", "input", "keygen", "link", "meta", "param", "source",
    "track", "wbr"};

}  // namespace

LinkScanner::LinkScanner(std::u16string_view html) : text_(html) {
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

// Flattened: every member this file defines that the loop calls is folded
// into it. They are the scanner's, whose linkage is external, and the
// compiler would leave most of them calls of their own, one for each tag
// and attribute of a page, where it folds in functions of one file alone.
[[gnu::flatten]] PageLinks LinkScanner::Run() {
  std::size_t p = 0;
  while (p < text_.size()) {
    const std::size_t text_end = Find(text_, p, u'<');
    AddText(p, text_end, /*references=*/true);
    p = text_end == text_.size() ? text_end : TagOpen(text_end);
  }
  CloseAnchor();
  return std::move(page_);
}

void LinkScanner::AddText(std::size_t begin, std::size_t end, bool references) {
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

std::size_t LinkScanner::TagOpen(std::size_t p) {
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

std::size_t LinkScanner::MarkupDeclaration(std::size_t p) {
  if (StartsWith(p, "--", false)) return Comment(p + 2);
  if (!open_.empty() && open_.back().space != Space::kHtml && StartsWith(p, "[CDATA[", false)) {
    const std::size_t start = p + 7;
    const std::size_t end = std::min(text_.find(u"]]>", start), text_.size());
    AddText(start, end, /*references=*/false);
    return std::min(end + 3, text_.size());
  }
  return SkipPast(u'>', p);
}

std::size_t LinkScanner::Comment(std::size_t p) const {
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

std::size_t LinkScanner::ReadTag(std::size_t p, bool end_tag) {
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

std::size_t LinkScanner::ReadAttribute(std::size_t p) {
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

bool LinkScanner::StartTagInTemplate(Tag tag) {
  TemplateContents& contents = templates_.back();
  if (contents == TemplateContents::kUnknown && !IsOfHead(tag)) {
    contents = tag == Tag::kCol ? TemplateContents::kColumns : TemplateContents::kOther;
  }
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
  image_alt_.reset();
}

std::size_t LinkScanner::SkipContents(Tag tag, std::size_t p) {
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

}  // namespace html_parts

PageLinks ExtractLinks(std::u16string_view html) { return html_parts::LinkScanner(html).Run(); }

}  // namespace tessarin::web
