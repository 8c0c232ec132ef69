// The window's labels: the path fields' and the lists' headings, and the
// link label.
#ifndef TESSARIN_UI_LABELS_H_
#define TESSARIN_UI_LABELS_H_

#include <QFont>
#include <QLabel>
#include <QPoint>
#include <QString>

// A label that reports clicks, pointer moves over it and the pointer leaving.
class TLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TLabel(const QString& text, QWidget* parent = nullptr);

 signals:
  void Click();
  void MouseMove();
  void MouseLeave();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

// A label showing `text`, placed at `at` in `parent` and sized to the text.
QLabel* NewLabel(const QString& text, QWidget* parent, QPoint at);

// A list heading, placed at `at` in `panel`, which clips anything above the
// panel's top. Where the system's font reaches higher than Tahoma, the
// heading moves down by the difference, so that its glyphs start where
// Tahoma's would and none is cut; otherwise it stays where it was designed.
QLabel* NewHeading(const QString& text, QWidget* panel, QPoint at);

// A label drawn as a link: blue, underlined in `font`, a pointing hand over
// it. It keeps `font` wherever it is moved.
TLabel* NewLinkLabel(const QString& text, QWidget* parent, QFont font);

#endif  // TESSARIN_UI_LABELS_H_
