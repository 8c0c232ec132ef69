// The file dialog for opening a list and saving a list or a report.
#ifndef TESSARIN_WIN32_FILE_DIALOG_H_
#define TESSARIN_WIN32_FILE_DIALOG_H_

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

#include "WideText.h"

// The system's dialog for choosing a list file to open or a place to save a
// list or a report: one filter, `label` for the files named `extension`,
// any name accepted (an existing file or not), the current folder free to
// change. A save dialog adds the extension to a name typed without one and
// asks before replacing a file. Made once and reused, it offers the path it
// returned last; until then it opens in the user's Documents folder, never
// in the program's own (where a Start menu shortcut may start it, and where
// a user may not write).
class TOpenDialog {
 public:
  enum class Kind { kOpen, kSave };

  TOpenDialog(Kind kind, std::u16string_view label, std::u16string_view extension)
      : kind_(kind), label_(Wide(label)), extension_(Wide(extension)) {}

  // Shows the dialog, modal to `owner`. Returns true when the user chose a
  // path, which is then FileName(); false when the dialog was cancelled.
  bool Execute(HWND owner);
  // Returns the path last chosen.
  [[nodiscard]] const std::wstring& FileName() const { return file_name_; }
  // Sets the name offered the next time the dialog is shown.
  void SetFileName(std::wstring name) { file_name_ = std::move(name); }
  // Offers `name` the next time the dialog is shown, in the folder of the
  // path last chosen or set, if it has one: the folder stays, the name is
  // this one.
  void OfferName(std::wstring_view name);

 private:
  Kind kind_;
  std::wstring label_;
  std::wstring extension_;
  std::wstring file_name_;
};

#endif  // TESSARIN_WIN32_FILE_DIALOG_H_
