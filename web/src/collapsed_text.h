// The text of an anchor or an alt attribute, as links keep it.
#ifndef TESSARIN_WEB_SRC_COLLAPSED_TEXT_H_
#define TESSARIN_WEB_SRC_COLLAPSED_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "html_text.h"
#include "tessarin/web/html_links.h"

namespace tessarin::web::html_parts {

// Text with runs of ASCII white space made one space, trimmed, and cut to
// kMaxAnchorCharacters code points; what comes after the cut costs nothing.
class CollapsedText {
 public:
  void Append(char16_t c) {
    if (IsWhite(c)) {
      space_pending_ = !text_.empty();
      return;
    }
    if (c == 0) return;
    const bool continues_pair = c >= 0xDC00 && c <= 0xDFFF && !text_.empty() &&
                                text_.back() >= 0xD800 && text_.back() <= 0xDBFF;
    if (continues_pair) {
      if (!cut_) text_ += c;
      return;
    }
    if (cut_ || !TakePendingSpace()) return;
    if (characters_ == kMaxAnchorCharacters) {
      cut_ = true;
      return;
    }
    text_ += c;
    ++characters_;
  }

  void Append(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size() && !cut_;) {
      std::size_t end = i;
      while (end < text.size() && IsOneCharacter(text[end])) ++end;
      if (end == i) {
        Append(text[i++]);
      } else {
        AppendCharacters(text.substr(i, end - i));
        i = end;
      }
    }
  }

  [[nodiscard]] bool full() const { return cut_; }

  std::u16string Take() {
    if (cut_ && !text_.empty() && text_.back() == u' ') text_.pop_back();  // cut after a space
    std::u16string text = std::move(text_);
    *this = CollapsedText();
    return text;
  }

 private:
  // Whether `c` is a character of its own that Append(c) would append as it
  // is: no white space, no NUL, no surrogate.
  static bool IsOneCharacter(char16_t c) { return !IsWhite(c) && c != 0 && (c < 0xD800 || c > 0xDFFF); }

  // Appends the space that white space left before a character; returns
  // false where there is no room for it, and the text is cut.
  bool TakePendingSpace() {
    if (!space_pending_) return true;
    if (characters_ == kMaxAnchorCharacters) {
      cut_ = true;
      return false;
    }
    text_ += u' ';
    ++characters_;
    space_pending_ = false;
    return true;
  }

  // Appends `run`, characters that IsOneCharacter, as Append(c) would each.
  void AppendCharacters(std::u16string_view run) {
    if (!TakePendingSpace()) return;
    const std::size_t room = kMaxAnchorCharacters - characters_;
    cut_ = run.size() > room;
    if (cut_) run = run.substr(0, room);
    text_.append(run);
    characters_ += run.size();
  }

  std::u16string text_;
  std::size_t characters_ = 0;
  bool space_pending_ = false;
  bool cut_ = false;
};

// Returns `text` collapsed as CollapsedText does.
std::u16string Collapse(std::u16string_view text);

}  // namespace tessarin::web::html_parts

#endif  // TESSARIN_WEB_SRC_COLLAPSED_TEXT_H_
