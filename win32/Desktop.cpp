#include "Desktop.h"

#include <shellapi.h>

#include <string_view>
#include <vector>

#include "InputBox.h"
#include "WideText.h"

using tessarin::window::LongWordBreaks;
using tessarin::window::WithBreaksInLongWords;

namespace {

void OpenAddress(HWND owner, const wchar_t* address) {
  ShellExecuteW(owner, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

// Returns whether a line may break before `unit`: not inside a surrogate
// pair, nor between a letter and the marks or joiners that follow it, as the
// system's character types tell.
bool StartsCharacter(char16_t unit) {
  if (IS_LOW_SURROGATE(unit) || unit == 0x200C || unit == 0x200D) return false;
  const wchar_t wide = unit;
  WORD type = 0;
  GetStringTypeW(CT_CTYPE3, &wide, 1, &type);
  return (type & (C3_NONSPACING | C3_DIACRITIC | C3_VOWELMARK)) == 0;
}

std::vector<std::size_t> CharacterStarts(std::u16string_view word) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < word.size(); ++at) {
    if (at == 0 || StartsCharacter(word[at])) starts.push_back(at);
  }
  return starts;
}

int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags) {
  const std::wstring_view given(text);
  const std::wstring shown = Wide(WithBreaksInLongWords(
      std::u16string(given.begin(), given.end()), kMessageBoxBreaks));
  return MessageBoxW(owner, shown.c_str(), caption, flags);
}

UINT TrackMenu(HMENU menu, POINT at, HWND owner) {
  return static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                          at.x, at.y, 0, owner, nullptr));
}

}  // namespace

const LongWordBreaks kMessageBoxBreaks{
    .longest_word = 60, .every = 60, .mark = u'\n', .character_starts = CharacterStarts};

TDesktop& Desktop() {
  static TDesktop desktop{
      .message_box = ShowMessageBox,
      .open_address = OpenAddress,
      .input_box = ShowInputBox,
      .popup_menu = TrackMenu};
  return desktop;
}
