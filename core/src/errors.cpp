#include "tessarin/errors.h"

#include <new>
#include <type_traits>

#include "system.h"
#include "utf16.h"

namespace tessarin {
namespace {

// A path's text in UTF-8: Linux names as their bytes are (taken to be
// UTF-8), Windows names converted from UTF-16, each unpaired surrogate (which
// a Windows name may hold) as U+FFFD.
template <class Native>
std::string NativeText(const Native& native) {
  if constexpr (std::is_same_v<typename Native::value_type, char>) {
    return native;
  } else {
    const std::u16string_view units(reinterpret_cast<const char16_t*>(native.data()),
                                    native.size());
    std::string utf8;
    for (std::size_t at = 0; at < units.size();) {
      const char32_t c = internal::NextCodePoint(units, at);
      internal::AppendUtf8(utf8, internal::IsSurrogate(c) ? U'\uFFFD' : c);
    }
    return utf8;
  }
}

std::string PathText(const std::filesystem::path& path) { return NativeText(path.native()); }

std::string AbsoluteText(const std::filesystem::path& path) {
  std::error_code ignored;
  const std::filesystem::path absolute =
      path.empty() ? path : std::filesystem::absolute(path, ignored);
  return PathText(absolute.empty() ? path : absolute);
}

std::string_view WithoutFinalPeriod(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return text;
}

std::string_view Lead(FileError::Kind kind) {
  switch (kind) {
    case FileError::Kind::kOpen:
      return "Не удаётся открыть файл";
    case FileError::Kind::kCreate:
      return "Не удаётся создать файл";
    case FileError::Kind::kWrite:
      break;
  }
  return "Ошибка записи в файл";
}

}  // namespace

FileError MakeFileError(FileError::Kind kind, const std::filesystem::path& path,
                        std::string_view reason) {
  std::string message(Lead(kind));
  message += " \"";
  message += AbsoluteText(path);
  message += "\". ";
  message += WithoutFinalPeriod(reason);
  return FileError(kind, path, message);
}

FileError MakeFileError(FileError::Kind kind, const std::filesystem::path& path,
                        int error_number) {
  return MakeFileError(kind, path, internal::SystemErrorText(error_number));
}

FileError MakeKeptContentError(const std::filesystem::path& path, int error_number,
                               const std::filesystem::path& kept) {
  std::string reason(WithoutFinalPeriod(internal::SystemErrorText(error_number)));
  reason += ". Новое содержимое полностью сохранено в файле \"";
  reason += AbsoluteText(kept);
  reason += "\"";
  return MakeFileError(FileError::Kind::kWrite, path, reason);
}

CapacityError MakeCapacityError(const std::filesystem::path& path) {
  return CapacityError("Текст файла \"" + AbsoluteText(path) +
                       "\" превышает объём доступной памяти");
}

CapacityError MakeCapacityError() {
  return CapacityError("Списки ссылок превышают объём доступной памяти");
}

EncodingError MakeEncodingError(std::string_view name) {
  return EncodingError("Неизвестная кодировка \"" + std::string(name) + "\"");
}

std::string ErrorMessage(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr ||
      dynamic_cast<const std::length_error*>(&error) != nullptr) {
    return MakeCapacityError().what();
  }
  return error.what();
}

std::string_view NoListFilesMessage() {
  return "Не выбраны файлы списков ссылок или неверно указаны пути!";
}

}  // namespace tessarin
