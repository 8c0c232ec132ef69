// The push button, with an optional image left of its caption.
#ifndef TESSARIN_WIN32_BUTTON_H_
#define TESSARIN_WIN32_BUTTON_H_

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>

#include "Control.h"
#include "Fonts.h"

// An owned icon, such as a button's image, destroyed when its holder goes.
struct TIconDeleter {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using TIconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, TIconDeleter>;

// A push button, with an optional image left of its caption, that runs its
// click handler when pressed.
class TButton : public TControl {
 public:
  void Create(HWND parent, std::wstring_view caption, std::function<void()> click);
  // Runs the click handler of the button `control` when it is a TButton;
  // for the BN_CLICKED that its parent is sent.
  static void Clicked(HWND control);
  // Shows `image` left of the caption; the button does not own it.
  void SetImage(HICON image);
  // Returns whether the caption and the image fit the button's width, with
  // room between them and its frame, measured in the font the button has.
  [[nodiscard]] bool CaptionFits() const;
  // Narrows the button's font step by step, to two thirds of its width at
  // most, until the caption and the image fit: the system's stand-in for
  // Tahoma is often wider than Tahoma. Call after every change of font,
  // image or size.
  void FitCaption();

  // Answers the button's NM_CUSTOMDRAW: draws the image and the caption, in
  // the button's font, side by side in its middle, and the focus rectangle,
  // over the frame the button has drawn. Some systems draw a themed button's
  // caption in a font of their own, whatever font it was given, and lay it
  // out in the other: the image covers the caption, the caption runs past
  // the frame.
  [[nodiscard]] LRESULT DrawLabel(const NMCUSTOMDRAW& draw) const;

 private:
  std::function<void()> click_;
  TFontHandle narrowed_font_;  // the font the button shows when narrowed
};

#endif  // TESSARIN_WIN32_BUTTON_H_
