#include "system.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <system_error>
#include <thread>

#include "tessarin/messages.h"

namespace tessarin::internal {

unsigned CoresAvailable() {
  // The cores of the process's affinity (start /affinity, a job object),
  // which may be fewer than the machine has. The mask covers one group of
  // processors only: with several, every active processor counts.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetActiveProcessorGroupCount() == 1 &&
      GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
  }
  const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return count > 0 ? count : std::max(1U, std::thread::hardware_concurrency());
}

std::string SystemErrorText(SystemError error) {
  if (error.numbering == SystemError::Numbering::kErrno) {
    return std::generic_category().message(static_cast<int>(error.code));
  }
  const auto code = static_cast<DWORD>(error.code);
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "Error " + std::to_string(code);
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                       nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), size, nullptr,
                      nullptr);
  LocalFree(text);
  return utf8;
}

}  // namespace tessarin::internal

namespace tessarin {

Language UserLanguage() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN ? Language::kRussian
                                                                   : Language::kEnglish;
}

}  // namespace tessarin
