// Where TForm1's controls go: the tab order, the link label and the
// progress bar moved into the status bar, the first place on the desktop,
// the frame that a window manager draws followed as it arrives or changes,
// and the resize rule applied. Building the controls and connecting them is
// Unit1.cpp's.
#include <QEvent>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <iterator>
#include <utility>

#include "Controls.h"
#include "Design.h"
#include "Unit1.h"

namespace design = tessarin::window::design;

void TForm1::SetTabOrder() {
  QWidget* const order[] = {Edit1,   Edit2,   Button1, Button2, Button3,
                            Button5, Button4, Memo1,   Memo2};
  for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  Edit1->setFocus();
}

// The outer rectangle centred on the virtual desktop, as the window first
// appears: the inner area placed inside the frame known now.
void TForm1::MoveToDesktopCentre() {
  const QRect desktop = screen()->virtualGeometry();
  const QMargins frame = FrameMargins();
  const QSize outer = size().grownBy(frame);
  const QPoint outer_at = At(design::CentredOn(
      {desktop.left(), desktop.top(), desktop.width(), desktop.height()},
      {outer.width(), outer.height()}));
  // The inner area's place, which the window system keeps whatever frame
  // it draws around it.
  setGeometry(QRect(outer_at + QPoint(frame.left(), frame.top()), size()));
  centred_at_ = geometry().topLeft();
}

QMargins TForm1::FrameMargins() const {
  const QWindow* window = windowHandle();
  return window != nullptr ? window->frameMargins() : QMargins();
}

void TForm1::FormCreate() {
  ProgressBar1->setParent(StatusBar1);
  ProgressBar1->move(At(design::kProgressBarInStatusBar));
  Label5->setParent(StatusBar1);
  Label5->move(At(design::kLabel5InStatusBar));
  Label5->show();
  // Over the label: the bar covers it while it is shown.
  ProgressBar1->raise();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Centred at the first appearance, and again as the frame arrives; the
  // user's placement is kept afterwards.
  if (std::exchange(shown_before_, true)) return;
  frame_ = FrameMargins();
  MoveToDesktopCentre();
  windowHandle()->installEventFilter(this);
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

// The window's own geometry events, which tell of the frame too: a window
// manager draws its frame after the window has appeared (and may change it
// later) without moving or resizing the inner area, and the widget hears
// nothing of it. The frame is read once the window system's event has been
// handled.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
       event->type() == QEvent::Expose)) {
    QMetaObject::invokeMethod(this, &TForm1::FollowFrame, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

// Where the frame has changed: centred again while the window is still where
// it first appeared, its parts sized again from the new outer size.
void TForm1::FollowFrame() {
  const QMargins frame = FrameMargins();
  if (frame == frame_) return;
  frame_ = frame;
  if (geometry().topLeft() == centred_at_) MoveToDesktopCentre();
  FormResize();
}

void TForm1::FormResize() {
  const QSize outer = size().grownBy(FrameMargins());
  const design::Resized sizes = design::ResizeRule(outer.width(), outer.height());
  // A widget cannot be less than 0 high; the other sizes pass as they are.
  Panel2->setFixedHeight(std::max(0, sizes.panel2_height));
  StatusBar1->SetPanelWidth(0, sizes.status_panel0_width);
  ProgressBar1->resize(sizes.progress_bar_width, ProgressBar1->height());
  // Lay the panels out again now, as the new height asks.
  layout()->activate();
}
