// The window's scaling from 96 dpi, its fonts, and the measures of a text
// drawn in a font: the cell it takes, and the pixels it inks, which may
// reach past the cell.
#ifndef TESSARIN_WIN32_FONTS_H_
#define TESSARIN_WIN32_FONTS_H_

#include <windows.h>

#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>

// Converts the window's designed sizes, in pixels at 96 dpi, to pixels at
// the window's DPI.
class TScale {
 public:
  explicit TScale(int dpi = USER_DEFAULT_SCREEN_DPI) : dpi_(dpi) {}
  [[nodiscard]] int operator()(int designed) const {
    return MulDiv(designed, dpi_, USER_DEFAULT_SCREEN_DPI);
  }
  [[nodiscard]] int dpi() const { return dpi_; }

 private:
  int dpi_;
};

// Returns the scale of the DPI that `window` is shown at.
[[nodiscard]] TScale ScaleOf(HWND window);

// An owned GDI font, released when its holder goes.
struct TFontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};
using TFontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, TFontDeleter>;

// "Tahoma" with height -11 at 96 dpi, scaled by `scale`; underlined when
// asked.
[[nodiscard]] TFontHandle NewDesignFont(const TScale& scale, bool underlined = false);

// Returns the font that `window` draws in.
[[nodiscard]] HFONT FontOf(HWND window);
// Returns the metrics of `font`, as `window` draws it.
[[nodiscard]] TEXTMETRICW FontMetrics(HWND window, HFONT font);

// Returns the size of `text` drawn in `font` on `window`: its cell.
[[nodiscard]] SIZE TextExtent(HWND window, HFONT font, std::wstring_view text);
// Returns the pixels that `text` inks drawn on one line in `font` from the
// origin, as a rectangle (its right and bottom edges outside): some glyphs
// reach past their cell, left, right or above. Empty for a text that inks
// none.
[[nodiscard]] RECT TextInk(HWND window, HFONT font, std::wstring_view text);
// Returns where `text` draws on one line in `font` from the origin: its
// cell, and further where its ink reaches past the cell.
[[nodiscard]] RECT DrawnArea(HWND window, HFONT font, std::wstring_view text);

// Narrows the font of `control` step by step, to two thirds of its width
// at most, until `fits` holds; `narrowed` keeps the font it then shows. At 8
// points a character is some 6 pixels wide on average, and a font can only
// be narrowed by whole pixels of that.
void NarrowFontUntil(HWND control, TFontHandle& narrowed, const std::function<bool()>& fits);

#endif  // TESSARIN_WIN32_FONTS_H_
