// The status bar, with its panels, and the progress bar shown on it.
#ifndef TESSARIN_UI_STATUSBAR_H_
#define TESSARIN_UI_STATUSBAR_H_

#include <QProgressBar>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>

class QSizeGrip;

// A status bar divided into three sunken panels, each with a width and a
// text; the last panel always reaches the right end. A size grip sits at the
// right end. Child widgets placed on the bar are drawn over the panels.
class TStatusBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPanelCount = 3;

  explicit TStatusBar(QWidget* parent = nullptr);

  [[nodiscard]] int PanelWidth(int panel) const { return panels_.at(panel).width; }
  void SetPanelWidth(int panel, int width);
  [[nodiscard]] QString PanelText(int panel) const { return panels_.at(panel).text; }
  void SetPanelText(int panel, const QString& text);

  // Returns the text of `panel` as it is drawn at the bar's present width:
  // cut short with an ellipsis where the panel is too narrow for it.
  [[nodiscard]] QString ShownText(int panel) const;
  // Returns whether `text` is drawn whole in a panel `width` pixels wide.
  [[nodiscard]] bool ShowsWhole(const QString& text, int width) const;
  // Narrows the bar's font (NarrowFontUntil) until each of `texts` is drawn
  // whole in `panel` at its present width.
  void FitTexts(int panel, const QStringList& texts);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Panel {
    int width = 0;
    QString text;
  };
  [[nodiscard]] QRect PanelFrame(int panel) const;
  [[nodiscard]] QString Elided(const QString& text, const QRect& frame) const;

  std::array<Panel, kPanelCount> panels_;
  QSizeGrip* grip_;
};

// The progress bar, moved through Position. A run moves the position by one
// per step, a million steps and more for big lists, and QProgressBar::setValue
// costs about a microsecond each time; so the position is kept here and the
// drawn bar (QProgressBar::value) follows it only when the change would show.
class TProgressBar : public QProgressBar {
  Q_OBJECT
 public:
  using QProgressBar::QProgressBar;

  // Returns the position last set.
  [[nodiscard]] int Position() const { return position_; }
  // Sets the position, emitting valueChanged when it moves; a position
  // outside the bar's range is ignored, as QProgressBar::setValue ignores it.
  void SetPosition(int position);

 private:
  [[nodiscard]] qint64 Drawn(int value) const;

  int position_ = 0;
};

#endif  // TESSARIN_UI_STATUSBAR_H_
