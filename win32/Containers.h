// The controls that hold others: a plain panel and a group box. Each hands
// the commands and notifications of its controls back to them
// (ReflectToControl) and passes on to its parent what they leave, so that
// the main window answers those; the keyboard's tab order runs through both.
#ifndef TESSARIN_WIN32_CONTAINERS_H_
#define TESSARIN_WIN32_CONTAINERS_H_

#include <windows.h>

#include <string_view>

#include "Control.h"

// A container without a bevel, in the dialog colour.
class TPanel : public TControl {
 public:
  void Create(HWND parent);
};

// A group box with a caption (no "&" shortcuts), holding controls. It draws
// its frame (as the theme draws a group box's, where there is one) and its
// caption itself, the frame's line left open for the caption as wide as the
// caption is drawn in the box's font.
class TGroupBox : public TControl {
 public:
  void Create(HWND parent, std::wstring_view caption);
};

#endif  // TESSARIN_WIN32_CONTAINERS_H_
