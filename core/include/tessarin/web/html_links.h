// ExtractLinks: the links of one HTML page, as a crawler sees them.
//
// The page is tokenised as the HTML standard's tokeniser does it, in the
// states links depend on: text, tags and attributes in every quoting form,
// character references, comments (and bogus comments), DOCTYPE, CDATA
// sections (bogus comments, as outside foreign content), and the elements whose
// contents are raw text or escapable raw text. Of the tree builder it keeps
// only what decides the links: which start tags switch the tokeniser,
// template contents (not part of the page), and where an <a>'s text ends.
//
// Choices where the standard leaves one to the user agent or where a full
// tree builder would differ:
//   - <noscript> is parsed as a client without scripting parses it (an
//     ordinary element): the crawler runs no scripts, so the links inside
//     it are the ones it is shown.
//   - Foreign content (<svg>, <math>) is not modelled: an <a href> in it is
//     a link, and <script>, <style> and the like switch the tokeniser there
//     as they do in HTML.
//   - <select> and <frameset> are not modelled either: an <a href> inside
//     them is a link.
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

// One <a href> or <area href> outside template contents.
struct PageLink {
  // The href attribute's value with its character references decoded, as
  // written otherwise: relative, unresolved, surrounding spaces kept.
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
