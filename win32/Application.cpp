#include "Application.h"

#include <commctrl.h>

#include <iterator>
#include <string>

#include "Texts.h"
#include "Unit1.h"
#include "WideText.h"

namespace texts = tessarin::window::texts;
using tessarin::window::ErrorReportText;
using tessarin::window::RunReportingErrors;

namespace {

// Returns whether `window` is a push button, which Enter presses as space
// does while it has the focus.
bool IsPushButton(HWND window) {
  wchar_t class_name[16] = {};
  GetClassNameW(window, class_name, static_cast<int>(std::size(class_name)));
  const LONG type = GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK;
  return lstrcmpiW(class_name, L"Button") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

}  // namespace

namespace application {

void Initialize() {
  const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                                         ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&classes);
}

void Dispatch(const std::function<void()>& handler) { RunReportingErrors(handler, ShowErrorReport); }

void ShowErrorReport(std::string_view message) {
  const std::wstring wide = WideFromUtf8(message);
  const std::wstring text = Wide(ErrorReportText(std::u16string(wide.begin(), wide.end())));
  const std::wstring caption = Wide(texts::kCaption);
  Desktop().message_box(GetActiveWindow(), text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}

tessarin::CodePage ListCodePage() { return tessarin::window::ListCodePage(ShowErrorReport); }

void HandleMessage(MSG& message) {
  // Escape is the window's, whichever control has the focus: it stops a
  // collection of a site's links (see TForm1::OnCommand).
  if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
    if (const HWND root = GetAncestor(message.hwnd, GA_ROOT)) {
      SendMessageW(root, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    }
    return;
  }
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && IsPushButton(message.hwnd)) {
    SendMessageW(message.hwnd, BM_CLICK, 0, 0);
    return;
  }
  // Tab, the arrows and space move through the window and press buttons as
  // they do in a dialog.
  HWND root = GetAncestor(message.hwnd, GA_ROOT);
  if (root != nullptr && IsDialogMessageW(root, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void HandlePendingMessages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The message loop ends the program once the work in hand is done.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    HandleMessage(message);
  }
}

int Run(TForm1& form, int show_command) {
  ShowWindow(form.Handle(), show_command);
  UpdateWindow(form.Handle());
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) HandleMessage(message);
  return static_cast<int>(message.wParam);
}

}  // namespace application
