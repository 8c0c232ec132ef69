// The scanner behind ExtractLinks: the tokeniser's states and the little of
// the tree builder that links depend on. Its members are defined in
// html_links.cpp (data, tags, attributes, and the tags of HTML content),
// html_raw_text.cpp (the ends of raw text and script data) and
// html_foreign_content.cpp (SVG and MathML).
#ifndef TESSARIN_WEB_SRC_LINK_SCANNER_H_
#define TESSARIN_WEB_SRC_LINK_SCANNER_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collapsed_text.h"
#include "html_tags.h"
#include "tessarin/web/html_links.h"

namespace tessarin::web::html_parts {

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

// One pass over a page, which outlives the scanner.
class LinkScanner {
 public:
  explicit LinkScanner(std::u16string_view html);

  // Reads the page: its links, its base and its robots meta (once only).
  PageLinks Run();

 private:
  bool CollectingAnchor() const { return anchor_ && templates_.empty() && !anchor_text_.full(); }

  // Text from `begin` to `end` into the open anchor's text.
  void AddText(std::size_t begin, std::size_t end, bool references);

  // At the '<' at `p`: returns the position after what it starts.
  std::size_t TagOpen(std::size_t p);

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
  std::size_t MarkupDeclaration(std::size_t p);

  // After "<!--": returns the position after the comment's end.
  std::size_t Comment(std::size_t p) const;

  // At the first letter of a tag's name: reads the tag and its attributes,
  // acts on it, and returns the position after it (the end of the page for
  // a tag the page ends in, which is dropped).
  std::size_t ReadTag(std::size_t p, bool end_tag);

  // A tag's name, as written, and what it is in HTML.
  struct TagToken {
    explicit TagToken(std::u16string_view written) : name(written), tag(TagNamed(written)) {}
    std::u16string_view name;
    Tag tag;
  };

  // Acts on a start tag by the rules of HTML content; returns the position
  // after it and the contents the tokeniser reads as text. Inside foreign
  // content (an integration point), the element opens there.
  std::size_t HtmlStartTag(const TagToken& token, bool self_closing, std::size_t p);

  // At an attribute's name: reads the attribute, keeps it where it is one
  // of kAttributeNames not yet seen in this tag, and returns the position
  // after it (the end of the page where the page ends in it).
  std::size_t ReadAttribute(std::size_t p);

  std::u16string* Value(Attribute attribute) {
    return has_[attribute] ? &values_[attribute] : nullptr;
  }

  // Adds a link to `href`, a value of this tag's that it takes, with the
  // tag's rel; returns it.
  PageLink& AddLink(std::u16string& href);

  // Foreign content, as the tree builder reads it: the elements open from
  // the outermost <svg> or <math> in (the HTML elements outside it are
  // left out, see html_links.h), the innermost last.

  // Whether a start tag is read by the rules of foreign content: inside an
  // element of SVG or MathML, unless it is an integration point, where
  // HTML's apply.
  bool IsForeignStartTag(const TagToken& token) const;

  // Acts on a start tag by the rules of foreign content; returns the
  // position after it, `p`.
  std::size_t ForeignStartTag(const TagToken& token, bool self_closing, std::size_t p);

  // Opens an element of `space`: `link` when it is the open anchor's.
  void Open(const TagToken& token, Space space, std::size_t link = kNoLink);

  // Closes open_[keep] and every element inside it (all for 0), with the
  // anchor and the template contents that one of them opened.
  void CloseFrom(std::size_t keep);

  // Closes the innermost open elements of SVG and MathML up to the HTML
  // element or integration point they are in.
  void CloseToIntegrationPoint();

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
  void ForeignEndTag(const TagToken& token);

  // An end tag that HTML's rules take inside foreign content: it ends the
  // innermost open HTML element of its name, passing by elements of SVG and
  // MathML but not the integration point, nor the elements that bound
  // HTML's scopes (<table>, <template>, ...); if there is none, nothing.
  void HtmlEndTagInForeign(const TagToken& token);

  // Acts on a start tag; returns false where the tree builder ignores it.
  bool StartTag(Tag tag);

  // Template contents are no part of the page, but their start tags switch
  // the tokeniser as anywhere else, but for those of a template whose first
  // element not of the head's kind is a <col>: there, every start tag but
  // <col> and <template> is ignored.
  bool StartTagInTemplate(Tag tag);

  // Whether the tree builder takes `tag` as it does in a <head>.
  static bool IsOfHead(Tag tag);

  void EndTag(Tag tag);

  void CloseAnchor();

  // After the start tag of `tag` (ending before `p`): returns the position
  // after the contents the tokeniser reads as text, the start of their end
  // tag; the text of <title>, <textarea>, <xmp> and <plaintext> is an
  // anchor's text.
  std::size_t SkipContents(Tag tag, std::size_t p);

  // Whether an end tag for `tag` starts at `p` (at its '<'): "</", the
  // name, then white space, '/' or '>'.
  bool IsEndTag(Tag tag, std::size_t p) const;

  std::size_t RawTextEnd(Tag tag, std::size_t p) const;

  // The end of a script's contents, through the script data states: the
  // text "<!--" escapes, in which "<script" escapes twice, where even
  // "</script>" does not end the script.
  std::size_t ScriptEnd(std::size_t p) const;

  // Whether "script" (ASCII case ignored) followed by white space, '/' or
  // '>' starts at `p`.
  bool IsScriptWord(std::size_t p) const;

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

}  // namespace tessarin::web::html_parts

#endif  // TESSARIN_WEB_SRC_LINK_SCANNER_H_
