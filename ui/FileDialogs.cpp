#include "FileDialogs.h"

#include <QCompleter>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QScreen>
#include <QTreeView>

#include <algorithm>
#include <utility>

#include "FileColumns.h"
#include "MessageBox.h"
#include "QtText.h"
#include "Texts.h"
#include "tessarin/messages.h"

namespace texts = tessarin::window::texts;

TOpenDialog::TOpenDialog(QWidget* parent) : QFileDialog(parent) {
  setOption(QFileDialog::DontUseNativeDialog);
  setProxyModel(new TFileColumns(this));
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::AnyFile);
  setLabelText(QFileDialog::Accept, QString::fromUtf16(texts::kOpen));
  setLabelText(QFileDialog::Reject, QString::fromUtf16(texts::kCancel));
}

bool TOpenDialog::Execute() {
  if (next_file_name_) {
    SetFileName(*std::exchange(next_file_name_, std::nullopt));
    return true;
  }
  if (exec() != QDialog::Accepted || selectedFiles().isEmpty()) return false;
  SetFileName(selectedFiles().constFirst());
  return true;
}

void TOpenDialog::SetFileName(const QString& path) {
  file_name_ = path;
  selectFile(path);
}

// Return pressed in the file name's completion list reaches the name field,
// which accepts the dialog, before the list has closed; Qt then leaves the
// list open, and with it the popup's hold on the pointer and the keyboard,
// over the main window. Every completion list of the dialog closes with it,
// and forgets its prefix, so that no folder that loads later opens it again.
void TOpenDialog::done(int result) {
  QFileDialog::done(result);
  for (const QLineEdit* field : findChildren<QLineEdit*>()) {
    QCompleter* completer = field->completer();
    if (completer == nullptr) continue;
    completer->setCompletionPrefix(QString());
    if (completer->popup() != nullptr) completer->popup()->hide();
  }
}

void TOpenDialog::showEvent(QShowEvent* event) {
  if (!std::exchange(shown_before_, true)) ShowColumnsWhole();
  QFileDialog::showEvent(event);
}

// Widens the file list's type and date columns to the texts they show for
// list files and their dates in the user's language (Qt sizes them for
// "mp3Folder" and "10/29/81 02:02PM"), and the dialog until all its columns
// show.
void TOpenDialog::ShowColumnsWhole() {
  auto* files = findChild<QTreeView*>(QStringLiteral("treeView"));
  if (files == nullptr) return;
  ensurePolished();
  layout()->activate();
  const QFontMetrics metrics = files->fontMetrics();
  // The room the list's delegate and the header's sort arrow leave beside
  // a text.
  const int padding =
      2 * (files->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, files) + 1) +
      2 * metrics.averageCharWidth();
  const auto width_of = [&](const QString& text) {
    return metrics.horizontalAdvance(text) + padding;
  };
  // What the list shows for the files its filters let through, and folders.
  const QMimeDatabase types;
  int type_width = 0;
  for (const char* type : {"text/plain", "text/csv", "inode/directory"}) {
    type_width = std::max(type_width,
                          width_of(types.mimeTypeForName(QString::fromLatin1(type)).comment()));
  }
  // The widest digits, in the list's own format.
  const int date_width = width_of(FileTimeText(QDateTime(QDate(2088, 12, 28), QTime(20, 58))));

  QHeaderView* header = files->header();
  constexpr int kTypeColumn = 2;
  constexpr int kDateColumn = 3;
  header->resizeSection(kTypeColumn, std::max(header->sectionSize(kTypeColumn), type_width));
  header->resizeSection(kDateColumn, std::max(header->sectionSize(kDateColumn), date_width));
  const int needed = header->length();
  const int shown = files->width() - 2 * files->frameWidth() -
                    files->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, files);
  const int room = screen()->availableGeometry().width() - frameGeometry().width();
  if (needed > shown) resize(width() + std::min(needed - shown, std::max(0, room)), height());
}

TSaveDialog::TSaveDialog(QWidget* parent) : TOpenDialog(parent) {
  setAcceptMode(QFileDialog::AcceptSave);
  setLabelText(QFileDialog::Accept, QString::fromUtf16(texts::kSave));
  // Asked in accept(), under a title that fits.
  setOption(QFileDialog::DontConfirmOverwrite);
}

void TSaveDialog::accept() {
  // The name Qt's own accept goes on with; a folder it opens instead.
  const QStringList chosen = selectedFiles();
  if (!chosen.isEmpty()) {
    const QFileInfo file(chosen.constFirst());
    if (file.exists() && !file.isDir()) {
      TMessageBox question(
          QMessageBox::Warning, QString::fromUtf16(texts::kCaption),
          FromUtf16(tessarin::FillMarkers(texts::kReplaceFile, {ToUtf16(file.fileName())})),
          QMessageBox::Yes | QMessageBox::No, this);
      question.setDefaultButton(QMessageBox::No);
      if (question.exec() != QMessageBox::Yes) return;
    }
  }
  QFileDialog::accept();
}
