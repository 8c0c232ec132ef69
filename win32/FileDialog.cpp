#include "FileDialog.h"

#include <commdlg.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <vector>

#include "Desktop.h"

namespace {

// The longest path the file dialogs return, in UTF-16 code units.
constexpr DWORD kLongestPath = 32768;

// The user's Documents folder; empty where the system names none.
std::wstring DocumentsFolder() {
  PWSTR path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, &path))) {
    folder = path;
  }
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

void TOpenDialog::OfferName(std::wstring_view name) {
  const std::size_t folder_end = file_name_.find_last_of(L"\\/:");
  file_name_.erase(folder_end == std::wstring::npos ? 0 : folder_end + 1);
  file_name_ += name;
}

bool TOpenDialog::Execute(HWND owner) {
  // One filter entry: its label, its pattern, and the end of the list.
  std::wstring filter = label_;
  filter += L'\0';
  filter += L"*." + extension_;
  filter += L'\0';

  std::vector<wchar_t> name(kLongestPath, L'\0');
  std::copy_n(file_name_.begin(), std::min<std::size_t>(file_name_.size(), kLongestPath - 1),
              name.begin());

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = kLongestPath;
  // Until a path is chosen (or with only a name offered), the dialog would
  // open in the current folder, the program's own when a shortcut starts it
  // there.
  const bool has_folder = file_name_.find_first_of(L"\\/:") != std::wstring::npos;
  const std::wstring documents = has_folder ? std::wstring() : DocumentsFolder();
  if (!documents.empty()) dialog.lpstrInitialDir = documents.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
  if (kind_ == Kind::kSave) {
    dialog.lpstrDefExt = extension_.c_str();
    // Replacing a file the user did not mean to lose is asked about first.
    dialog.Flags |= OFN_OVERWRITEPROMPT;
  }

  const auto& run = kind_ == Kind::kOpen ? Desktop().open_dialog : Desktop().save_dialog;
  if (!run(&dialog)) return false;
  file_name_ = name.data();
  return true;
}
