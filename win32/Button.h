// The push button, with an optional image left of its caption.
#ifndef TESSARIN_WIN32_BUTTON_H_
#define TESSARIN_WIN32_BUTTON_H_

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

#include "Control.h"
#include "Fonts.h"

// An owned icon, such as a button's image, destroyed when its holder goes.
struct TIconDeleter {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using TIconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, TIconDeleter>;

// A push button that runs its click handler when pressed.
//
// A button given an image draws its label itself: the image and the
// caption, in the button's font, side by side in its middle, and the focus
// rectangle, over the frame the button has drawn. Some systems draw a themed
// button's caption in a font of their own, whatever font it was given, and
// lay it out in the other: the image covers the caption, the caption runs
// past the frame.
class TButton : public TControl {
 public:
  void Create(HWND parent, std::wstring_view caption, std::function<void()> click);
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

  // Runs the click handler on BN_CLICKED; draws the label of a button given
  // an image on NM_CUSTOMDRAW.
  std::optional<LRESULT> HandleNotification(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  // Answers the button's NM_CUSTOMDRAW: draws the label before the system
  // would, as said above, and keeps the system from drawing its own.
  [[nodiscard]] LRESULT DrawLabel(const NMCUSTOMDRAW& draw) const;

  std::function<void()> click_;
  bool draws_label_ = false;   // given an image
  TFontHandle narrowed_font_;  // the font the button shows when narrowed
};

#endif  // TESSARIN_WIN32_BUTTON_H_
