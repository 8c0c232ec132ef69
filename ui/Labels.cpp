#include "Labels.h"

#include <QMouseEvent>

#include <algorithm>

#include "Design.h"

namespace design = tessarin::window::design;

namespace {

// How far below the top of `label` its tallest glyph starts.
int GlyphTop(const QLabel* label) {
  const QFontMetrics metrics = label->fontMetrics();
  return metrics.ascent() + metrics.tightBoundingRect(label->text()).top();
}

}  // namespace

TLabel::TLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setMouseTracking(true);
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit Click();
  }
}

void TLabel::mouseMoveEvent(QMouseEvent* event) {
  QLabel::mouseMoveEvent(event);
  emit MouseMove();
}

void TLabel::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  emit MouseLeave();
}

QLabel* NewLabel(const QString& text, QWidget* parent, QPoint at) {
  auto* label = new QLabel(text, parent);
  label->move(at);
  label->adjustSize();
  return label;
}

QLabel* NewHeading(const QString& text, QWidget* panel, QPoint at) {
  QLabel* label = NewLabel(text, panel, at);
  label->move(at.x(), at.y() + std::max(0, design::kHeadingGlyphTop - GlyphTop(label)));
  return label;
}

TLabel* NewLinkLabel(const QString& text, QWidget* parent, QFont font) {
  auto* label = new TLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  font.setUnderline(true);
  // Every property its own: the label keeps this font in the status bar,
  // whose font may be narrowed for the counts.
  font.setResolveMask(QFont::AllPropertiesResolved);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::blue);
  label->setPalette(palette);
  label->setCursor(Qt::PointingHandCursor);
  return label;
}
