// The window's conversions between Qt's strings and the texts and paths of
// the link-processing core: UTF-16 both, a path in the file system's own
// encoding.
#ifndef TESSARIN_UI_QTTEXT_H_
#define TESSARIN_UI_QTTEXT_H_

#include <QFile>
#include <QString>

#include <cstddef>
#include <filesystem>
#include <string_view>

// A view of the characters of `text`, nothing copied.
inline std::u16string_view ToUtf16(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

inline QString FromUtf16(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A path as typed or chosen, in the file system's own encoding.
inline std::filesystem::path ToPath(const QString& text) {
  return std::filesystem::path(QFile::encodeName(text).toStdString());
}

#endif  // TESSARIN_UI_QTTEXT_H_
