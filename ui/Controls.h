// The controls that the main window is built from, beyond Qt's own: path
// fields that take dropped files, list boxes that hold a LinkList, a link
// label, a status bar with panels, a progress bar that redraws sparingly, and
// the open and save file dialogs.
#ifndef TESSARIN_UI_CONTROLS_H_
#define TESSARIN_UI_CONTROLS_H_

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "tessarin/link_list.h"

class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMenu;
class QMimeData;
class QPushButton;
class QSizeGrip;

// A multi-line text box whose lines are a LinkList. It shows the list it is
// given and hands it back exactly; once the user has edited the box, it hands
// back what the box holds, read without the losses of toPlainText (U+00A0,
// U+2028 and the like stay as they are). Its context menu is Qt's standard
// one, followed by the items its owner adds (SetMenuItems); the Menu key and
// Shift+F10 open it at the text cursor.
class TMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  // Adds items to a context menu opened on line `line` (from 0; -1 when it
  // was opened on no line).
  using MenuItems = std::function<void(QMenu& menu, int line)>;

  explicit TMemo(QWidget* parent = nullptr);

  // Replaces the whole content with `lines`, in one go.
  void SetLines(tessarin::LinkList lines);
  // Fills two boxes as SetLines does, their texts made on two threads of
  // their own while the window's thread calls `handle_events` every few
  // milliseconds (AwaitHandlingEvents): most of filling a box is making one
  // text block per line, which a document not yet shown can do away from
  // the window's thread. Showing a document then walks its blocks once on
  // the window's thread, which Qt leaves no way around; events are handled
  // between the two boxes.
  static void SetLinesOfBoth(TMemo& first, tessarin::LinkList first_lines, TMemo& second,
                             tessarin::LinkList second_lines,
                             const std::function<void()>& handle_events);
  // Returns the content as a list, CR LF between lines, a final empty line
  // kept.
  [[nodiscard]] tessarin::LinkList Lines() const;
  // Returns the number of lines in Lines(); without a copy while the box
  // holds what it was given.
  [[nodiscard]] tessarin::LinkList::Index LineCount() const;

  // Returns line `line` (from 0) as the last SetLines put it there; nothing
  // when there is no such line, or the user has typed or changed it since.
  [[nodiscard]] std::optional<std::u16string> ShownLine(int line) const;
  // Returns whether line `line` (from 0; -1 for none) is a line of Lines():
  // not the empty rest of the box after a final line break.
  [[nodiscard]] bool IsListLine(int line) const;

  // Sets what the context menu adds after Qt's standard items.
  void SetMenuItems(MenuItems items) { menu_items_ = std::move(items); }
  // Returns a new context menu for line `line`, owned by the caller: Qt's
  // standard items, then a separator and the items SetMenuItems gave.
  [[nodiscard]] QMenu* NewContextMenu(int line);

 protected:
  // Opens the context menu for the line under the pointer, or, opened from
  // the keyboard, for the text cursor's line.
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Opens the context menu on Shift+F10, as the Menu key does, for keyboards
  // without that key.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Returns the line under `pos`, a point of the viewport; -1 below the last.
  [[nodiscard]] int LineAt(QPoint pos) const;
  // Shows `text`, a document made by NewDocument, as the text of `lines`.
  void Adopt(std::unique_ptr<QTextDocument> text, tessarin::LinkList lines);

  tessarin::LinkList shown_;  // valid while the document is unmodified
  // The document's revision once SetLines had filled it: a block of a later
  // revision has been edited since.
  int shown_revision_ = 0;
  MenuItems menu_items_;
};

// A single-line path field that also takes a local file dropped onto it
// from a file manager: the file's path replaces the field's text. Its
// context menu is Qt's standard one, followed by the items its owner adds.
class TEdit : public QLineEdit {
  Q_OBJECT
 public:
  // Adds items to a context menu.
  using MenuItems = std::function<void(QMenu& menu)>;

  explicit TEdit(QWidget* parent = nullptr);

  // Sets what the context menu adds after Qt's standard items.
  void SetMenuItems(MenuItems items) { menu_items_ = std::move(items); }
  // Returns a new context menu, owned by the caller: Qt's standard items,
  // then a separator and the items SetMenuItems gave.
  [[nodiscard]] QMenu* NewContextMenu();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  [[nodiscard]] QString DroppedPath(const QMimeData* data) const;

  MenuItems menu_items_;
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

  // Returns the text of `panel` as it is drawn at the bar's present width:
  // cut short with an ellipsis where the panel is too narrow for it.
  [[nodiscard]] QString ShownText(int panel) const;
  // Returns whether `text` is drawn whole in a panel `width` pixels wide.
  [[nodiscard]] bool ShowsWhole(const QString& text, int width) const;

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

// The file dialog for choosing a list file to open: Qt's own dialog, alike
// on every desktop, its sizes and dates in Russian (TFileColumns), that
// returns any path, an existing file or not (the run reports a missing
// one). Made once and reused, it offers the path it returned last. It first
// opens wide enough for its file list's columns, their names, types and
// dates whole. Closed, it leaves no completion list of its own open.
class TOpenDialog : public QFileDialog {
  Q_OBJECT
 public:
  explicit TOpenDialog(QWidget* parent = nullptr);

  // Shows the dialog. Returns true when the user chose a path, which is then
  // the file name; false when the dialog was cancelled.
  bool Execute();

  // Returns the path last chosen or set.
  [[nodiscard]] QString FileName() const { return file_name_; }
  // Sets the path, offered filled in the next time the dialog is shown.
  void SetFileName(const QString& path);

  // Test seam: the next Execute returns `path` at once, as if the user had
  // chosen it, instead of showing the dialog.
  void SetNextFileName(const QString& path) { next_file_name_ = path; }

 public slots:
  // Closes the dialog with `result`, and the completion lists that it
  // opened with it.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowColumnsWhole();

  QString file_name_;
  std::optional<QString> next_file_name_;
  bool shown_before_ = false;
};

// The file dialog for choosing where a list is saved. It asks before a file
// is replaced, in a message captioned with the program's name, short enough
// for any title bar.
class TSaveDialog : public TOpenDialog {
  Q_OBJECT
 public:
  explicit TSaveDialog(QWidget* parent = nullptr);

 public slots:
  void accept() override;
};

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

// ---- Building a window from the controls ----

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

// A panel: a plain container without a bevel, its children laid out from
// top to bottom inside `border` pixels.
QWidget* NewPanel(QWidget* parent, int border);

// A result box, added to the layout of `parent` (a panel).
TMemo* NewMemo(QWidget* parent);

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
