// The open and save file dialogs.
#ifndef TESSARIN_UI_FILEDIALOGS_H_
#define TESSARIN_UI_FILEDIALOGS_H_

#include <QFileDialog>
#include <QString>

#include <optional>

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

#endif  // TESSARIN_UI_FILEDIALOGS_H_
