// The main window of Tessarin and the application object that runs it.
//
// TForm1 is the program's one window: two path fields with their browse
// buttons, the processing button, two save buttons, the White List and the
// Black List boxes, and a status bar with the counts, a progress bar and a
// link label. All of its behaviour sits in the handlers named after the
// control and the event that runs them (Button3Click, FormResize, ...).
//
// Failures of the link-processing core are exceptions that no handler
// catches: TApplication reports every exception that escapes an event
// handler in the standard error report and carries on.
#ifndef TESSARIN_UI_UNIT1_H_
#define TESSARIN_UI_UNIT1_H_

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QString>
#include <QWidget>

#include <QElapsedTimer>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "tessarin/code_page.h"
#include "tessarin/link_list.h"

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFileDialog;
class QGroupBox;
class QMimeData;
class QPushButton;
class QSizeGrip;

// The interface texts that the program shows and the tests check.
namespace ui_text {
inline const char16_t kCaption[] = u"Tessarin";
inline const char16_t kNoFiles[] = u"Не выбраны файлы списков ссылок или неверно указаны пути!";
inline const char16_t kRunDone[] = u"Обработка списков ссылок выполнена!";
inline const char16_t kWhiteCount[] = u"Ссылок (White List) ";
inline const char16_t kBlackCount[] = u"Ссылок (Black List) ";
inline const char16_t kListFilter[] = u"Текстовой файл со списком ссылок (*.txt)";
}  // namespace ui_text

// The maker's web address shown by the link label and opened on click.
QString MakerUrl();

// Returns the text of the standard error report for an error `message`: the
// message with a full stop appended when its last character's code is above
// that of '.'.
QString ErrorReportText(const QString& message);

// A multi-line text box whose lines are a LinkList. It shows the list it is
// given and hands it back exactly; once the user has edited the box, it hands
// back what the box holds, read without the losses of toPlainText (U+00A0,
// U+2028 and the like stay as they are).
class TMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TMemo(QWidget* parent = nullptr);

  // Replaces the whole content with `lines`, in one go.
  void SetLines(tessarin::LinkList lines);
  // Returns the content as a list, CR LF between lines, a final empty line
  // kept.
  [[nodiscard]] tessarin::LinkList Lines() const;

 private:
  tessarin::LinkList shown_;  // valid while the document is unmodified
};

// A single-line path field that also takes a local file dropped onto it
// from a file manager: the file's path replaces the field's text.
class TEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TEdit(QWidget* parent = nullptr);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  [[nodiscard]] QString DroppedPath(const QMimeData* data) const;
};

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

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Panel {
    int width = 0;
    QString text;
  };
  std::array<Panel, kPanelCount> panels_;
  QSizeGrip* grip_;
};

// The progress bar. A run moves its position by one per step, a million
// steps and more for big lists, and QProgressBar::setValue costs about a
// microsecond each time; so the position is kept here and the drawn bar
// follows it only when the change would show.
class TProgressBar : public QProgressBar {
  Q_OBJECT
 public:
  using QProgressBar::QProgressBar;

  // Sets the position, as QProgressBar::setValue does.
  void setValue(int value);
  // Returns the position.
  [[nodiscard]] int value() const { return position_; }

 private:
  [[nodiscard]] qint64 Drawn(int value) const;

  int position_ = 0;
};

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  // Builds the window. List files without a byte-order mark are read, and
  // results are saved, in `code_page`.
  explicit TForm1(tessarin::CodePage code_page, QWidget* parent = nullptr);

  // Returns whether a processing run is in progress.
  [[nodiscard]] bool Running() const { return running_; }

  // Test seam: the next file dialog returns `path` at once, as if the user
  // had chosen it, instead of being shown.
  void AnswerNextDialog(const QString& path) { next_dialog_answer_ = path; }

  // The controls, named as the window's design names them.
  QWidget* Panel1;
  QGroupBox* GroupBox1;
  QLabel* Label1;
  TEdit* Edit1;
  QPushButton* Button1;
  QLabel* Label2;
  TEdit* Edit2;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;
  QPushButton* Button5;
  TLabel* Label5;
  TProgressBar* ProgressBar1;
  QWidget* Panel2;
  QWidget* Panel4;
  QLabel* Label3;
  TMemo* Memo1;
  QWidget* Panel3;
  QWidget* Panel5;
  QLabel* Label4;
  TMemo* Memo2;
  TStatusBar* StatusBar1;
  QFileDialog* OpenDialog1;
  QFileDialog* SaveDialog1;

  // The working copies of the site list and the expected list; never shown.
  tessarin::LinkList Memo3;
  tessarin::LinkList Memo4;

 signals:
  // A processing run has ended, completed or not.
  void RunEnded();

 public slots:
  void FormCreate();
  void FormResize();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Label5Click();
  void Label5MouseMove();
  void Label5MouseLeave();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  class RunGuard;

  void CreatePanel1();
  void CreatePanel2();
  void CreatePanel3();
  void CreateStatusBar();
  void CreateDialogs();
  void SetTabOrder();
  void ConnectHandlers();
  void MoveToDesktopCentre();

  void SetRunning(bool running);
  void StartProgress(std::int64_t maximum);
  void ProgressStep();
  void HandlePendingEvents();
  void HandlePendingEventsNowAndThen();
  void ShowMessage(const QString& text);

  [[nodiscard]] std::optional<QString> AskPath(QFileDialog* dialog);
  void BrowseInto(QLineEdit* edit);
  void SaveList(const TMemo* memo);

  const tessarin::CodePage code_page_;
  bool running_ = false;
  bool shown_before_ = false;
  QSize outer_size_;  // the outer size FormResize last worked from
  QPointer<QWidget> focus_before_run_;
  std::optional<QString> next_dialog_answer_;

  // Progress of the current run. The bar counts in units of `progress_unit_`
  // steps, more than one only for lists too long for the bar's range.
  std::int64_t progress_done_ = 0;
  std::int64_t progress_unit_ = 1;
  QElapsedTimer since_events_;
};

// The application object. Any exception that escapes an event handler ends
// that handler and is shown in the standard error report; the program then
// carries on.
class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);

  // Runs an event handler. An exception that escapes it is shown in the
  // standard error report here, before it could unwind through Qt's own
  // frames, which are not built to pass exceptions on.
  static void Dispatch(const std::function<void()>& handler);

  // Shows `form` and handles events until it has been closed and no run is
  // in progress: a run started before the window was closed finishes first,
  // completion message included. Returns the event loop's exit code.
  int Run(TForm1& form);

  // Shows the standard error report for `message`: a critical message box
  // captioned with the application title, owned by the active window.
  static void ShowErrorReport(const QString& message);
};

#endif  // TESSARIN_UI_UNIT1_H_
