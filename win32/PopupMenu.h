// A popup menu: what the context menus of the fields and the result boxes
// are made of.
#ifndef TESSARIN_WIN32_POPUP_MENU_H_
#define TESSARIN_WIN32_POPUP_MENU_H_

#include <windows.h>

#include <functional>
#include <string_view>
#include <vector>

// A popup menu being put together: items, each with what it does, and
// separators. Shown through Desktop().popup_menu.
class TPopupMenu {
 public:
  TPopupMenu() : handle_(CreatePopupMenu()) {}
  ~TPopupMenu() { DestroyMenu(handle_); }
  TPopupMenu(const TPopupMenu&) = delete;
  TPopupMenu& operator=(const TPopupMenu&) = delete;

  void Add(std::wstring_view text, bool enabled, std::function<void()> action);
  void AddSeparator();
  // Shows the menu at `at` (screen coordinates) for `owner`, and does what
  // the item chosen does, if it is enabled.
  void Show(HWND owner, POINT at);

 private:
  struct Item {
    bool enabled;
    std::function<void()> action;
  };

  HMENU handle_;
  std::vector<Item> items_;  // item i has the identifier i + 1
};

#endif  // TESSARIN_WIN32_POPUP_MENU_H_
