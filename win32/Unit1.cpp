#include "Unit1.h"

#include <commctrl.h>
#include <windowsx.h>

#include <filesystem>
#include <initializer_list>
#include <utility>

#include "Application.h"
#include "Design.h"

namespace design = tessarin::window::design;
namespace texts = tessarin::window::texts;

namespace {

constexpr wchar_t kFormClass[] = L"TForm1";

HINSTANCE Module() { return GetModuleHandleW(nullptr); }

// A path as typed or chosen.
std::filesystem::path ToPath(const std::wstring& text) { return std::filesystem::path(text); }

}  // namespace

std::wstring MakerUrl() { return L"" TESSARIN_MAKER_URL; }

TForm1::TForm1(tessarin::CodePage code_page)
    : run_(*this, std::move(code_page)), collection_(*this, run_) {
  RegisterWindowClass();
  handle_ = CreateWindowExW(0, kFormClass, Wide(texts::kCaption).c_str(), kStyle, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, Module(),
                            this);
  scale_ = TScale(static_cast<int>(GetDpiForWindow(handle_)));

  CreatePanel1();
  CreatePanel2();
  CreatePanel3();
  CreateStatusBar();
  SetTabOrder();
  ApplyScale();
  run_.ShowCounts();  // in the panels ApplyScale has made
  FormCreate();
  MoveToDesktopCentre();
  created_ = true;
  FormResize();
}

TForm1::~TForm1() {
  if (handle_ != nullptr) DestroyWindow(handle_);
}

void TForm1::RegisterWindowClass() {
  WNDCLASSEXW window_class{};
  if (GetClassInfoExW(Module(), kFormClass, &window_class)) return;
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = Module();
  window_class.hIcon = static_cast<HICON>(
      LoadImageW(Module(), L"MAINICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  window_class.hIconSm = static_cast<HICON>(
      LoadImageW(Module(), L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                 GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  window_class.lpszClassName = kFormClass;
  RegisterClassExW(&window_class);
}

void TForm1::CreatePanel1() {
  Panel1.Create(handle_);
  GroupBox1.Create(Panel1.Handle(), Wide(texts::kFilesGroup));
  const HWND box = GroupBox1.Handle();
  Label1.Create(box, Wide(texts::kSiteListLabel));
  Edit1.Create(box);
  Edit1.SetFieldMenuItems([this](TPopupMenu& menu) { AddSiteItems(menu); });
  Button1.Create(box, Wide(texts::kBrowse), [this] { RunCommand(&TForm1::Button1Click); });
  Label2.Create(box, Wide(texts::kExpectedListLabel));
  Edit2.Create(box);
  Button2.Create(box, Wide(texts::kBrowse), [this] { RunCommand(&TForm1::Button2Click); });
  Button3.Create(box, Wide(texts::kRun), [this] { RunCommand(&TForm1::Button3Click); });
  Button4.Create(box, Wide(texts::kSaveWhite), [this] { RunCommand(&TForm1::Button4Click); });
  Button5.Create(box, Wide(texts::kSaveBlack), [this] { RunCommand(&TForm1::Button5Click); });

  // Designed in the group box, these two move into the status bar as
  // FormCreate runs.
  Label5.Create(box, MakerUrl(),
                {.click = [this] { RunCommand(&TForm1::Label5Click); },
                 .mouse_move = [this] { RunCommand(&TForm1::Label5MouseMove); },
                 .mouse_leave = [this] { RunCommand(&TForm1::Label5MouseLeave); }});
  Label5.SetBounds(Scaled(design::kLabel5));
  ProgressBar1.Create(box);
  ProgressBar1.SetBounds(Scaled(design::kProgressBar1));
  ProgressBar1.SetMaximum(100);
  ProgressBar1.SetPosition(50);
}

void TForm1::CreatePanel2() {
  Panel2.Create(handle_);
  Panel4.Create(Panel2.Handle());
  Label3.Create(Panel4.Handle(), Wide(texts::kWhiteHeading));
  Memo1.Create(Panel2.Handle());
  Memo1.SetMenuItems([this](TPopupMenu& menu, int line) { AddLinkItems(menu, Memo1, line); });
}

void TForm1::CreatePanel3() {
  Panel3.Create(handle_);
  Panel5.Create(Panel3.Handle());
  Label4.Create(Panel5.Handle(), Wide(texts::kBlackHeading));
  Memo2.Create(Panel3.Handle());
  Memo2.SetMenuItems([this](TPopupMenu& menu, int line) { AddLinkItems(menu, Memo2, line); });
}

void TForm1::CreateStatusBar() { StatusBar1.Create(handle_); }

// ---- Messages ----

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    form->handle_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    form->handle_ = nullptr;
  }
  return form->HandleMessage(message, wparam, lparam);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND hwnd = handle_;
  // The controls' own commands and notifications are theirs.
  if (const auto answer = ReflectToControl(hwnd, message, wParam, lParam)) return *answer;
  switch (message) {
    HANDLE_MSG(hwnd, WM_COMMAND, OnCommand);
    HANDLE_MSG(hwnd, WM_SIZE, OnSize);
    HANDLE_MSG(hwnd, WM_SETCURSOR, OnSetCursor);
    HANDLE_MSG(hwnd, WM_ACTIVATE, OnActivate);
    HANDLE_MSG(hwnd, WM_CLOSE, OnClose);
    HANDLE_MSG(hwnd, WM_DESTROY, OnDestroy);
    case WM_NEXTDLGCTL:
      OnNextControl(wParam != 0);
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

void TForm1::OnCommand(HWND /*window*/, int id, HWND control, UINT /*code*/) {
  // Escape (application::HandleMessage) comes as the command IDCANCEL.
  if (id == IDCANCEL && control == nullptr) RunCommand(&TForm1::EscapePress);
}

void TForm1::OnSize(HWND /*window*/, UINT state, int /*width*/, int /*height*/) {
  // A minimised window keeps its layout for when it is restored.
  if (created_ && state != SIZE_MINIMIZED) FormResize();
}

BOOL TForm1::OnSetCursor(HWND window, HWND under, UINT hit_test, UINT mouse_message) {
  // The busy cursor wins over every control's own cursor in the client
  // area; title bar, frame and size grip keep theirs.
  if (busy_cursor_ && hit_test == HTCLIENT) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return TRUE;
  }
  return FORWARD_WM_SETCURSOR(window, under, hit_test, mouse_message, DefWindowProcW);
}

void TForm1::OnClose(HWND window) {
  // A run or a collection in progress holds the window open (PendingClose).
  if (Running()) {
    application::Dispatch([this] { closing_.Ask(); });
    return;
  }
  DestroyWindow(window);
}

void TForm1::OnDestroy(HWND /*window*/) { PostQuitMessage(0); }

// ---- Handlers ----

void TForm1::RunCommand(const std::function<void()>& handler) {
  application::Dispatch(handler);
  // A close asked for during a run is carried out now that it is over.
  if (closing_.Due()) PostMessageW(handle_, WM_CLOSE, 0, 0);
}

void TForm1::FormCreate() {
  SetParent(ProgressBar1.Handle(), StatusBar1.Handle());
  SetParent(Label5.Handle(), StatusBar1.Handle());
  PlaceInStatusBar();
}

void TForm1::Label5MouseMove() { Label5.SetUnderlined(false); }

void TForm1::Label5MouseLeave() { Label5.SetUnderlined(true); }

void TForm1::Label5Click() { Desktop().open_address(handle_, MakerUrl().c_str()); }

void TForm1::Button1Click() { BrowseInto(Edit1); }

void TForm1::Button2Click() { BrowseInto(Edit2); }

void TForm1::Button4Click() { SaveList(Memo1); }

void TForm1::Button5Click() { SaveList(Memo2); }

// Adds the details of line `line` of `memo` and the saving of the report to
// its context menu. Neither starts during a run; both need one, the details
// a line of the box too (not the empty rest below the last one).
void TForm1::AddLinkItems(TPopupMenu& menu, const TMemo& memo, int line) {
  menu.Add(
      Wide(texts::kLinkDetailsItem), run_.OffersEvidence() && memo.IsListLine(line),
      [this, &memo, line] { RunCommand([this, &memo, line] { LinkDetailsClick(memo, line); }); });
  menu.Add(Wide(texts::kSaveReportItem), run_.OffersEvidence(),
           [this] { RunCommand(&TForm1::SaveReportClick); });
}

// Adds the collection of a site's links to the site path field's context
// menu; it does not start while a run or another collection is in progress.
void TForm1::AddSiteItems(TPopupMenu& menu) {
  menu.Add(Wide(texts::kCollectSiteItem), !Running(),
           [this] { RunCommand(&TForm1::CollectSiteClick); });
}

void TForm1::CollectSiteClick() { collection_.Run(); }

void TForm1::EscapePress() { collection_.AskToStop(); }

void TForm1::LinkDetailsClick(const TMemo& memo, int line) {
  ShowMessage(run_.Explain(memo.ShownLine(line), &memo == &Memo1));
}

void TForm1::SaveReportClick() {
  if (!run_.OffersEvidence() || !SaveDialog2.Execute(handle_)) return;
  run_.SaveReport(ToPath(SaveDialog2.FileName()), ReportSeparator());
}

void TForm1::Button3Click() {
  const std::wstring site = Edit1.Text();
  const std::wstring expected = Edit2.Text();
  run_.Run(std::u16string(site.begin(), site.end()), std::u16string(expected.begin(), expected.end()));
}

void TForm1::BrowseInto(TEdit& edit) {
  if (OpenDialog1.Execute(handle_)) edit.SetText(OpenDialog1.FileName());
}

void TForm1::SaveList(const TMemo& memo) {
  if (SaveDialog1.Execute(handle_)) {
    run_.SaveList(memo.Lines(), ToPath(SaveDialog1.FileName()));
  }
}

// ---- RunView ----

void TForm1::SetRunning(bool running) {
  // Disabling the focused button takes the focus away; it comes back
  // afterwards, so that the keyboard carries on where it was.
  if (running) focus_before_run_ = GetFocus();

  for (TControl* control : std::initializer_list<TControl*>{&Button1, &Button2, &Button3, &Button4,
                                                            &Button5, &Edit1, &Edit2}) {
    control->SetEnabled(!running);
  }
  Memo1.SetReadOnly(running);
  Memo2.SetReadOnly(running);
  // A control disabled with the focus keeps it, and the keys pressed
  // meanwhile are lost: the window itself takes the focus, so that Escape
  // still stops a collection.
  if (running && focus_before_run_ != nullptr && !IsWindowEnabled(focus_before_run_)) {
    SetFocus(handle_);
  }

  if (!running && focus_before_run_ != nullptr && IsWindow(focus_before_run_)) {
    SetFocus(focus_before_run_);
  }
}

void TForm1::SetBusyCursor(bool busy) {
  busy_cursor_ = busy;
  RefreshCursor();
}

void TForm1::HandlePendingEvents() { application::HandlePendingMessages(); }

void TForm1::ShowMessage(std::u16string_view text) {
  Desktop().message_box(handle_, Wide(text).c_str(), WindowText(handle_).c_str(),
                        MB_OK | MB_ICONINFORMATION);
}

void TForm1::ShowProgress(int maximum) {
  ProgressBar1.SetMaximum(maximum);
  ProgressBar1.SetPosition(0);
  ProgressBar1.SetVisible(true);
}

void TForm1::SetProgressPosition(int position) { ProgressBar1.SetPosition(position); }

void TForm1::HideProgress() { ProgressBar1.SetVisible(false); }

void TForm1::SetResults(tessarin::LinkList white, tessarin::LinkList black,
                        const std::function<void()>& handle_events) {
  // An edit control takes its text on the window's thread: in pieces, the
  // window's events handled between them.
  Memo1.SetLines(std::move(white), handle_events);
  Memo2.SetLines(std::move(black), handle_events);
}

tessarin::LinkList::Index TForm1::ResultCount(bool white) const {
  return (white ? Memo1 : Memo2).LineCount();
}

void TForm1::ShowCountTexts(std::u16string_view white, std::u16string_view black) {
  StatusBar1.SetPanelText(1, Wide(white));
  StatusBar1.SetPanelText(2, Wide(black));
}

std::filesystem::path TForm1::FilePath(std::u16string_view typed) const { return ToPath(Wide(typed)); }

// ---- CollectView ----

std::optional<std::u16string> TForm1::AskSiteAddress() {
  const std::optional<std::wstring> typed = Desktop().input_box(
      handle_, Wide(texts::kCollectSiteTitle).c_str(), Wide(texts::kSiteAddressPrompt).c_str());
  if (!typed) return std::nullopt;
  return std::u16string(typed->begin(), typed->end());
}

bool TForm1::AskYesNo(std::u16string_view question) {
  return Desktop().message_box(handle_, Wide(question).c_str(), WindowText(handle_).c_str(),
                               MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

std::optional<std::u16string> TForm1::AskSitePath(std::u16string_view name) {
  SaveDialog3.OfferName(Wide(name));
  if (!SaveDialog3.Execute(handle_)) return std::nullopt;
  const std::wstring& chosen = SaveDialog3.FileName();
  return std::u16string(chosen.begin(), chosen.end());
}

void TForm1::SetSitePath(std::u16string_view path) { Edit1.SetText(Wide(path)); }
