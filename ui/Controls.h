// The controls that the main window is built from, beyond Qt's own, a file
// for each family: the result boxes that hold a LinkList (Memo.h), the path
// fields that take dropped files (Edit.h), the labels and the link label
// (Labels.h), the status bar with its panels and the progress bar that
// redraws sparingly (StatusBar.h), the open and save file dialogs
// (FileDialogs.h) and the message boxes (MessageBox.h). Here: the panels and
// buttons, and fitting the design's texts into them.
#ifndef TESSARIN_UI_CONTROLS_H_
#define TESSARIN_UI_CONTROLS_H_

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

#include "Design.h"

class QPushButton;

// A designed place, or place and size, as Qt gives it.
inline QPoint At(tessarin::window::design::Point point) { return {point.left, point.top}; }
inline QRect At(tessarin::window::design::Bounds bounds) {
  return {bounds.left, bounds.top, bounds.width, bounds.height};
}

// A panel: a plain container without a bevel, its children laid out from
// top to bottom inside `border` pixels.
QWidget* NewPanel(QWidget* parent, int border);

// A push button at `geometry` in `parent`, with the 16 x 16 image `image`
// (a resource path) left of its caption when one is given. Enter presses it
// when it has the focus, as space does.
QPushButton* NewButton(const QString& text, QWidget* parent, QRect geometry,
                       const QString& image = {});

// Narrows the font of `widget` step by step, to three quarters of its width
// at most, until `fits` holds: the system's fallback for Tahoma is often
// wider than Tahoma.
void NarrowFontUntil(QWidget* widget, const std::function<bool()>& fits);

// Narrows the font of `button` until its caption and image fit its designed
// width.
void FitCaption(QPushButton* button);

#endif  // TESSARIN_UI_CONTROLS_H_
