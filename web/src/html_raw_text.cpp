// The ends of the contents the tokeniser reads as text: raw text, escapable
// raw text and script data, whose escapes it follows.
#include <string_view>

#include "html_text.h"
#include "link_scanner.h"

namespace tessarin::web::html_parts {

// The name must be followed by white space, '/' or '>', so "</scripts>" does not end a script, nor
// does a name cut off by the end of the page.
bool LinkScanner::IsEndTag(Tag tag, std::size_t p) const {
  const std::string_view name = NameOf(tag);
  if (!StartsWith(p, "</", false) || !StartsWith(p + 2, name, true)) return false;
  const std::size_t after = p + 2 + name.size();
  return after < text_.size() &&
         (IsWhite(text_[after]) || text_[after] == u'/' || text_[after] == u'>');
}

// Returns the position of the end tag's '<', not past it, so that Run reads the tag itself next;
// the end of the page where there is none.
std::size_t LinkScanner::RawTextEnd(Tag tag, std::size_t p) const {
  for (;;) {
    p = Find(text_, p, u'<');
    if (p == text_.size()) return p;
    if (IsEndTag(tag, p)) return p;
    ++p;
  }
}

// Returns as RawTextEnd does. In "<!--<script></script></script>" the second "<script" enters
// kDoubleEscaped, the first "</script" only goes back to kEscaped, and the last one ends the
// contents.
std::size_t LinkScanner::ScriptEnd(std::size_t p) const {
  const std::size_t n = text_.size();
  enum { kData, kEscaped, kDoubleEscaped } state = kData;
  int dashes = 0;  // the dashes just read (escaped states)
  while (p < n) {
    const char16_t c = text_[p];
    if (c == u'-') {
      ++dashes;
      ++p;
      continue;
    }
    // Any other unit resets the count, so the dashes must stand right before the '>'; more than
    // two will do.
    const bool after_dashes = dashes >= 2;
    dashes = 0;
    if (c == u'>' && after_dashes && state != kData) {
      state = kData;
      ++p;
      continue;
    }
    if (c != u'<') {
      ++p;
      continue;
    }
    switch (state) {
      case kData:
        if (IsEndTag(Tag::kScript, p)) return p;
        if (StartsWith(p, "<!--", false)) {
          state = kEscaped;
          // The dashes of "<!--" count towards "-->", so "<!-->" leaves the escaped state at once.
          dashes = 2;
          p += 4;
          continue;
        }
        break;
      case kEscaped:
        if (IsEndTag(Tag::kScript, p)) return p;
        if (IsScriptWord(p + 1)) {
          state = kDoubleEscaped;
          // Past '<' and the six letters; the unit after them is left for the loop.
          p += 7;
          continue;
        }
        break;
      case kDoubleEscaped:
        if (text_.compare(p, 2, u"</") == 0 && IsScriptWord(p + 2)) {
          state = kEscaped;
          p += 8;
          continue;
        }
        break;
    }
    ++p;
  }
  return n;
}

bool LinkScanner::IsScriptWord(std::size_t p) const {
  return StartsWith(p, "script", true) && p + 6 < text_.size() &&
         (IsWhite(text_[p + 6]) || text_[p + 6] == u'/' || text_[p + 6] == u'>');
}

}  // namespace tessarin::web::html_parts
