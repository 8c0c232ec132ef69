// Collapsing a text at once, as an alt attribute's is.
#include "collapsed_text.h"

namespace tessarin::web::html_parts {

std::u16string Collapse(std::u16string_view text) {
  CollapsedText collapsed;
  collapsed.Append(text);
  return collapsed.Take();
}

}  // namespace tessarin::web::html_parts
