// The file dialogs' list of files in the window's language. Qt's file system
// model formats sizes and dates in the system's locale, whatever the default
// one, so under C or an English locale they read "2.93 KiB" and
// "4 Jan 2027"; TFileColumns gives them in Russian.
#ifndef TESSARIN_UI_FILECOLUMNS_H_
#define TESSARIN_UI_FILECOLUMNS_H_

#include <QDateTime>
#include <QIdentityProxyModel>
#include <QString>

// A proxy over a QFileDialog's file system model (QFileDialog::setProxyModel)
// that shows the size and modification time of each row in Russian
// (FileSizeText, FileTimeText); every other text and role is the model's.
class TFileColumns : public QIdentityProxyModel {
  Q_OBJECT
 public:
  explicit TFileColumns(QObject* parent = nullptr);

  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
};

// Returns a file's size as the list shows it: "19 байт" below 1024 bytes,
// else two decimals and the binary unit, "2,93 КБ", "1,00 МБ".
[[nodiscard]] QString FileSizeText(qint64 bytes);

// Returns a modification time as the list shows it, in the short format of
// Russian: "04.01.2027 22:54".
[[nodiscard]] QString FileTimeText(const QDateTime& time);

#endif  // TESSARIN_UI_FILECOLUMNS_H_
