#include "StatusBar.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QSizeGrip>
#include <qdrawutil.h>

#include <algorithm>
#include <utility>

#include "Controls.h"

namespace {

// The room for a status bar panel's text inside the panel's frame: the bevel
// and a margin take 3 pixels on each side.
QRect TextRect(const QRect& frame) { return frame.adjusted(3, 1, -3, -1); }

}  // namespace

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent), grip_(new QSizeGrip(this)) {}

void TStatusBar::SetPanelWidth(int panel, int width) {
  panels_.at(panel).width = width;
  update();
}

void TStatusBar::SetPanelText(int panel, const QString& text) {
  panels_.at(panel).text = text;
  update();
}

QString TStatusBar::ShownText(int panel) const {
  const QRect frame = PanelFrame(panel);
  return frame.isEmpty() ? QString() : Elided(panels_.at(panel).text, frame);
}

void TStatusBar::FitTexts(int panel, const QStringList& texts) {
  const int width = PanelWidth(panel);
  NarrowFontUntil(this, [&] {
    return std::ranges::all_of(texts, [&](const QString& text) { return ShowsWhole(text, width); });
  });
}

bool TStatusBar::ShowsWhole(const QString& text, int width) const {
  return Elided(text, QRect(0, 0, width - 2, height())) == text;
}

// The sunken frame of `panel` at the bar's present width, 2 pixels short of
// the next panel; empty when the panel has no room for it.
QRect TStatusBar::PanelFrame(int panel) const {
  int left = 0;
  for (int i = 0; i < panel; ++i) left += std::max(panels_[i].width, 0);
  const int width = panel == kPanelCount - 1 ? this->width() - left : panels_.at(panel).width;
  return {left, 0, width - 2, height()};
}

// `text` as it fits inside the panel `frame`.
QString TStatusBar::Elided(const QString& text, const QRect& frame) const {
  return fontMetrics().elidedText(text, Qt::ElideRight, TextRect(frame).width());
}

void TStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (int i = 0; i < kPanelCount; ++i) {
    const QRect frame = PanelFrame(i);
    if (frame.isEmpty()) continue;
    qDrawShadePanel(&painter, frame, palette(), /*sunken=*/true, 1);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(TextRect(frame), Qt::AlignLeft | Qt::AlignVCenter, ShownText(i));
  }
}

void TStatusBar::resizeEvent(QResizeEvent*) {
  const QSize grip = grip_->sizeHint();
  grip_->setGeometry(width() - grip.width(), height() - grip.height(), grip.width(), grip.height());
}

// --- TProgressBar ----------------------------------------------------------

void TProgressBar::SetPosition(int position) {
  if (position < minimum() || position > maximum()) return;
  // The drawn bar catches up when its filled part would change, and at
  // either end, so that an empty or a full bar is exactly that.
  const int drawn = value();
  if (position != drawn && (Drawn(position) != Drawn(drawn) || position == minimum() ||
                            position == maximum())) {
    const QSignalBlocker quiet(this);  // valueChanged is emitted below, once per move
    setValue(position);
  }
  if (std::exchange(position_, position) != position) emit valueChanged(position);
}

// The length of the filled part, in pixels, at `value`.
qint64 TProgressBar::Drawn(int value) const {
  const qint64 range = qint64(maximum()) - minimum();
  return range <= 0 ? 0 : (qint64(value) - minimum()) * width() / range;
}
