// The window's message boxes.
#ifndef TESSARIN_UI_MESSAGEBOX_H_
#define TESSARIN_UI_MESSAGEBOX_H_

#include <QMessageBox>
#include <QString>

// A message box of the program's own, its text plain (never read as
// markup), its standard buttons named in Russian. A run of characters
// without white space too long for a line (a file name, a site line) may
// break between any two of its characters, where Qt's box would cut it at
// the right edge.
class TMessageBox : public QMessageBox {
  Q_OBJECT
 public:
  TMessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
              QWidget* owner);

  // Returns the text as given, without the breaks that let it wrap.
  [[nodiscard]] const QString& GivenText() const { return given_text_; }

 private:
  QString given_text_;
};

#endif  // TESSARIN_UI_MESSAGEBOX_H_
