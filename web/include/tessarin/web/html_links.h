// ExtractLinks: the links of one HTML page, as a crawler sees them.
//
// The page is tokenised as the HTML standard's tokeniser does it, in the
// states links depend on: text, tags and attributes in every quoting form,
// character references, comments (and bogus comments), DOCTYPE, CDATA
// sections (text in foreign content, bogus comments elsewhere), and the
// elements whose contents are raw text or escapable raw text. Of the tree
// builder it keeps only what decides the links: which start tags switch the
// tokeniser, template contents (not part of the page), foreign content, and
// where an <a>'s text ends.
//
// Foreign content, <svg> and <math>, is read as the tree builder reads it:
// inside it no tag switches the tokeniser (an SVG <script> or <style> holds
// tags, <template> is an element like any other), and an SVG <a> is a link
// by its href or, without one, its xlink:href, as browsers follow both
// (SVG 2); an <a> of MathML, an <area> or a <base> there is none, nor an
// xlink:href on HTML's <a>. Its integration points (SVG <foreignObject>,
// <desc>, <title>; MathML <mi>, ..., <annotation-xml> of HTML) hold HTML
// again; the start tags of HTML's own elements (<p>, <div>, <b>, <img>, ...)
// and </p> and </br> leave foreign content for the HTML it is in.
//
// Choices where the standard leaves one to the user agent or where a full
// tree builder would differ:
//   - <noscript> is parsed as a client without scripting parses it (an
//     ordinary element): the crawler runs no scripts, so the links inside
//     it are the ones it is shown.
//   - <select> and <frameset> are not modelled: an <a href> inside them is
//     a link.
//   - The HTML elements that foreign content is in are not kept: an end tag
//     that ends no open element of the foreign content is ignored, as a
//     stray one is, even where it ends one of them (<b><svg></b>); only </a>
//     in an anchor and </template> in a template end it. An SVG <a> closes
//     the anchor open before it, as an HTML <a> does.
//   - Foreign elements nest at most 1024 deep (deeper ones are taken as
//     empty), and an end tag looks for its element among the innermost 32.
// The work is linear in the page's length, and nothing recurses.
#ifndef TESSARIN_WEB_HTML_LINKS_H_
#define TESSARIN_WEB_HTML_LINKS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessarin::web {

// The longest anchor text kept, in characters (code points).
inline constexpr std::size_t kMaxAnchorCharacters = 200;

// One HTML <a href> or <area href>, or SVG <a href> or <a xlink:href>,
// outside template contents.
struct PageLink {
  // The href attribute's value (an SVG <a>'s xlink:href without one) with
  // its character references decoded, as written otherwise: relative,
  // unresolved, surrounding spaces kept.
  std::u16string href;
  // The rel attribute's tokens, ASCII lower case, joined by single spaces;
  // empty without one.
  std::u16string rel;
  // The text inside the <a> up to its end (its end tag, or the next <a>,
  // which closes it), outside <script>, <style>, template contents and the
  // stand-ins of <iframe>, <noembed> and <noframes>, with
  // character references decoded, runs of ASCII white space made one space
  // and trimmed, cut to kMaxAnchorCharacters; where that is empty, the alt
  // of the first <img> inside. For an <area>, its alt.
  std::u16string anchor;
  // Whether the link is an <area>, not an <a>.
  bool area = false;

  friend bool operator==(const PageLink&, const PageLink&) = default;
};

struct PageLinks {
  // The href of the first <base> that has one (decoded, unresolved).
  std::optional<std::u16string> base_href;
  // Whether a <meta name="robots"> asks that the links not be followed:
  // its content holds the token "nofollow" or "none" (ASCII case ignored).
  bool meta_nofollow = false;
  // The links in the order their tags appear.
  std::vector<PageLink> links;
};

// Returns the links of `html`, the page decoded to UTF-16. Never fails:
// every input is a page.
[[nodiscard]] PageLinks ExtractLinks(std::u16string_view html);

}  // namespace tessarin::web

#endif  // TESSARIN_WEB_HTML_LINKS_H_
