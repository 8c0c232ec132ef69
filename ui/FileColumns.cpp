#include "FileColumns.h"

#include <QFileSystemModel>
#include <QLocale>

#include <iterator>

#include "QtText.h"
#include "Texts.h"
#include "tessarin/messages.h"

namespace texts = tessarin::window::texts;

namespace {

// QFileSystemModel's columns.
constexpr int kSizeColumn = 1;
constexpr int kTimeColumn = 3;

// The window's texts are Russian whatever QLocale's default.
QLocale Russian() { return QLocale(QLocale::Russian, QLocale::Russia); }

}  // namespace

TFileColumns::TFileColumns(QObject* parent) : QIdentityProxyModel(parent) {}

QVariant TFileColumns::data(const QModelIndex& index, int role) const {
  QVariant shown = QIdentityProxyModel::data(index, role);
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  const int column = index.column();
  // An empty text (a folder's size) stays empty.
  if (role != Qt::DisplayRole || files == nullptr || shown.toString().isEmpty() ||
      (column != kSizeColumn && column != kTimeColumn)) {
    return shown;
  }
  const QModelIndex file = mapToSource(index);
  return column == kSizeColumn ? FileSizeText(files->size(file))
                               : FileTimeText(files->lastModified(file));
}

QString FileSizeText(qint64 bytes) {
  if (bytes < 1024) {
    return FromUtf16(
        tessarin::FillMarkers(texts::kFileSizeBytes, {ToUtf16(Russian().toString(bytes))}));
  }
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  while (value >= 1024 && unit < std::size(texts::kFileSizeUnits)) {
    value /= 1024;
    ++unit;
  }
  return Russian().toString(value, 'f', 2) + QChar(u' ') +
         QString::fromUtf16(texts::kFileSizeUnits[unit - 1]);
}

QString FileTimeText(const QDateTime& time) {
  return Russian().toString(time, QLocale::ShortFormat);
}
