// The tags and attributes that links depend on, and the values of those
// attributes that are lists of tokens.
#ifndef TESSARIN_WEB_SRC_HTML_TAGS_H_
#define TESSARIN_WEB_SRC_HTML_TAGS_H_

#include <string>
#include <string_view>

#include "html_text.h"

namespace tessarin::web::html_parts {

// The tags that matter here; every other is kOther.
enum class Tag {
  kOther, kA, kArea, kImg, kBase, kMeta, kTemplate, kCol, kSvg, kMath, kFont,
  kOtherOfHead,  // <basefont>, <bgsound>, <link>
  // The elements whose contents the tokeniser reads as text: script data,
  // raw text, escapable raw text (<textarea>, <title>), and <plaintext>,
  // whose contents are the rest of the page.
  kScript, kStyle, kXmp, kIframe, kNoembed, kNoframes, kTextarea, kTitle, kPlaintext,
};

// The tag `name` names, in any ASCII case.
Tag TagNamed(std::u16string_view name);

// The name of `tag`, in ASCII lower case (the first where it has several);
// empty for kOther.
std::string_view NameOf(Tag tag);

// The attributes kept of a tag; the others are read past.
enum Attribute {
  kHref, kRel, kAlt, kName, kContent,
  kXlinkHref, kEncoding,  // foreign content's
  kColor, kFace, kSize,   // a <font>'s that leaves foreign content
  kAttributeCount
};
inline constexpr NameTable<kAttributeCount> kAttributeNames({
    "href", "rel", "alt", "name", "content", "xlink:href", "encoding", "color", "face", "size"});

// The tokens of a rel attribute, ASCII lower case, joined by single spaces.
std::u16string RelTokens(std::u16string_view rel);

// Whether a robots meta's content holds "nofollow" or "none".
bool SaysNofollow(std::u16string_view content);

}  // namespace tessarin::web::html_parts

#endif  // TESSARIN_WEB_SRC_HTML_TAGS_H_
