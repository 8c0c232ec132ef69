// The single-line edit field, and the standard edit commands of its context
// menu, which the multi-line box (Memo.h) shares.
#ifndef TESSARIN_WIN32_EDIT_H_
#define TESSARIN_WIN32_EDIT_H_

#include <windows.h>

#include <functional>

#include "Control.h"
#include "PopupMenu.h"

// A single-line edit field. Given items for its context menu, it shows its
// own: the standard edit commands, as Windows' own menu has them, then a
// separator and those items.
class TEdit : public TControl {
 public:
  // Adds items to the context menu.
  using FieldMenuItems = std::function<void(TPopupMenu& menu)>;

  void Create(HWND parent);
  [[nodiscard]] bool ReadOnly() const;
  void SetReadOnly(bool read_only);
  // Sets what the field's context menu adds after the standard edit
  // commands. Call once, after Create.
  void SetFieldMenuItems(FieldMenuItems items);

 protected:
  // Adds the standard edit commands, enabled as Windows' own edit menu
  // enables them.
  void AddEditCommands(TPopupMenu& menu);

 private:
  static LRESULT CALLBACK FieldProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                    UINT_PTR id, DWORD_PTR field);
  void ShowFieldMenu(LPARAM at);

  FieldMenuItems field_menu_items_;
};

#endif  // TESSARIN_WIN32_EDIT_H_
