/*
 * Builds panels and buttons under a parent, which then owns them as Qt children, and narrows a
 * widget's font step by step until its text fits.
 */
#include "Controls.h"

#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* NewPanel(QWidget* parent, int border) {
  auto* panel = new QWidget(parent);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(border, border, border, border);
  layout->setSpacing(0);
  return panel;
}

QPushButton* NewButton(const QString& text, QWidget* parent, QRect geometry,
                       const QString& image) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(geometry);
  // Enter on the focused button presses it, as space does.
  button->setAutoDefault(true);
  if (!image.isEmpty()) {
    button->setIcon(QIcon(image));
    button->setIconSize(QSize(16, 16));
  }
  return button;
}

void NarrowFontUntil(QWidget* widget, const std::function<bool()>& fits) {
  QFont font = widget->font();
  // The check precedes each step, so a text that fits keeps its font; otherwise the stretch goes
  // 95, 90, 85, 80, 75 and stays there, fitting or not.
  for (int stretch = 95; stretch >= 75 && !fits(); stretch -= 5) {
    font.setStretch(stretch);
    widget->setFont(font);
  }
}

void FitCaption(QPushButton* button) {
  NarrowFontUntil(button, [button] { return button->sizeHint().width() <= button->width(); });
}
