// The controls that show a line of text: a plain label, and a label drawn
// as a link.
#ifndef TESSARIN_WIN32_LABELS_H_
#define TESSARIN_WIN32_LABELS_H_

#include <windows.h>

#include <functional>
#include <string_view>

#include "Control.h"
#include "Fonts.h"

// A label of plain text (no "&" shortcuts) on one line.
class TLabel : public TControl {
 public:
  void Create(HWND parent, std::wstring_view text);
  // Places the label at `left`, `top`, sized to its text in its font: to
  // every pixel the text draws, where a glyph reaches past its cell.
  void PlaceAt(int left, int top);
  // Returns how far below the label's top its tallest glyph starts, in its
  // font (the pixels it draws, accents and brackets included); the font's
  // height for a label that draws none.
  [[nodiscard]] int GlyphTop() const;
};

// A label drawn as a link: blue, in an underlined or plain font, a pointing
// hand over it. It reports clicks, pointer moves over it and the pointer
// leaving it to the handlers given.
class TLinkLabel : public TControl {
 public:
  struct Handlers {
    std::function<void()> click;
    std::function<void()> mouse_move;
    std::function<void()> mouse_leave;
  };

  void Create(HWND parent, std::wstring_view text, Handlers handlers);
  // Sets the fonts, made from `scale`, and keeps the label's underline.
  void SetScale(const TScale& scale);
  [[nodiscard]] bool Underlined() const { return underlined_; }
  void SetUnderlined(bool underlined);
  // Returns the size of the text in the label's font: of every pixel it
  // draws, where a glyph reaches past its cell.
  [[nodiscard]] SIZE TextSize() const;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void Paint(HDC dc);
  [[nodiscard]] HFONT ShownFont() const { return (underlined_ ? underlined_font_ : plain_font_).get(); }

  Handlers handlers_;
  TFontHandle plain_font_;
  TFontHandle underlined_font_;
  bool underlined_ = true;
  bool tracking_leave_ = false;
};

#endif  // TESSARIN_WIN32_LABELS_H_
