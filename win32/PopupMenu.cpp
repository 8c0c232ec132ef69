#include "PopupMenu.h"

#include <string>
#include <utility>

#include "Desktop.h"

void TPopupMenu::Add(std::wstring_view text, bool enabled, std::function<void()> action) {
  items_.push_back({enabled, std::move(action)});
  AppendMenuW(handle_, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), items_.size(),
              std::wstring(text).c_str());
}

void TPopupMenu::AddSeparator() { AppendMenuW(handle_, MF_SEPARATOR, 0, nullptr); }

void TPopupMenu::Show(HWND owner, POINT at) {
  const UINT chosen = Desktop().popup_menu(handle_, at, owner);
  if (chosen == 0 || chosen > items_.size() || !items_[chosen - 1].enabled) return;
  items_[chosen - 1].action();
}
