// Tests of the native main window under Wine: the real TForm1, driven through
// its controls' messages (BM_CLICK, WM_SETTEXT, Tab keys), its message boxes,
// file dialogs and shell calls answered through the TDesktop seam, so that
// no modal window ever opens.
#include <winsock2.h>  // before windows.h, which would bring the old winsock.h
#include <windows.h>
#include <commctrl.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <windowsx.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "Application.h"
#include "Controls.h"
#include "Texts.h"
#include "Unit1.h"
#include "loopback_listener.h"
#include "tessarin/code_page.h"
#include "window_cases.h"

using tessarin::window::ErrorReportText;
using tessarin::window::WithBreaksInLongWords;

namespace {

namespace fs = std::filesystem;

const std::wstring kRunDone = L"Обработка списков ссылок выполнена!";
const std::wstring kNoListFiles = L"Не выбраны файлы списков ссылок или неверно указаны пути!";
const std::wstring kFilter = L"Текстовой файл со списком ссылок (*.txt)";

const std::wstring kDetailsItem = L"Подробнее о ссылке...";
const std::wstring kSaveReportItem = L"Сохранить отчёт...";
const std::wstring kNotInRun = L"Этой строки не было в результатах последней обработки списков.";
// Where a box's context menu has its edit commands, as Windows' own edit
// menu has them: Undo, a separator, Cut, Copy, Paste, Delete, a separator,
// Select All.
enum EditCommand : std::size_t {
  kUndo = 0,
  kCut = 2,
  kCopy = 3,
  kPaste = 4,
  kDelete = 5,
  kSelectAll = 7,
};

// Lists that give the White List alpha.example, beta.example (only inside
// notbeta.example) and long.example (its site line too long to show whole),
// and the Black List www.epsilon.example, пример.рф and " gamma.example ",
// each with its own hint, and zeta.example without one. UTF-8 with its
// byte-order mark, whatever the window's code page.
const std::string kHintSite = "\xEF\xBB\xBF"
                              "https://www.Alpha.example/page\r\n"
                              "http://notbeta.example/\r\n"
                              "https://xn--e1afmkfd.xn--p1ai/путь\r\n"
                              "https://epsilon.example/\r\n"
                              "http://gamma.example/\r\n"
                              "https://eta.example/\r\n"
                              "https://long.example/?q=" +
                              std::string(1000, 'x') + "\r\n";
const std::string kHintExpected =
    "\xEF\xBB\xBF"
    "alpha.example\r\nbeta.example\r\nwww.epsilon.example\r\nпример.рф\r\n"
    " gamma.example \r\nzeta.example\r\nlong.example\r\n";
// The details of the first three White List lines.
const std::wstring kAlphaDetails = Wide(window_cases::kDetails[0].message);
const std::wstring kBetaDetails = Wide(window_cases::kDetails[1].message);
const std::wstring kLongDetails = Wide(window_cases::kDetails[2].message);

// `name` as a test's name: its runs of characters other than letters and
// digits as one underscore.
std::string TestName(std::string_view name) {
  std::string shown;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain) {
      shown += c;
    } else if (!shown.empty() && shown.back() != '_') {
      shown += '_';
    }
  }
  return shown;
}

// Names each case of a table from window_cases by its name.
constexpr auto kCaseName = [](const auto& info) { return TestName(info.param.name); };

// An item of a context menu that the window would have shown.
struct ShownItem {
  UINT id;
  std::wstring text;
  bool enabled;
  bool separator;
};

// A context menu that the window would have shown.
struct ShownMenu {
  HWND owner;
  POINT at;
  std::vector<ShownItem> items;
};

std::vector<ShownItem> ReadMenu(HMENU menu) {
  std::vector<ShownItem> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = static_cast<UINT>(std::size(text));
    GetMenuItemInfoW(menu, i, TRUE, &info);
    items.push_back({info.wID, text, (info.fState & MFS_DISABLED) == 0,
                     (info.fType & MFT_SEPARATOR) != 0});
  }
  return items;
}

// How a context menu is opened.
enum class Opened { kByMouse, kByKeyboard };

// The user's Documents folder.
std::wstring DocumentsFolder() {
  PWSTR path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder;
}

// The size of `text` drawn in the font of `control`.
SIZE TextSize(HWND control, std::wstring_view text) {
  SIZE size{};
  HDC dc = GetDC(control);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  const HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size;
}

// What a control draws, as it shows over the dialog colour.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;  // row by row, from the top

  [[nodiscard]] COLORREF At(int x, int y) const { return pixels[y * width + x]; }
  [[nodiscard]] bool Blank(int x, int y) const { return At(x, y) == GetSysColor(COLOR_BTNFACE); }
};

// A picture of `width` x `height` pixels in the dialog colour, with what
// `paint` draws on it.
Picture Paint(int width, int height, const std::function<void(HDC dc)>& paint) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // the first row at the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT all{0, 0, width, height};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  paint(dc);
  GdiFlush();
  Picture picture{width, height, {}};
  const auto* pixel = static_cast<const RGBQUAD*>(bits);
  for (int i = 0; i < width * height; ++i) {
    picture.pixels.push_back(RGB(pixel[i].rgbRed, pixel[i].rgbGreen, pixel[i].rgbBlue));
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return picture;
}

// What `control` draws in its client area.
Picture ClientPicture(HWND control) {
  RECT client{};
  GetClientRect(control, &client);
  return Paint(client.right, client.bottom, [control](HDC dc) {
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  });
}

// The smallest rectangle around the pixels of `picture` in rows `top` to
// `bottom` and columns `left` to `right` (each last one left out) that are
// not the dialog colour; empty where there are none.
RECT Ink(const Picture& picture, RECT area) {
  RECT ink{area.right, area.bottom, area.left, area.top};
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (picture.Blank(x, y)) continue;
      ink = {std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y),
             std::max<LONG>(ink.right, x + 1), std::max<LONG>(ink.bottom, y + 1)};
    }
  }
  return ink.left < ink.right ? ink : RECT{};
}
RECT Ink(const Picture& picture) { return Ink(picture, {0, 0, picture.width, picture.height}); }

// The pixels that `text` inks drawn on one line in the font of `control`,
// unclipped, relative to where it starts.
RECT TextInk(HWND control, std::wstring_view text) {
  const SIZE size = TextSize(control, text);
  const int room = size.cy;  // for glyphs that reach past their cell
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  RECT ink = Ink(Paint(size.cx + 2 * room, size.cy + 2 * room, [&](HDC dc) {
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    RECT at{room, room, room + size.cx, room + size.cy};
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &at,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  }));
  OffsetRect(&ink, -room, -room);
  return ink;
}

// `rect` as gtest compares and prints it.
std::tuple<LONG, LONG, LONG, LONG> Edges(const RECT& rect) {
  return {rect.left, rect.top, rect.right, rect.bottom};
}

// A key pressed with modifier keys held.
struct Keys {
  WORD key;
  std::vector<WORD> held;
};

// Presses each of `keys` on the keyboard, as the user does: the system makes
// the key messages and sends them to the focused control through the
// window's message loop.
void Press(const std::vector<Keys>& keys) {
  for (const Keys& press : keys) {
    std::vector<INPUT> inputs;
    const auto add = [&inputs](WORD key, bool up) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = key;
      input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
      inputs.push_back(input);
    };
    for (const WORD held : press.held) add(held, false);
    add(press.key, false);
    add(press.key, true);
    for (auto held = press.held.rbegin(); held != press.held.rend(); ++held) add(*held, true);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    for (int i = 0; i < 3; ++i) {
      application::HandlePendingMessages();
      Sleep(5);
    }
  }
}

// A message box that the window would have shown.
struct ShownMessage {
  HWND owner;
  std::wstring text;
  std::wstring caption;
  UINT flags;
};

// A file dialog that the window would have shown, as it was set up.
struct ShownDialog {
  bool save;
  HWND owner;
  std::wstring filter;  // label and pattern, separated by '|'
  std::wstring offered;  // the file name filled in
  std::wstring default_extension;
  DWORD flags;
  std::wstring initial_folder;
};

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The filter as a dialog gets it: entries separated by NUL, the list ended
// by two.
std::wstring FilterText(const wchar_t* filter) {
  std::wstring text;
  for (const wchar_t* part = filter; *part != L'\0'; part += wcslen(part) + 1) {
    if (!text.empty()) text += L'|';
    text += part;
  }
  return text;
}

// Returns whether the cursor that `window` shows under the pointer is the
// busy one: asks it as the system does when the pointer moves over it.
bool ShowsBusyCursor(HWND window) {
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  return GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
}

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_desktop_ = Desktop();
    Desktop().message_box = [this](HWND owner, const wchar_t* text, const wchar_t* caption,
                                   UINT flags) {
      messages_.push_back({owner, text, caption, flags});
      if (on_message_) on_message_();
      return IDOK;
    };
    Desktop().open_dialog = [this](OPENFILENAMEW* dialog) { return AnswerDialog(*dialog, false); };
    Desktop().save_dialog = [this](OPENFILENAMEW* dialog) { return AnswerDialog(*dialog, true); };
    Desktop().open_address = [this](HWND owner, const wchar_t* address) {
      opened_.emplace_back(owner, address);
    };
    Desktop().popup_menu = [this](HMENU menu, POINT at, HWND owner) {
      menus_.push_back({owner, at, ReadMenu(menu)});
      return ChosenItem(menus_.back().items);
    };

    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    dir_ = fs::path(temp) / (L"tessarin-window-" + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);

    form_ = std::make_unique<TForm1>(tessarin::CodePage("windows-1251"));
    ShowWindow(form_->Handle(), SW_SHOWNORMAL);
    SetForegroundWindow(form_->Handle());
    SetActiveWindow(form_->Handle());
    application::HandlePendingMessages();
  }

  void TearDown() override {
    form_.reset();
    // The window's end asks the program to end; the next test goes on.
    MSG quit{};
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
    Desktop() = saved_desktop_;
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  BOOL AnswerDialog(OPENFILENAMEW& dialog, bool save) {
    dialogs_.push_back({save, dialog.hwndOwner, FilterText(dialog.lpstrFilter), dialog.lpstrFile,
                        dialog.lpstrDefExt != nullptr ? dialog.lpstrDefExt : L"", dialog.Flags,
                        dialog.lpstrInitialDir != nullptr ? dialog.lpstrInitialDir : L""});
    if (answers_.empty() || !answers_.front()) {
      if (!answers_.empty()) answers_.erase(answers_.begin());
      return FALSE;
    }
    const std::wstring chosen = *answers_.front();
    answers_.erase(answers_.begin());
    wcsncpy_s(dialog.lpstrFile, dialog.nMaxFile, chosen.c_str(), _TRUNCATE);
    return TRUE;
  }

  // The identifier of the item the user chooses in a menu shown with
  // `items`: the enabled one named `choice_`; 0, the menu closed, when
  // there is none.
  UINT ChosenItem(const std::vector<ShownItem>& items) {
    const std::optional<std::wstring> choice = std::exchange(choice_, std::nullopt);
    for (const ShownItem& item : items) {
      if (choice && item.text == *choice && item.enabled) return item.id;
    }
    return 0;
  }

  // Opens the context menu of `memo` for line `line` as the user does: on a
  // right click in the middle of the line, or on the Menu key with the caret
  // put at the line's end; chooses `item` when it is given.
  void OpenMenu(const TMemo& memo, int line, Opened how,
                std::optional<std::wstring> item = std::nullopt) {
    choice_ = std::move(item);
    const HWND box = memo.Handle();
    if (how == Opened::kByKeyboard) {
      const LRESULT start = SendMessageW(box, EM_LINEINDEX, line, 0);
      const LRESULT end = start + SendMessageW(box, EM_LINELENGTH, start, 0);
      SetFocus(box);
      SendMessageW(box, EM_SETSEL, end, end);
      SendMessageW(box, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(box), MAKELPARAM(-1, -1));
      return;
    }
    // Lines are evenly spaced from the first, which shows the first character.
    const auto top_of = [box](int at) {
      return GET_Y_LPARAM(SendMessageW(box, EM_POSFROMCHAR, SendMessageW(box, EM_LINEINDEX, at, 0), 0));
    };
    const int height = top_of(1) - top_of(0);
    POINT point{4, top_of(0) + line * height + height / 2};
    ClientToScreen(box, &point);
    SendMessageW(box, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(box), MAKELPARAM(point.x, point.y));
  }

  // Returns whether the menu of `memo` opened for line `line` offers the
  // details.
  bool DetailsOffered(const TMemo& memo, int line, Opened how) {
    menus_.clear();
    OpenMenu(memo, line, how);
    if (menus_.size() != 1 || menus_[0].items.size() < 2) return false;
    const ShownItem& details = menus_[0].items[menus_[0].items.size() - 2];
    return details.text == kDetailsItem && details.enabled;
  }

  // Shows the message box of `show` for real and returns its outer size; a
  // thread of the test closes it once it is up.
  SIZE ShownMessageBoxSize(const std::function<void()>& show) {
    Desktop().message_box = saved_desktop_.message_box;
    SIZE size{};
    std::thread closer([&size] {
      for (int i = 0; i < 500; ++i) {
        const HWND box = FindWindowW(L"#32770", L"Tessarin");
        if (box != nullptr && IsWindowVisible(box)) {
          RECT outer{};
          GetWindowRect(box, &outer);
          size = {outer.right - outer.left, outer.bottom - outer.top};
          PostMessageW(box, WM_COMMAND, IDOK, 0);
          return;
        }
        Sleep(20);
      }
    });
    show();
    closer.join();
    return size;
  }

  // Returns what the details item says of line `line` of `memo`, shown as
  // the window's information message.
  std::wstring Details(const TMemo& memo, int line, Opened how = Opened::kByMouse) {
    messages_.clear();
    OpenMenu(memo, line, how, kDetailsItem);
    if (messages_.size() != 1) return L"<no message>";
    const ShownMessage& message = messages_[0];
    if (message.flags != 64 || message.caption != L"Tessarin" || message.owner != form_->Handle()) {
      return L"<not the window's message>";
    }
    return message.text;
  }

  // Types `text` into the focused box as keys do, Enter and Backspace too.
  static void Type(const TMemo& memo, std::wstring_view text) {
    for (const wchar_t key : text) SendMessageW(memo.Handle(), WM_CHAR, key, 1);
  }

  // Puts the caret of `memo` at `column` of line `line`; -1: at its end.
  static void PutCaret(const TMemo& memo, int line, int column) {
    const HWND box = memo.Handle();
    const LRESULT start = SendMessageW(box, EM_LINEINDEX, line, 0);
    const LRESULT at = column < 0 ? start + SendMessageW(box, EM_LINELENGTH, start, 0) : start + column;
    SetFocus(box);
    SendMessageW(box, EM_SETSEL, at, at);
  }

  fs::path WriteFile(const std::wstring& name, std::string_view bytes) {
    WriteBytes(dir_ / name, bytes);
    return dir_ / name;
  }

  static void Click(const TControl& button) { SendMessageW(button.Handle(), BM_CLICK, 0, 0); }

  // Fills the path fields and presses the processing button.
  void RunWith(const std::wstring& site, const std::wstring& expected) {
    TForm1& f = *form_;
    f.Edit1.SetText(site);
    f.Edit2.SetText(expected);
    Click(f.Button3);
    application::HandlePendingMessages();
  }

  // A run on the two small lists of `site` and `expected` bytes.
  void RunOn(std::string_view site, std::string_view expected) {
    RunWith(WriteFile(L"site.txt", site).wstring(), WriteFile(L"expected.txt", expected).wstring());
  }

  TDesktop saved_desktop_;
  fs::path dir_;
  std::unique_ptr<TForm1> form_;
  std::vector<ShownMessage> messages_;
  std::function<void()> on_message_;  // runs while a message is "shown"
  std::vector<ShownDialog> dialogs_;
  std::vector<std::optional<std::wstring>> answers_;  // nothing: the user cancels
  std::vector<std::pair<HWND, std::wstring>> opened_;
  std::vector<ShownMenu> menus_;
  std::optional<std::wstring> choice_;  // the menu item the user chooses next
};

TEST_F(MainWindowTest, InitialWindow) {
  TForm1& f = *form_;
  ASSERT_EQ(GetDpiForWindow(f.Handle()), 96U) << "the designed sizes hold at 96 dpi";
  EXPECT_EQ(WindowText(f.Handle()), L"Tessarin");
  RECT client{};
  GetClientRect(f.Handle(), &client);
  EXPECT_EQ(client.right, 632);
  EXPECT_EQ(client.bottom, 503);

  const std::pair<std::wstring, std::wstring> texts[] = {
      {f.GroupBox1.Text(), L"Файлы списков для обработки"},
      {f.Label1.Text(), L"Список внешних ссылок на сайт:"},
      {f.Label2.Text(), L"Проверяемый список (ожидаемый список внешних ссылок):"},
      {f.Label3.Text(), L"Ссылки, обнаруженные среди внешних ссылок сайта (White List):"},
      {f.Label4.Text(), L"Ссылки, отсутствующие среди внешних ссылок сайта (Black List):"},
      {f.Button1.Text(), L"Обзор..."},
      {f.Button2.Text(), L"Обзор..."},
      {f.Button3.Text(), L"Выполнить обработку списков ссылок »"},
      {f.Button4.Text(), L"Сохранить White List"},
      {f.Button5.Text(), L"Сохранить Black List"},
      {f.Label5.Text(), MakerUrl()},
      {f.StatusBar1.PanelText(0), L""},
      {f.StatusBar1.PanelText(1), L"Ссылок (White List) 0"},
      {f.StatusBar1.PanelText(2), L"Ссылок (Black List) 0"},
      {f.Edit1.Text(), L""},
      {f.Edit2.Text(), L""},
      {f.Memo1.Text(), L""},
      {f.Memo2.Text(), L""},
  };
  for (const auto& [actual, expected] : texts) EXPECT_EQ(actual, expected);
  EXPECT_EQ(MakerUrl().rfind(L"http", 0), 0U);

  const std::pair<const TControl*, RECT> designed[] = {
      {&f.Edit1, {15, 41, 505, 21}},    {&f.Button1, {526, 39, 75, 25}},
      {&f.Edit2, {15, 89, 505, 21}},    {&f.Button2, {526, 87, 75, 25}},
      {&f.Button3, {15, 120, 234, 26}}, {&f.Button4, {320, 120, 138, 26}},
      {&f.Button5, {464, 120, 138, 26}}};
  for (const auto& [control, rect] : designed) {
    SCOPED_TRACE(control->Text());
    const TBounds bounds = control->Bounds();
    EXPECT_EQ(bounds.left, rect.left);
    EXPECT_EQ(bounds.top, rect.top);
    EXPECT_EQ(bounds.width, rect.right);
    EXPECT_EQ(bounds.height, rect.bottom);
  }
  EXPECT_EQ(f.Panel1.Bounds().height, 177);
  EXPECT_EQ(f.StatusBar1.Bounds().height, 19);
  EXPECT_EQ(f.StatusBar1.Bounds().top + 19, 503);
  EXPECT_EQ(f.StatusBar1.PanelWidth(1), 150);

  // The label and the bar sit in the status bar, the bar hidden until a run.
  EXPECT_EQ(GetParent(f.Label5.Handle()), f.StatusBar1.Handle());
  EXPECT_EQ(f.Label5.Bounds().left, 8);
  EXPECT_EQ(f.Label5.Bounds().top, 3);
  EXPECT_TRUE(f.Label5.Underlined());
  EXPECT_EQ(GetParent(f.ProgressBar1.Handle()), f.StatusBar1.Handle());
  EXPECT_EQ(f.ProgressBar1.Bounds().left, 1);
  EXPECT_EQ(f.ProgressBar1.Bounds().top, 1);
  EXPECT_FALSE(f.ProgressBar1.Visible());

  // The result boxes: editable, never wrapping, as much text as they can take.
  for (const TMemo* memo : {&f.Memo1, &f.Memo2}) {
    const LONG style = GetWindowLongW(memo->Handle(), GWL_STYLE);
    EXPECT_TRUE(style & ES_MULTILINE);
    EXPECT_TRUE((style & (WS_HSCROLL | WS_VSCROLL | ES_AUTOHSCROLL)) ==
                (WS_HSCROLL | WS_VSCROLL | ES_AUTOHSCROLL));
    EXPECT_FALSE(memo->ReadOnly());
    EXPECT_GE(static_cast<DWORD>(SendMessageW(memo->Handle(), EM_GETLIMITTEXT, 0, 0)), 0x7FFFFFFEU);
  }
  // Each image-bearing button shows its image.
  for (const TButton* button : {&f.Button3, &f.Button4, &f.Button5}) {
    EXPECT_NE(SendMessageW(button->Handle(), BM_GETIMAGE, IMAGE_ICON, 0), 0);
  }

  // Centred on the desktop at its first appearance.
  RECT outer{};
  GetWindowRect(f.Handle(), &outer);
  const int desktop_left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int width = outer.right - outer.left;
  EXPECT_EQ(outer.left, std::max(desktop_left, desktop_left +
                                                   GetSystemMetrics(SM_CXVIRTUALSCREEN) / 2 -
                                                   width / 2));
}

// Tab walks the controls in the designed order, through the multi-line boxes
// too, and comes back to the first path field.
TEST_F(MainWindowTest, TabOrderFollowsTheDesign) {
  TForm1& f = *form_;
  const HWND order[] = {f.Edit1.Handle(),   f.Edit2.Handle(),   f.Button1.Handle(),
                        f.Button2.Handle(), f.Button3.Handle(), f.Button5.Handle(),
                        f.Button4.Handle(), f.Memo1.Handle(),   f.Memo2.Handle(),
                        f.Edit1.Handle()};
  ASSERT_EQ(GetFocus(), order[0]);
  for (std::size_t i = 1; i < std::size(order); ++i) {
    SCOPED_TRACE(i);
    MSG tab{};
    tab.hwnd = GetFocus();
    tab.message = WM_KEYDOWN;
    tab.wParam = VK_TAB;
    tab.lParam = 0x000F0001;
    application::HandleMessage(tab);
    application::HandlePendingMessages();
    EXPECT_EQ(GetFocus(), order[i]);
  }
}

using window_cases::ResizeCase;

}  // namespace

// The shared cases print as their names.
namespace window_cases {
void PrintTo(const ResizeCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(const DetailsCase& c, std::ostream* out) { *out << c.name; }
}  // namespace window_cases

namespace {

class ResizeTest : public MainWindowTest, public testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeTest, FollowsTheOuterSize) {
  const ResizeCase& c = GetParam();
  TForm1& f = *form_;
  SetWindowPos(f.Handle(), nullptr, 0, 0, c.outer_width, c.outer_height,
               SWP_NOMOVE | SWP_NOZORDER);
  RECT outer{};
  GetWindowRect(f.Handle(), &outer);
  ASSERT_EQ(outer.right - outer.left, c.outer_width);
  ASSERT_EQ(outer.bottom - outer.top, c.outer_height);

  EXPECT_EQ(f.StatusBar1.PanelWidth(0), c.panel0);
  EXPECT_EQ(f.ProgressBar1.Bounds().width, c.bar);
  EXPECT_EQ(f.Panel2.Bounds().height, c.panel2);
  // Panel3 takes what is left above the status bar.
  EXPECT_EQ(f.Panel3.Bounds().top, 177 + c.panel2);
  EXPECT_EQ(f.Panel3.Bounds().top + f.Panel3.Bounds().height, f.StatusBar1.Bounds().top);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizeTest, testing::ValuesIn(window_cases::kResize), kCaseName);

TEST_F(MainWindowTest, LinkLabel) {
  TForm1& f = *form_;
  const HWND label = f.Label5.Handle();
  SendMessageW(label, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_FALSE(f.Label5.Underlined());
  SendMessageW(label, WM_MOUSELEAVE, 0, 0);
  EXPECT_TRUE(f.Label5.Underlined());

  SendMessageW(label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(label, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_EQ(opened_.size(), 1U);
  EXPECT_EQ(opened_[0].first, f.Handle());
  EXPECT_EQ(opened_[0].second, MakerUrl());
}

using window_cases::RunCase;

class RunTest : public MainWindowTest, public testing::WithParamInterface<RunCase> {};

TEST_P(RunTest, ShowsResultsCountsAndTheCompletionMessage) {
  const RunCase& c = GetParam();
  TForm1& f = *form_;
  f.Memo1.SetText(L"old");
  SetFocus(f.Button3.Handle());

  // While the run steps: the bar moves by one each step, the commands and
  // the path fields are off, the boxes read-only and the busy cursor shown.
  std::vector<int> positions;
  bool running_state = true;
  f.SetStepHook([&](std::uint64_t done) {
    positions.push_back(f.ProgressBar1.Position());
    running_state = running_state && f.ProgressBar1.Visible() &&
                    f.ProgressBar1.Maximum() == c.maximum &&
                    static_cast<std::uint64_t>(f.ProgressBar1.Position()) == done &&
                    !f.Button3.Enabled() && !f.Button4.Enabled() && !f.Edit1.Enabled() &&
                    !f.Edit2.Enabled() && f.Memo1.ReadOnly() &&
                    ShowsBusyCursor(f.Memo1.Handle()) &&
                    ShowsBusyCursor(f.Label5.Handle());
  });
  // While the message is open: bar full, cursor back, still running.
  bool bar_full = false;
  bool busy_cursor = true;
  bool commands_enabled = true;
  on_message_ = [&] {
    bar_full = f.ProgressBar1.Visible() && f.ProgressBar1.Position() == c.maximum;
    busy_cursor = ShowsBusyCursor(f.Memo1.Handle());
    commands_enabled = f.Button3.Enabled();
  };
  RunOn(c.site, c.expected);

  ASSERT_EQ(messages_.size(), 1U);
  EXPECT_EQ(messages_[0].text, kRunDone);
  EXPECT_EQ(messages_[0].caption, L"Tessarin");
  EXPECT_EQ(messages_[0].flags, 64U);
  EXPECT_EQ(messages_[0].owner, f.Handle());
  EXPECT_TRUE(bar_full);
  EXPECT_FALSE(busy_cursor);
  EXPECT_FALSE(commands_enabled);
  EXPECT_TRUE(running_state);
  EXPECT_EQ(positions.size(), static_cast<std::size_t>(c.maximum));

  EXPECT_EQ(f.Memo1.Text(), Wide(c.white));
  EXPECT_EQ(f.Memo2.Text(), Wide(c.black));
  EXPECT_EQ(f.Memo1.Lines().Count(), c.white_count);
  EXPECT_EQ(f.Memo2.Lines().Count(), c.black_count);
  EXPECT_EQ(f.StatusBar1.PanelText(1),
            L"Ссылок (White List) " + std::to_wstring(f.Memo1.Lines().Count()));
  EXPECT_EQ(f.StatusBar1.PanelText(2),
            L"Ссылок (Black List) " + std::to_wstring(f.Memo2.Lines().Count()));
  EXPECT_FALSE(f.ProgressBar1.Visible());
  for (const TButton* button : {&f.Button1, &f.Button2, &f.Button3, &f.Button4, &f.Button5}) {
    EXPECT_TRUE(button->Enabled());
  }
  for (const TEdit* field : {&f.Edit1, &f.Edit2, static_cast<TEdit*>(&f.Memo1),
                             static_cast<TEdit*>(&f.Memo2)}) {
    EXPECT_TRUE(field->Enabled());
    EXPECT_FALSE(field->ReadOnly());
  }
  EXPECT_FALSE(ShowsBusyCursor(f.Memo1.Handle()));
  // The keyboard carries on from the button that started the run.
  EXPECT_EQ(GetFocus(), f.Button3.Handle());
}

INSTANTIATE_TEST_SUITE_P(Lists, RunTest, testing::ValuesIn(window_cases::kRun), kCaseName);
INSTANTIATE_TEST_SUITE_P(
    CodePageLists, RunTest,
    testing::Values(
        // Read in the window's code page (1251), Cyrillic hosts are found.
        RunCase{"CodePage", "http://\xCF\xD0\xC8\xCC\xC5\xD0.\xF0\xF4/\r\n",
                "\xEF\xF0\xE8\xEC\xE5\xF0.\xF0\xF4\r\nq.example", 1 + 2 * 2 + 1,
                u"http://пример.рф\r\n", u"http://q.example\r\n", 1, 1}),
    kCaseName);

// Where the ANSI code page is UTF-8, the message that ends a run names a
// list that was not read as the UTF-8 it should be, below its usual text.
TEST_F(MainWindowTest, RunDoneNamesListsNotReadAsUtf8) {
  form_.reset();
  MSG quit{};
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
  form_ = std::make_unique<TForm1>(tessarin::CodePage::FromLocale("ru_RU", "UTF-8"));
  ShowWindow(form_->Handle(), SW_SHOWNORMAL);
  application::HandlePendingMessages();

  const std::wstring expected_path = (dir_ / L"expected.txt").wstring();
  for (const auto& c : window_cases::kNotUtf8) {
    SCOPED_TRACE(c.name);
    const std::wstring second_line =
        c.before_path.empty() && c.after_path.empty()
            ? L""
            : Wide(c.before_path) + expected_path + Wide(c.after_path);
    messages_.clear();
    RunOn("http://пример.рф/\r\n", c.expected);
    ASSERT_EQ(messages_.size(), 1U);
    EXPECT_EQ(messages_[0].text, second_line.empty() ? kRunDone : kRunDone + L"\n" + second_line);
    EXPECT_EQ(form_->Memo1.Text(), L"http://пример.рф\r\n");
  }
}

TEST_F(MainWindowTest, RefusesMissingOrEqualPaths) {
  TForm1& f = *form_;
  f.Memo1.SetText(L"kept");
  bool busy_cursor = true;
  on_message_ = [&] { busy_cursor = ShowsBusyCursor(f.Memo1.Handle()); };
  for (const auto& c : window_cases::kPathRefusal) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    RunWith(Wide(c.site), Wide(c.expected));
    ASSERT_EQ(messages_.size(), 1U);
    EXPECT_EQ(messages_[0].text, kNoListFiles);
    EXPECT_EQ(messages_[0].caption, L"Tessarin");
    EXPECT_EQ(messages_[0].flags, 64U);
    EXPECT_FALSE(busy_cursor);
  }
  EXPECT_EQ(f.Memo1.Text(), L"kept");
  EXPECT_EQ(f.StatusBar1.PanelText(1), L"Ссылок (White List) 0");
  EXPECT_FALSE(f.ProgressBar1.Visible());
}

// A list that cannot be read is reported with the stop icon; the results of
// the last run stay as they were, and the window is ready again.
TEST_F(MainWindowTest, FailingLoadKeepsOldResults) {
  TForm1& f = *form_;
  const fs::path site = WriteFile(L"site.txt", "http://a.example/\r\n");
  const fs::path expected = WriteFile(L"expected.txt", "a.example\r\nb.example\r\n");
  for (const bool site_fails : {true, false}) {
    SCOPED_TRACE(site_fails ? "site list missing" : "expected list missing");
    messages_.clear();
    RunWith(site.wstring(), expected.wstring());
    messages_.clear();

    const fs::path missing = dir_ / L"нет такого.txt";
    bool busy_cursor = true;
    bool commands_enabled = false;
    on_message_ = [&] {
      busy_cursor = ShowsBusyCursor(f.Memo1.Handle());
      commands_enabled = f.Button3.Enabled() && f.Edit1.Enabled();
    };
    RunWith(site_fails ? missing.wstring() : site.wstring(),
            site_fails ? expected.wstring() : missing.wstring());
    on_message_ = nullptr;

    ASSERT_EQ(messages_.size(), 1U);
    const std::wstring prefix = L"Не удаётся открыть файл \"" + missing.wstring() + L"\". ";
    EXPECT_EQ(messages_[0].text.substr(0, prefix.size()), prefix);
    EXPECT_GT(messages_[0].text.size(), prefix.size() + 1) << "the system's reason follows";
    EXPECT_EQ(messages_[0].text.back(), L'.');
    EXPECT_EQ(messages_[0].caption, L"Tessarin");
    EXPECT_EQ(messages_[0].flags, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(messages_[0].owner, f.Handle());
    EXPECT_FALSE(busy_cursor);
    EXPECT_TRUE(commands_enabled);

    EXPECT_EQ(f.Memo1.Text(), L"http://a.example\r\n");
    EXPECT_EQ(f.Memo2.Text(), L"http://b.example\r\n");
    EXPECT_EQ(f.StatusBar1.PanelText(1), L"Ссылок (White List) 1");
    EXPECT_EQ(f.StatusBar1.PanelText(2), L"Ссылок (Black List) 1");
    EXPECT_FALSE(f.ProgressBar1.Visible());
  }
}

// Running out of memory part-way through a run is reported in words and
// leaves the bar hidden, the commands back, and counts that agree with the
// emptied boxes, not the previous run's.
TEST_F(MainWindowTest, FailingRunLeavesWindowConsistent) {
  TForm1& f = *form_;
  RunOn("http://a.example/\r\n", "a.example\r\nb.example\r\n");
  ASSERT_EQ(f.StatusBar1.PanelText(1), L"Ссылок (White List) 1");
  messages_.clear();

  f.SetStepHook([](std::uint64_t done) {
    if (done == 2) throw std::bad_alloc();
  });
  bool bar_hidden_at_report = false;
  on_message_ = [&] { bar_hidden_at_report = !f.ProgressBar1.Visible(); };
  RunOn("http://a.example/\r\n", "a.example\r\nb.example\r\n");

  ASSERT_EQ(messages_.size(), 1U);
  EXPECT_EQ(messages_[0].text, L"Списки ссылок превышают объём доступной памяти.");
  EXPECT_EQ(messages_[0].flags, static_cast<UINT>(MB_OK | MB_ICONSTOP));
  EXPECT_TRUE(bar_hidden_at_report);
  EXPECT_EQ(f.Memo1.Text(), L"");
  EXPECT_EQ(f.Memo2.Text(), L"");
  EXPECT_EQ(f.StatusBar1.PanelText(1), L"Ссылок (White List) 0");
  EXPECT_EQ(f.StatusBar1.PanelText(2), L"Ссылок (Black List) 0");
  EXPECT_TRUE(f.Button3.Enabled() && f.Edit1.Enabled() && !f.Memo1.ReadOnly());
}

// Closing the window during a run leaves it open until the run has ended and
// its message is answered; then the window closes and the program ends.
TEST_F(MainWindowTest, CloseDuringRunWaitsForTheEnd) {
  TForm1& f = *form_;
  const HWND window = f.Handle();
  f.SetStepHook([window](std::uint64_t done) {
    if (done == 1) PostMessageW(window, WM_CLOSE, 0, 0);
  });
  bool open_at_message = false;
  on_message_ = [&] { open_at_message = IsWindow(window) && IsWindowVisible(window); };
  RunOn("http://a.example/\r\n", "a.example\r\nb.example\r\n");
  application::HandlePendingMessages();

  ASSERT_EQ(messages_.size(), 1U);
  EXPECT_EQ(messages_[0].text, kRunDone);
  EXPECT_TRUE(open_at_message);
  EXPECT_FALSE(IsWindow(window));
  MSG quit{};
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

// Browsing fills the path fields; the one open dialog offers the path it
// returned last, and a cancel changes nothing.
TEST_F(MainWindowTest, BrowseFillsPathFields) {
  TForm1& f = *form_;
  const std::wstring site = (dir_ / L"сайт.txt").wstring();
  answers_ = {site, std::nullopt};
  Click(f.Button1);
  Click(f.Button2);

  ASSERT_EQ(dialogs_.size(), 2U);
  EXPECT_EQ(f.Edit1.Text(), site);
  EXPECT_EQ(f.Edit2.Text(), L"");
  EXPECT_EQ(dialogs_[0].offered, L"");
  EXPECT_EQ(dialogs_[1].offered, site);
  // In the user's Documents until a path is chosen, then where it is.
  EXPECT_EQ(dialogs_[0].initial_folder, DocumentsFolder());
  EXPECT_NE(DocumentsFolder(), L"");
  EXPECT_EQ(dialogs_[1].initial_folder, L"");
  for (const ShownDialog& dialog : dialogs_) {
    EXPECT_FALSE(dialog.save);
    EXPECT_EQ(dialog.owner, f.Handle());
    EXPECT_EQ(dialog.filter, kFilter + L"|*.txt");
    // Any name is returned, an existing file or not: the run reports a missing one.
    EXPECT_EQ(dialog.flags & (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR), 0U);
  }
}

// Each save writes the whole box as it is, edits included, in the window's
// code page with CR LF and no byte-order mark; the save dialog offers the
// last path and replaces a file without asking.
TEST_F(MainWindowTest, SavesTheResultBoxes) {
  TForm1& f = *form_;
  RunOn("http://a.example/\r\n", "a.example\r\nb.example\r\n");
  // The user adds a line of their own to the White List.
  f.Memo1.SetText(L"http://a.example\r\nhttp://пример.рф\r\n");
  const fs::path white = dir_ / L"white.txt";
  const fs::path black = dir_ / L"black.txt";
  answers_ = {white.wstring(), std::nullopt, black.wstring(), white.wstring()};

  Click(f.Button4);
  EXPECT_EQ(ReadBytes(white), "http://a.example\r\nhttp://\xEF\xF0\xE8\xEC\xE5\xF0.\xF0\xF4\r\n");
  Click(f.Button5);  // cancelled
  EXPECT_FALSE(fs::exists(black));
  Click(f.Button5);
  EXPECT_EQ(ReadBytes(black), "http://b.example\r\n");
  // Saving the Black List over the White List's file replaces it.
  Click(f.Button5);
  EXPECT_EQ(ReadBytes(white), "http://b.example\r\n");

  ASSERT_EQ(dialogs_.size(), 4U);
  EXPECT_EQ(dialogs_[0].offered, L"");
  EXPECT_EQ(dialogs_[0].initial_folder, DocumentsFolder());
  EXPECT_EQ(dialogs_[1].initial_folder, L"");
  EXPECT_EQ(dialogs_[1].offered, white.wstring());
  EXPECT_EQ(dialogs_[2].offered, white.wstring()) << "a cancel keeps the last path";
  EXPECT_EQ(dialogs_[3].offered, black.wstring());
  for (const ShownDialog& dialog : dialogs_) {
    EXPECT_TRUE(dialog.save);
    EXPECT_EQ(dialog.owner, f.Handle());
    EXPECT_EQ(dialog.filter, kFilter + L"|*.txt");
    EXPECT_EQ(dialog.default_extension, L"txt");
    // The dialog itself asks before an existing file is replaced.
    EXPECT_NE(dialog.flags & OFN_OVERWRITEPROMPT, 0U);
    EXPECT_EQ(dialog.flags & (OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST), 0U);
  }
  EXPECT_TRUE(messages_.size() == 1U && messages_[0].text == kRunDone);
}

// An empty box gives an empty file; a folder that does not exist is
// reported with the stop icon, and the box keeps its text.
TEST_F(MainWindowTest, SaveEmptyBoxAndFailingSave) {
  TForm1& f = *form_;
  const fs::path empty = dir_ / L"empty.txt";
  const fs::path unwritable = dir_ / L"no folder" / L"white.txt";
  f.Memo1.SetText(L"kept\r\n");
  answers_ = {empty.wstring(), unwritable.wstring()};
  Click(f.Button5);
  EXPECT_TRUE(fs::exists(empty));
  EXPECT_EQ(ReadBytes(empty), "");

  Click(f.Button4);
  ASSERT_EQ(messages_.size(), 1U);
  EXPECT_EQ(messages_[0].text.rfind(L"Не удаётся создать файл", 0), 0U) << messages_[0].text;
  EXPECT_EQ(messages_[0].flags, static_cast<UINT>(MB_OK | MB_ICONSTOP));
  EXPECT_EQ(f.Memo1.Text(), L"kept\r\n");
  EXPECT_FALSE(fs::exists(unwritable));
}

// Each box's menu: the edit commands as Windows' own menu has them, then a
// separator and the window's two items, both on only once a run has ended
// and not during the next.
TEST_F(MainWindowTest, ContextMenuItemsFollowTheRun) {
  TForm1& f = *form_;
  // The items' enabled states, details and report, of a menu shown.
  const auto link_items = [](const ShownMenu& menu) {
    const std::size_t count = menu.items.size();
    return std::pair(count >= 2 && menu.items[count - 2].enabled, count >= 1 && menu.items.back().enabled);
  };
  for (const TMemo* memo : {&f.Memo1, &f.Memo2}) {
    menus_.clear();
    OpenMenu(*memo, 0, Opened::kByKeyboard);
    ASSERT_EQ(menus_.size(), 1U);
    const std::vector<ShownItem>& items = menus_[0].items;
    EXPECT_EQ(menus_[0].owner, memo->Handle());
    ASSERT_EQ(items.size(), 11U);
    const bool separators[] = {false, true, false, false, false, false, true, false, true, false, false};
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].separator, separators[i]) << i;
    EXPECT_EQ(items[9].text, kDetailsItem);
    EXPECT_EQ(items[10].text, kSaveReportItem);
    EXPECT_EQ(link_items(menus_[0]), std::pair(false, false));
  }

  menus_.clear();
  std::optional<std::pair<bool, bool>> during_run;
  f.SetStepHook([&](std::uint64_t done) {
    if (done != 1) return;
    OpenMenu(f.Memo2, 0, Opened::kByMouse, kSaveReportItem);
    if (!menus_.empty()) during_run = link_items(menus_.back());
  });
  RunOn("http://a.example/\r\n", "a.example\r\nb.example\r\n");
  EXPECT_EQ(during_run, std::pair(false, false));
  EXPECT_TRUE(dialogs_.empty()) << "nothing starts during a run";

  menus_.clear();
  OpenMenu(f.Memo1, 0, Opened::kByMouse);
  ASSERT_EQ(menus_.size(), 1U);
  EXPECT_EQ(link_items(menus_[0]), std::pair(true, true));
}

// The standard commands act on the box and are enabled as the box allows.
TEST_F(MainWindowTest, ContextMenuEditCommands) {
  TForm1& f = *form_;
  const auto enabled = [this](EditCommand command) { return menus_.back().items.at(command).enabled; };
  const auto name = [this](EditCommand command) { return menus_.back().items.at(command).text; };
  f.Memo1.SetText(L"one\r\ntwo");
  SendMessageW(f.Memo1.Handle(), EM_SETSEL, 0, 3);
  OpenMenu(f.Memo1, 0, Opened::kByMouse);
  EXPECT_TRUE(enabled(kCut) && enabled(kCopy) && enabled(kDelete) && enabled(kSelectAll));
  EXPECT_FALSE(enabled(kUndo));

  OpenMenu(f.Memo1, 0, Opened::kByMouse, name(kCut));
  EXPECT_EQ(f.Memo1.Text(), L"\r\ntwo");
  OpenMenu(f.Memo1, 0, Opened::kByMouse);
  EXPECT_TRUE(enabled(kUndo) && enabled(kPaste));
  EXPECT_FALSE(enabled(kCut) || enabled(kCopy) || enabled(kDelete));
  OpenMenu(f.Memo1, 1, Opened::kByMouse, name(kSelectAll));
  DWORD start = 1;
  DWORD end = 0;
  SendMessageW(f.Memo1.Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0U);
  EXPECT_EQ(end, 5U);
}

using window_cases::DetailsCase;

class DetailsTest : public MainWindowTest, public testing::WithParamInterface<DetailsCase> {};

// The details of a line the run put in a box say what its report row says.
TEST_P(DetailsTest, SayWhyTheEntryWentWhereItDid) {
  const DetailsCase& c = GetParam();
  RunOn(kHintSite, kHintExpected);
  EXPECT_EQ(Details(c.white ? form_->Memo1 : form_->Memo2, c.line,
                    c.by_keyboard ? Opened::kByKeyboard : Opened::kByMouse),
            Wide(c.message));
}

INSTANTIATE_TEST_SUITE_P(Lines, DetailsTest, testing::ValuesIn(window_cases::kDetails),
                         kCaseName);
INSTANTIATE_TEST_SUITE_P(
    LinesWithoutAHint, DetailsTest,
    testing::Values(DetailsCase{"BlackWithoutAHintByKeyboard", false, 3, true,
                                u"Ссылка http://zeta.example не найдена в списке ссылок сайта."}),
    kCaseName);

struct OfferedCase {
  const char* name;
  bool run;
  bool white;
  std::wstring typed;  // at the start of the box, before the menu opens
  int line;
  Opened how;
  bool offered;
};

void PrintTo(const OfferedCase& c, std::ostream* out) { *out << c.name; }

class DetailsOfferedTest : public MainWindowTest,
                           public testing::WithParamInterface<OfferedCase> {};

// The details are offered for the lines of a box after a run, not before
// one, nor on the empty rest of the box below the last line.
TEST_P(DetailsOfferedTest, OnlyForALineAfterARun) {
  const OfferedCase& c = GetParam();
  if (c.run) RunOn(kHintSite, kHintExpected);
  const TMemo& memo = c.white ? form_->Memo1 : form_->Memo2;
  PutCaret(memo, 0, 0);
  Type(memo, c.typed);
  EXPECT_EQ(DetailsOffered(memo, c.line, c.how), c.offered);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DetailsOfferedTest,
    testing::Values(
        OfferedCase{"BeforeARun", false, true, L"", 0, Opened::kByMouse, false},
        OfferedCase{"BeforeARunALineTyped", false, false, L"http://alpha.example", 0,
                    Opened::kByKeyboard, false},
        OfferedCase{"ALineOfTheRun", true, true, L"", 0, Opened::kByMouse, true},
        OfferedCase{"ALineOfTheRunByKeyboard", true, false, L"", 3, Opened::kByKeyboard, true},
        OfferedCase{"TheEmptyLineAfterTheLast", true, true, L"", 3, Opened::kByMouse, false},
        OfferedCase{"TheEmptyLineAfterTheLastByKeyboard", true, false, L"", 4,
                    Opened::kByKeyboard, false},
        OfferedCase{"BelowTheLastLine", true, false, L"", 9, Opened::kByMouse, false},
        // Its details say it is not the run's.
        OfferedCase{"ALineChanged", true, true, L"x", 0, Opened::kByMouse, true}),
    [](const testing::TestParamInfo<OfferedCase>& info) { return info.param.name; });

// Shift+F10 opens a box's menu as the Menu key does: at the caret, for the
// caret's line.
TEST_F(MainWindowTest, ShiftF10OpensTheMenuAtTheCaret) {
  TForm1& f = *form_;
  RunOn(kHintSite, kHintExpected);
  for (const TMemo* memo : {&f.Memo1, &f.Memo2}) {
    PutCaret(*memo, 1, 3);
    POINT caret{};
    GetCaretPos(&caret);
    ClientToScreen(memo->Handle(), &caret);
    menus_.clear();
    Press({{VK_F10, {VK_SHIFT}}});
    ASSERT_EQ(menus_.size(), 1U);
    EXPECT_EQ(menus_[0].owner, memo->Handle());
    EXPECT_EQ(menus_[0].at.x, caret.x);
    EXPECT_EQ(menus_[0].at.y, caret.y);
  }
  messages_.clear();
  PutCaret(f.Memo1, 1, 0);
  choice_ = kDetailsItem;
  Press({{VK_F10, {VK_SHIFT}}});
  ASSERT_EQ(messages_.size(), 1U);
  EXPECT_EQ(messages_[0].text, kBetaDetails);
}

struct KeysCase {
  const char* name;
  int line;  // where the caret is put first, inside the line as a click puts it
  std::vector<Keys> keys;
  std::vector<std::pair<int, std::wstring>> details;  // of lines of the White List
};

void PrintTo(const KeysCase& c, std::ostream* out) { *out << c.name; }

class DetailsAfterKeysTest : public MainWindowTest, public testing::WithParamInterface<KeysCase> {};

// Keys that only move the caret or the selection leave every line the
// run's; keys that change the text mark the lines they changed.
TEST_P(DetailsAfterKeysTest, FollowTheTextNotTheCaret) {
  const KeysCase& c = GetParam();
  TForm1& f = *form_;
  RunOn(kHintSite, kHintExpected);
  PutCaret(f.Memo1, c.line, std::min<int>(3, f.Memo1.LineText(c.line).size()));
  Press(c.keys);
  for (const auto& [line, details] : c.details) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Details(f.Memo1, line), details);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DetailsAfterKeysTest,
    testing::Values(
        KeysCase{"Down", 1, {{VK_DOWN, {}}}, {{1, kBetaDetails}, {2, kLongDetails}}},
        KeysCase{"Up", 2, {{VK_UP, {}}}, {{1, kBetaDetails}, {2, kLongDetails}}},
        KeysCase{"ShiftUp", 2, {{VK_UP, {VK_SHIFT}}}, {{1, kBetaDetails}, {2, kLongDetails}}},
        KeysCase{"CtrlHome",
                 2,
                 {{VK_HOME, {VK_CONTROL}}},
                 {{0, kAlphaDetails}, {1, kBetaDetails}, {2, kLongDetails}}},
        KeysCase{"SelectToTheEndThenRightAndEnd",
                 0,
                 {{VK_END, {VK_CONTROL, VK_SHIFT}}, {VK_RIGHT, {}}, {VK_END, {}}, {VK_PRIOR, {}}},
                 {{0, kAlphaDetails}, {1, kBetaDetails}, {2, kLongDetails}}},
        KeysCase{"CopyChangesNothing",
                 0,
                 {{'A', {VK_CONTROL}}, {'C', {VK_CONTROL}}, {VK_INSERT, {VK_CONTROL}}},
                 {{0, kAlphaDetails}, {2, kLongDetails}}},
        KeysCase{"DeleteAtTheEndChangesNothing",
                 3,
                 {{VK_DELETE, {}}},
                 {{1, kBetaDetails}, {2, kLongDetails}}},
        KeysCase{"DeleteJoinsTwoLines",
                 1,
                 {{VK_END, {}}, {VK_DELETE, {}}},
                 {{0, kAlphaDetails}, {1, kNotInRun}}},
        KeysCase{"CutAndPasteBack",
                 1,
                 {{VK_END, {VK_SHIFT}}, {'X', {VK_CONTROL}}, {'V', {VK_CONTROL}}},
                 {{0, kAlphaDetails}, {1, kNotInRun}, {2, kLongDetails}}}),
    [](const testing::TestParamInfo<KeysCase>& info) { return info.param.name; });

// A line the user has typed or changed is not the run's, even where it reads
// like one of its lines; the lines the edits moved or left alone still are.
TEST_F(MainWindowTest, DetailsOfEditedLines) {
  TForm1& f = *form_;
  RunOn(kHintSite, kHintExpected);
  const std::wstring beta = Details(f.Memo1, 1);
  ASSERT_EQ(Details(f.Memo1, 0), kAlphaDetails);

  // Changed and changed back.
  PutCaret(f.Memo1, 0, -1);
  Type(f.Memo1, L"x\b");
  ASSERT_EQ(f.Memo1.LineText(0), L"http://alpha.example");
  EXPECT_EQ(Details(f.Memo1, 0), kNotInRun);
  EXPECT_EQ(Details(f.Memo1, 1), beta);

  // A new line above: the run's line moves down with its details; a copy
  // of an entry typed or pasted into the new line is not the run's.
  RunOn(kHintSite, kHintExpected);
  PutCaret(f.Memo1, 0, 0);
  Type(f.Memo1, L"\r");
  EXPECT_EQ(Details(f.Memo1, 1), kAlphaDetails);
  PutCaret(f.Memo1, 0, 0);
  Type(f.Memo1, L"http://beta.example");
  EXPECT_EQ(Details(f.Memo1, 0), kNotInRun);
  EXPECT_EQ(Details(f.Memo1, 2), beta);
  PutCaret(f.Memo1, 1, 0);
  SendMessageW(f.Memo1.Handle(), EM_REPLACESEL, TRUE,
               reinterpret_cast<LPARAM>(L"http://alpha.example\r\n"));
  ASSERT_EQ(f.Memo1.LineText(1), L"http://alpha.example");
  ASSERT_EQ(f.Memo1.LineText(2), L"http://alpha.example");
  EXPECT_EQ(Details(f.Memo1, 1), kNotInRun);
  EXPECT_EQ(Details(f.Memo1, 2), kAlphaDetails);

  // Lines joined: the line that took the other in is changed.
  PutCaret(f.Memo1, 3, 0);
  Type(f.Memo1, L"\b");
  EXPECT_EQ(Details(f.Memo1, 2), kNotInRun);
  // Undone, the box is as before the join; the lines the undo left alone
  // keep their details.
  SendMessageW(f.Memo1.Handle(), WM_UNDO, 0, 0);
  ASSERT_EQ(f.Memo1.LineText(3), L"http://beta.example");
  EXPECT_EQ(Details(f.Memo1, 4), kLongDetails);
  EXPECT_EQ(Details(f.Memo1, 0), kNotInRun);
}

// The report of the last run is saved through its own dialog: UTF-8 with its
// byte-order mark, a header and a row per entry, each ended by CR LF; a
// failing save is reported, and a new run's report is its own.
TEST_F(MainWindowTest, SavesTheReport) {
  TForm1& f = *form_;
  RunOn(kHintSite, kHintExpected);
  const fs::path path = dir_ / L"отчёт.csv";
  answers_ = {path.wstring()};
  OpenMenu(f.Memo2, 0, Opened::kByMouse, kSaveReportItem);
  ASSERT_EQ(dialogs_.size(), 1U);
  EXPECT_TRUE(dialogs_[0].save);
  EXPECT_EQ(dialogs_[0].owner, f.Handle());
  EXPECT_EQ(dialogs_[0].filter, L"Отчёт (*.csv)|*.csv");
  EXPECT_EQ(dialogs_[0].initial_folder, DocumentsFolder());
  EXPECT_EQ(dialogs_[0].default_extension, L"csv");
  const std::string header =
      "\xEF\xBB\xBF"
      "expected_line,entry,list,site_line,site_text,site_lines,partial,hint,hint_site_line,"
      "hint_site_text\r\n";
  EXPECT_EQ(ReadBytes(path),
            header +
                "1,alpha.example,white,1,https://www.Alpha.example/page,1,no,,,\r\n"
                "2,beta.example,white,2,http://notbeta.example/,1,yes,,,\r\n"
                "3,www.epsilon.example,black,,,0,no,www,4,https://epsilon.example/\r\n"
                "4,пример.рф,black,,,0,no,idn,3,https://xn--e1afmkfd.xn--p1ai/путь\r\n"
                "5, gamma.example ,black,,,0,no,space,5,http://gamma.example/\r\n"
                "6,zeta.example,black,,,0,no,,,\r\n"
                "7,long.example,white,7,https://long.example/?q=" + std::string(1000, 'x') +
                ",1,no,,,\r\n");

  messages_.clear();
  answers_ = {(dir_ / L"no folder" / L"report.csv").wstring(), std::nullopt};
  OpenMenu(f.Memo1, 0, Opened::kByKeyboard, kSaveReportItem);
  ASSERT_EQ(messages_.size(), 1U);
  EXPECT_EQ(messages_[0].text.rfind(L"Не удаётся создать файл", 0), 0U) << messages_[0].text;
  EXPECT_EQ(messages_[0].flags, static_cast<UINT>(MB_OK | MB_ICONSTOP));
  OpenMenu(f.Memo1, 0, Opened::kByMouse, kSaveReportItem);  // cancelled
  EXPECT_EQ(dialogs_.back().offered, (dir_ / L"no folder" / L"report.csv").wstring());

  RunOn("http://a.example/\r\n", "c.example\r\n");
  answers_ = {path.wstring()};
  OpenMenu(f.Memo2, 0, Opened::kByMouse, kSaveReportItem);
  EXPECT_EQ(ReadBytes(path), header + "1,c.example,black,,,0,no,,,\r\n");
  EXPECT_EQ(Details(f.Memo2, 0), L"Ссылка http://c.example не найдена в списке ссылок сайта.");
}

// The report's fields are separated by the user's list separator, where
// that is one character fit for it, else by commas.
TEST_F(MainWindowTest, SavesTheReportWithTheUsersListSeparator) {
  TForm1& f = *form_;
  wchar_t before[8] = {};
  ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST, before, 8), 0);
  RunOn("=x.example/\r\nhttp://a.example/\r\n", "a.example\r\n-b.example\r\n");
  const fs::path path = dir_ / L"report.csv";
  const struct {
    const wchar_t* list_separator;
    std::string csv;
  } cases[] = {
      {L";",
       "expected_line;entry;list;site_line;site_text;site_lines;partial;hint;hint_site_line;"
       "hint_site_text\r\n1;a.example;white;2;http://a.example/;1;no;;;\r\n"
       "2;'-b.example;black;;;0;no;;;\r\n"},
      {L"\t",
       "expected_line\tentry\tlist\tsite_line\tsite_text\tsite_lines\tpartial\thint\t"
       "hint_site_line\thint_site_text\r\n1\ta.example\twhite\t2\thttp://a.example/\t1\tno\t\t\t\r\n"
       "2\t'-b.example\tblack\t\t\t0\tno\t\t\t\r\n"},
      {L";;",
       "expected_line,entry,list,site_line,site_text,site_lines,partial,hint,hint_site_line,"
       "hint_site_text\r\n1,a.example,white,2,http://a.example/,1,no,,,\r\n"
       "2,'-b.example,black,,,0,no,,,\r\n"},
      {L"\u00A7",
       "expected_line,entry,list,site_line,site_text,site_lines,partial,hint,hint_site_line,"
       "hint_site_text\r\n1,a.example,white,2,http://a.example/,1,no,,,\r\n"
       "2,'-b.example,black,,,0,no,,,\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST, c.list_separator));
    answers_ = {path.wstring()};
    OpenMenu(f.Memo2, 0, Opened::kByMouse, kSaveReportItem);
    EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBF" + c.csv);
  }
  SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST, before);
}

// A run that fails leaves no report, of its own or of the run before.
TEST_F(MainWindowTest, FailingRunLeavesNoReport) {
  TForm1& f = *form_;
  RunOn("http://a.example/\r\n", "a.example\r\n");
  f.SetStepHook([](std::uint64_t done) {
    if (done == 2) throw std::bad_alloc();
  });
  RunOn("http://a.example/\r\n", "a.example\r\n");
  menus_.clear();
  OpenMenu(f.Memo1, 0, Opened::kByKeyboard);
  ASSERT_EQ(menus_.size(), 1U);
  EXPECT_EQ(menus_[0].items.back().text, kSaveReportItem);
  EXPECT_FALSE(menus_[0].items.back().enabled);
}

// ---- Collecting a site's links ----

const std::wstring kCollectItem = L"Собрать ссылки с сайта...";

// A one-page site on 127.0.0.1 that the test serves itself: "/" links to
// b.example, everything else is a 404.
class SiteServer {
 public:
  SiteServer()
      : acceptor_([this] {
          for (SOCKET connection; (connection = listener_.Accept()) != INVALID_SOCKET;) {
            Serve(connection);
          }
        }) {}
  ~SiteServer() {
    listener_.Close();
    acceptor_.join();
  }
  SiteServer(const SiteServer&) = delete;
  SiteServer& operator=(const SiteServer&) = delete;

  [[nodiscard]] std::wstring Url(std::wstring_view path) const {
    return L"http://127.0.0.1:" + std::to_wstring(listener_.Port()) + std::wstring(path);
  }

 private:
  static void Serve(SOCKET connection) {
    const bool home = tessarin::testing::ReadRequestHead(connection).starts_with("GET / ");
    const std::string body =
        home ? "<!DOCTYPE html><a rel=\"UGC\" href=\"https://b.example/x\">B  here</a>" : "";
    const std::string answer = std::string("HTTP/1.1 ") + (home ? "200 OK" : "404 Not Found") +
                               "\r\nContent-Type: text/html\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    send(connection, answer.data(), static_cast<int>(answer.size()), 0);
    shutdown(connection, SD_SEND);
    closesocket(connection);
  }

  tessarin::testing::LoopbackListener listener_;
  std::thread acceptor_;
};

// A fetcher whose requests never end, as a server that never answers.
class SilentFetcher final : public tessarin::web::Fetcher {
 public:
  void Start(std::uint64_t, const std::string&) override { ++running_; }
  std::vector<tessarin::web::Fetched> Wait(std::chrono::milliseconds timeout) override {
    Sleep(static_cast<DWORD>(std::min<std::int64_t>(timeout.count(), 5)));
    return {};
  }
  [[nodiscard]] std::size_t Running() const override { return running_; }

 private:
  std::size_t running_ = 0;
};

// A fetcher that answers every request with a page of one external link.
class OneLinkFetcher final : public tessarin::web::Fetcher {
 public:
  void Start(std::uint64_t id, const std::string&) override { pending_.push_back(id); }
  std::vector<tessarin::web::Fetched> Wait(std::chrono::milliseconds) override {
    std::vector<tessarin::web::Fetched> done;
    for (const std::uint64_t id : std::exchange(pending_, {})) {
      tessarin::web::Response page;
      page.status = 200;
      page.content_type = "text/html";
      page.body = "<a href=\"https://x.example/\">x</a>";
      done.push_back({id, std::move(page)});
    }
    return done;
  }
  [[nodiscard]] std::size_t Running() const override { return pending_.size(); }

 private:
  std::vector<std::uint64_t> pending_;
};

// Calls `action` from the window's message loop, every few milliseconds
// while it returns false, and never again once it has returned true: as
// the user acts while the window is busy.
class Ticker {
 public:
  explicit Ticker(std::function<bool()> action) : id_(SetTimer(nullptr, 0, 10, &Tick)) {
    action_ = std::move(action);
  }
  ~Ticker() {
    KillTimer(nullptr, id_);
    action_ = nullptr;
  }
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    // Taken out while it runs: the messages it has handled may tick again.
    std::function<bool()> action = std::exchange(action_, nullptr);
    if (action && !action()) action_ = std::move(action);
  }

  static inline std::function<bool()> action_;
  UINT_PTR id_;
};

class CollectTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Desktop().input_box = [this](HWND owner, const wchar_t* title, const wchar_t* prompt) {
      asked_.push_back({owner, title, prompt});
      if (on_ask_) on_ask_();
      return address_;
    };
    // The question to stop is answered Yes; other messages are recorded.
    Desktop().message_box = [this](HWND owner, const wchar_t* text, const wchar_t* caption,
                                   UINT flags) {
      messages_.push_back({owner, text, caption, flags});
      if (on_message_) on_message_();
      return (flags & MB_YESNO) != 0 ? IDYES : IDOK;
    };
  }

  // Chooses the item in the site path field's context menu.
  void Collect() {
    menus_.clear();
    choice_ = kCollectItem;
    const HWND field = form_->Edit1.Handle();
    SendMessageW(field, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(field), MAKELPARAM(-1, -1));
    application::HandlePendingMessages();
  }

  struct Asked {
    HWND owner;
    std::wstring title;
    std::wstring prompt;
  };
  std::vector<Asked> asked_;
  std::optional<std::wstring> address_;
  std::function<void()> on_ask_;  // runs while the address is asked for
};

TEST_F(CollectTest, SiteFieldMenuOffersCollectingAfterTheEditCommands) {
  Collect();  // with nothing typed, so that it is cancelled at once
  ASSERT_EQ(menus_.size(), 1U);
  const std::vector<ShownItem>& items = menus_[0].items;
  ASSERT_GT(items.size(), 3U);
  EXPECT_EQ(items.back().text, kCollectItem);
  EXPECT_TRUE(items.back().enabled);
  EXPECT_TRUE(items[items.size() - 2].separator);
  EXPECT_FALSE(items[0].separator);  // the edit commands first
  ASSERT_EQ(asked_.size(), 1U);
  EXPECT_EQ(asked_[0].owner, form_->Handle());
  EXPECT_EQ(asked_[0].title, L"Сбор ссылок с сайта");
  EXPECT_EQ(asked_[0].prompt, L"Адрес сайта:");
  EXPECT_TRUE(dialogs_.empty());
  EXPECT_TRUE(messages_.empty());
}

// The address dialog itself, shown for real: a thread of the test types
// into it and presses OK, or Cancel.
TEST_F(CollectTest, AddressDialogReturnsWhatWasTyped) {
  for (const bool confirm : {true, false}) {
    SCOPED_TRACE(confirm);
    std::wstring prompt;
    std::thread user([&] {
      for (int i = 0; i < 500; ++i) {
        const HWND box = FindWindowW(L"#32770", L"Сбор ссылок с сайта");
        if (box != nullptr && IsWindowVisible(box)) {
          wchar_t label[64] = {};
          GetWindowTextW(GetWindow(GetDlgItem(box, 100), GW_HWNDPREV), label, 64);
          prompt = label;
          SetDlgItemTextW(box, 100, L" пример.испытание ");
          PostMessageW(box, WM_COMMAND, confirm ? IDOK : IDCANCEL, 0);
          return;
        }
        Sleep(20);
      }
    });
    const std::optional<std::wstring> typed =
        saved_desktop_.input_box(form_->Handle(), L"Сбор ссылок с сайта", L"Адрес сайта:");
    user.join();
    EXPECT_EQ(prompt, L"Адрес сайта:");
    EXPECT_EQ(typed, confirm ? std::optional<std::wstring>(L" пример.испытание ") : std::nullopt);
  }
}

// The reasons a crawl gives are the window's language's, the transport's
// own words at most a detail after them, with what to do.
TEST_F(CollectTest, AnUnreachableSiteIsToldInRussian) {
  std::wstring url;
  {
    tessarin::testing::LoopbackListener closed;  // a port that no longer listens
    url = L"http://127.0.0.1:" + std::to_wstring(closed.Port()) + L"/";
  }
  address_ = url;
  Collect();
  ASSERT_EQ(messages_.size(), 1U);
  const std::wstring& text = messages_[0].text;
  EXPECT_EQ(text, L"Не удалось собрать ссылки с сайта: не удаётся загрузить " + url +
                      L": не удалось загрузить robots.txt: нет соединения с сервером. Проверьте "
                      L"адрес и подключение к сети.");
  EXPECT_TRUE(dialogs_.empty());
}

TEST_F(CollectTest, CrawlsASiteIntoTheSiteField) {
  const SiteServer server;
  TForm1& f = *form_;
  address_ = L" " + server.Url(L"/") + L" ";
  const fs::path site = dir_ / L"collected.txt";
  answers_ = {site.wstring()};
  Collect();

  EXPECT_TRUE(messages_.empty());
  ASSERT_EQ(dialogs_.size(), 1U);
  EXPECT_TRUE(dialogs_[0].save);
  EXPECT_EQ(dialogs_[0].filter, L"Текстовой документ (*.txt)|*.txt");
  EXPECT_EQ(dialogs_[0].offered, L"127.0.0.1.txt");
  EXPECT_EQ(dialogs_[0].default_extension, L"txt");
  EXPECT_EQ(f.Edit1.Text(), site.wstring());
  EXPECT_EQ(ReadBytes(site), "\xEF\xBB\xBFhttps://b.example/x\r\n");
  EXPECT_FALSE(f.Running());
  EXPECT_TRUE(f.Button3.Enabled());
  EXPECT_FALSE(f.ProgressBar1.Visible());

  f.Edit2.SetText(WriteFile(L"expected.txt", "b.example\r\n").wstring());
  Click(f.Button3);
  application::HandlePendingMessages();
  EXPECT_EQ(Details(f.Memo1, 0),
            L"Ссылка http://b.example найдена в строке 1 списка ссылок сайта:\n"
            L"https://b.example/x\nСтрок с этой ссылкой: 1.\n"
            L"Страница: " + server.Url(L"/") + L"\nrel: ugc\nТекст ссылки: B here");
}

TEST_F(CollectTest, RefusesWhatIsNoAddress) {
  bool crawled = false;
  form_->SetFetcherMaker([&crawled] {
    crawled = true;
    return std::make_unique<SilentFetcher>();
  });
  const window_cases::StartAddressCase& garbage = window_cases::kStartAddress[0];
  address_ = Wide(garbage.typed);
  Collect();

  ASSERT_EQ(messages_.size(), 1U);
  EXPECT_EQ(messages_[0].text, L"«" + Wide(garbage.typed) +
                                   L"» — не адрес сайта. Укажите адрес вида http://example.com/ "
                                   L"или https://example.com/.");
  EXPECT_FALSE(crawled);
  EXPECT_TRUE(dialogs_.empty());
}

// Escape, pressed on the keyboard while the crawl runs, asks and stops it.
// The path fields are off, as the buttons are, for the whole crawl, the
// keys going to the window meanwhile, and back after it. A crawl stopped
// before it found any link says so and saves nothing.
TEST_F(CollectTest, EscapeAsksAndStopsTheCrawl) {
  TForm1& f = *form_;
  f.SetFetcherMaker([] { return std::make_unique<SilentFetcher>(); });
  address_ = L"a.example";
  const std::wstring earlier = WriteFile(L"earlier.txt", "http://a.example/\r\n").wstring();
  f.Edit1.SetText(earlier);
  answers_ = {(dir_ / L"stopped.txt").wstring()};
  const auto busy = [&f] {
    return !f.Button3.Enabled() && !f.Edit1.Enabled() && !f.Edit2.Enabled() &&
           f.ProgressBar1.Visible();
  };
  bool busy_at_start = false;
  bool busy_at_question = false;
  HWND focus_at_start = nullptr;
  on_message_ = [&] {
    if (messages_.size() == 1) busy_at_question = busy();
  };
  std::optional<DWORD> pressed_at;
  const Ticker escape([&] {
    if (!f.Running()) return pressed_at.has_value();
    if (!pressed_at) {
      busy_at_start = busy();
      focus_at_start = GetFocus();
      pressed_at = GetTickCount();
      Press({{VK_ESCAPE, {}}});
    } else if (GetTickCount() - *pressed_at > 10'000) {
      // The key went nowhere: closing stops the crawl, and the test fails.
      PostMessageW(f.Handle(), WM_CLOSE, 0, 0);
      return true;
    }
    return false;
  });
  SetFocus(f.Edit1.Handle());
  Collect();

  EXPECT_TRUE(busy_at_start);
  EXPECT_TRUE(busy_at_question);
  EXPECT_EQ(focus_at_start, f.Handle());
  ASSERT_EQ(messages_.size(), 2U);
  EXPECT_EQ(messages_[0].text, L"Остановить сбор ссылок?");
  EXPECT_EQ(messages_[0].owner, f.Handle());
  EXPECT_EQ(messages_[0].flags & MB_YESNO, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(messages_[1].text, L"Сбор ссылок остановлен: внешние ссылки не найдены.");
  EXPECT_EQ(messages_[1].flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
  EXPECT_TRUE(dialogs_.empty());
  EXPECT_FALSE(fs::exists(dir_ / L"stopped.txt"));
  EXPECT_EQ(f.Edit1.Text(), earlier);
  EXPECT_FALSE(f.Running());
  EXPECT_TRUE(f.Button3.Enabled() && f.Edit1.Enabled() && f.Edit2.Enabled());
  EXPECT_EQ(GetFocus(), f.Edit1.Handle());
}

// Each collection's save dialog offers its own site's name, in the folder
// of the last save.
TEST_F(CollectTest, SaveDialogOffersTheSitesNameInTheLastFolder) {
  TForm1& f = *form_;
  f.SetFetcherMaker([] { return std::make_unique<OneLinkFetcher>(); });
  answers_ = {(dir_ / L"first.txt").wstring(), (dir_ / L"second.txt").wstring()};
  address_ = L"a.example";
  Collect();
  address_ = L"b.example";
  Collect();

  EXPECT_TRUE(messages_.empty());
  ASSERT_EQ(dialogs_.size(), 2U);
  EXPECT_EQ(dialogs_[0].offered, L"a.example.txt");
  EXPECT_EQ(dialogs_[1].offered, (dir_ / L"b.example.txt").wstring());
  EXPECT_EQ(ReadBytes(dir_ / L"second.txt"), "\xEF\xBB\xBFhttps://x.example/\r\n");
  EXPECT_EQ(f.Edit1.Text(), (dir_ / L"second.txt").wstring());
}

TEST_F(CollectTest, ClosingAsksStopsAndCloses) {
  TForm1& f = *form_;
  const HWND window = f.Handle();
  f.SetFetcherMaker([] { return std::make_unique<SilentFetcher>(); });
  address_ = L"a.example";
  on_ask_ = [&] { PostMessageW(window, WM_CLOSE, 0, 0); };
  Collect();
  application::HandlePendingMessages();

  ASSERT_EQ(messages_.size(), 1U);
  EXPECT_EQ(messages_[0].text, L"Остановить сбор ссылок?");
  EXPECT_TRUE(dialogs_.empty());
  EXPECT_FALSE(IsWindow(window));
}

// Captions with their images, and counts up to ten million, show whole at
// the designed sizes in the font each control really has, with room to
// their edges: narrowed where the system's stand-in for Tahoma is too wide.
TEST_F(MainWindowTest, CaptionsAndCountsFit) {
  TForm1& f = *form_;
  constexpr int kImage = 16 + 3;    // and the room before the caption
  constexpr int kButtonMargin = 5;  // the frame and some air, on either side
  for (const TButton* button : {&f.Button3, &f.Button4, &f.Button5}) {
    SCOPED_TRACE(button->Text());
    EXPECT_LE(TextSize(button->Handle(), button->Text()).cx + kImage + 2 * kButtonMargin,
              button->Bounds().width);
  }
  constexpr int kPanelMargin = 4;  // the bevel and some air, on either side
  const std::pair<int, std::wstring> largest[] = {{1, L"Ссылок (White List) 10000000"},
                                                  {2, L"Ссылок (Black List) 10000000"}};
  for (const auto& [panel, text] : largest) {
    SCOPED_TRACE(panel);
    f.StatusBar1.SetPanelText(panel, text);
    RECT part{};
    SendMessageW(f.StatusBar1.Handle(), SB_GETRECT, panel, reinterpret_cast<LPARAM>(&part));
    EXPECT_LE(TextSize(f.StatusBar1.Handle(), f.StatusBar1.PanelText(panel)).cx + 2 * kPanelMargin,
              part.right - part.left);
  }
}

// Every label shows its whole text: it is as large as its text in its font,
// draws every pixel of it that the text drawn unclipped has, the last
// character and the tops of the tallest letters included, and its parent
// leaves room for all of its width.
TEST_F(MainWindowTest, LabelsShowTheirWholeText) {
  TForm1& f = *form_;
  for (const TControl* label : std::initializer_list<const TControl*>{
           &f.Label1, &f.Label2, &f.Label3, &f.Label4, &f.Label5}) {
    SCOPED_TRACE(testing::PrintToString(label->Text()));
    const SIZE text = TextSize(label->Handle(), label->Text());
    RECT client{};
    GetClientRect(label->Handle(), &client);
    EXPECT_LE(text.cx, client.right);
    EXPECT_LE(text.cy, client.bottom);
    EXPECT_EQ(Edges(Ink(ClientPicture(label->Handle()))), Edges(TextInk(label->Handle(), label->Text())));
    RECT parent{};
    GetClientRect(GetParent(label->Handle()), &parent);
    EXPECT_LE(label->Bounds().left + client.right, parent.right) << "its parent cuts it";
  }
}

// The list headings are designed to start above their 15-pixel panels, which
// clip what is above their top: the tallest glyphs still show whole, from
// the row where Tahoma's would start, and none below the panel is cut.
TEST_F(MainWindowTest, ListHeadingsShowWholeInTheirPanels) {
  TForm1& f = *form_;
  const struct {
    const TLabel& heading;
    const TPanel& panel;
    int designed_top;
    int tahoma_glyph_row;  // where Tahoma's tallest glyphs start in the panel
  } headings[] = {{f.Label3, f.Panel4, -2, 1}, {f.Label4, f.Panel5, -3, 0}};
  for (const auto& [heading, panel, designed_top, tahoma_glyph_row] : headings) {
    SCOPED_TRACE(testing::PrintToString(heading.Text()));
    const int top = heading.Bounds().top;
    const RECT ink = Ink(ClientPicture(heading.Handle()));
    ASSERT_LT(ink.top, ink.bottom);
    EXPECT_GE(top + ink.top, 0);
    EXPECT_LE(top + ink.bottom, panel.Bounds().height);
    // Lower than designed only as far as the glyphs need.
    EXPECT_GE(top, designed_top);
    if (top != designed_top) {
      EXPECT_EQ(top + ink.top, tahoma_glyph_row);
    }
  }
}

// The group box's frame leaves a gap for its caption, with air on either
// side: the line neither crosses nor touches a letter, and the caption
// shows whole.
TEST_F(MainWindowTest, GroupBoxCaptionSitsInTheGapOfItsFrame) {
  const HWND box = form_->GroupBox1.Handle();
  const std::wstring caption = form_->GroupBox1.Text();
  const Picture picture = ClientPicture(box);
  const SIZE text = TextSize(box, caption);
  // The frame's top line, found from its right end, away from the caption.
  const int right = picture.width - 10;
  int line = 0;
  while (line < picture.height && picture.Blank(right, line)) ++line;
  ASSERT_LT(line, text.cy);
  const COLORREF frame = picture.At(right, line);
  // The caption's letters: all but the frame's lines in the caption's rows.
  RECT letters = Ink(picture, {2, 0, picture.width - 2, line});
  const RECT below = Ink(picture, {2, line + 2, picture.width - 2, text.cy});
  UnionRect(&letters, &letters, &below);
  ASSERT_LT(letters.left, letters.right);
  const RECT whole = TextInk(box, caption);
  EXPECT_GE(letters.right - letters.left, whole.right - whole.left) << "a letter is cut";
  // The gap: where the top line is not drawn, around the caption.
  int gap_left = letters.left;
  while (gap_left > 0 && picture.At(gap_left - 1, line) != frame) --gap_left;
  int gap_right = letters.right;
  while (gap_right < right && picture.At(gap_right, line) != frame) ++gap_right;
  EXPECT_GT(gap_left, 0) << "the line runs left of the caption";
  EXPECT_LT(gap_right, right) << "the line runs right of the caption";
  for (const LONG x : {letters.left - 1, letters.right}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(picture.Blank(x, line)) << "the line touches the caption";
  }
  EXPECT_LE(text.cx + 2, gap_right - gap_left) << "the gap is narrower than the caption";
}

// The buttons without images, and the address dialog's prompt and buttons,
// are large enough for their captions in the fonts they have.
TEST_F(MainWindowTest, PlainCaptionsFit) {
  constexpr int kButtonMargin = 5;  // the frame and some air, on either side
  struct Caption {
    std::wstring text;
    SIZE size;  // in the control's font
    RECT client;
    int margin;  // on either side
  };
  const auto caption = [](HWND control, int margin) {
    Caption shown{WindowText(control), {}, {}, margin};
    shown.size = TextSize(control, shown.text);
    GetClientRect(control, &shown.client);
    return shown;
  };
  std::vector<Caption> captions;
  for (const TButton* button : {&form_->Button1, &form_->Button2}) {
    captions.push_back(caption(button->Handle(), kButtonMargin));
  }
  // The dialog, shown for real, measured by a thread of the test.
  std::thread user([&] {
    for (int i = 0; i < 500; ++i) {
      const HWND box = FindWindowW(L"#32770", L"Сбор ссылок с сайта");
      if (box != nullptr && IsWindowVisible(box)) {
        for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
          wchar_t class_name[16] = {};
          GetClassNameW(child, class_name, static_cast<int>(std::size(class_name)));
          if (lstrcmpiW(class_name, L"Static") == 0) captions.push_back(caption(child, 0));
          if (lstrcmpiW(class_name, L"Button") == 0) captions.push_back(caption(child, kButtonMargin));
        }
        PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      Sleep(20);
    }
  });
  (void)saved_desktop_.input_box(form_->Handle(), L"Сбор ссылок с сайта", L"Адрес сайта:");
  user.join();
  EXPECT_EQ(captions.size(), 2U + 3U);  // the dialog's prompt, OK and Cancel
  for (const Caption& shown : captions) {
    SCOPED_TRACE(testing::PrintToString(shown.text));
    EXPECT_LE(shown.size.cx + 2 * shown.margin, shown.client.right);
    EXPECT_LE(shown.size.cy, shown.client.bottom);
  }
}

// A message whose words are longer than a line shows within the screen: the
// words break into lines, between whole characters.
TEST_F(MainWindowTest, MessagesFitTheScreen) {
  TForm1& f = *form_;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  std::wstring name;
  for (int i = 0; i < 8; ++i) name += L"отчёт_по_ссылкам_";
  f.Edit1.SetText((dir_ / (name + L"сайта.txt")).wstring());
  f.Edit2.SetText(WriteFile(L"expected.txt", "a.example\r\n").wstring());
  const SIZE error = ShownMessageBoxSize([&] { Click(f.Button3); });
  EXPECT_GT(error.cx, 0);
  EXPECT_LE(error.cx, work.right - work.left);

  Desktop().message_box = [](HWND, const wchar_t*, const wchar_t*, UINT) { return IDOK; };
  RunOn(kHintSite, kHintExpected);
  const SIZE details =
      ShownMessageBoxSize([&] { OpenMenu(f.Memo1, 2, Opened::kByMouse, kDetailsItem); });
  EXPECT_GT(details.cx, 0);
  EXPECT_LE(details.cx, work.right - work.left);
  EXPECT_LE(details.cy, work.bottom - work.top);
}

TEST(WithBreaksInLongWordsTest, BreaksOnlyLongWordsAndBetweenCharacters) {
  const std::wstring short_words = L"Не удаётся открыть файл \"C:\\a.txt\": нет доступа.";
  const auto with_breaks = [](const std::wstring& text) {
    return Wide(WithBreaksInLongWords(std::u16string(text.begin(), text.end()), kMessageBoxBreaks));
  };
  EXPECT_EQ(with_breaks(short_words), short_words);
  // A letter with its mark, and a character of two units.
  const std::wstring marked = L"e\u0301\U0001F600";
  std::wstring long_word;
  for (int i = 0; i < 100; ++i) long_word += marked;
  const std::wstring shown = with_breaks(L"x " + long_word + L" y");
  std::wstring joined = shown;
  std::erase(joined, L'\n');
  EXPECT_EQ(joined, L"x " + long_word + L" y");
  EXPECT_GT(shown.size(), joined.size());
  std::size_t start = 0;
  for (std::size_t end = shown.find(L'\n'); end != std::wstring::npos;
       start = end + 1, end = shown.find(L'\n', start)) {
    SCOPED_TRACE(end);
    EXPECT_LE(end - start, 64U);
    // A line starts a character: neither a mark nor the second half of a pair.
    EXPECT_NE(shown[end + 1], L'\u0301');
    EXPECT_FALSE(IS_LOW_SURROGATE(shown[end + 1]));
  }
}

// What the lines of an edited stretch of a box are after the edit: the edit
// began at `keep_above` lines into the stretch and ended before line
// `keep_from` of it now.
TEST(OriginsAfterEditTest, KeepsOnlyLinesTheEditCannotHaveReached) {
  constexpr int kEdited = kEditedLine;
  const struct {
    const char* name;
    std::vector<int> origins;
    std::vector<std::wstring> before;
    std::vector<std::wstring> after;
    int keep_above;
    int keep_from;
    std::vector<int> expected;
  } cases[] = {
      {"typing in a line", {0, 1, 2}, {L"a", L"b", L"c"}, {L"a", L"bx", L"c"}, 1, 2,
       {0, kEdited, 2}},
      // The line where the edit began is edited, though it reads as before.
      {"a line break typed at a line's end", {0, 1, 2}, {L"a", L"b", L"c"},
       {L"a", L"b", L"", L"c"}, 1, 2, {0, kEdited, kEdited, 2}},
      {"a line replaced by one that reads like its neighbour", {0, 1}, {L"a", L"b"},
       {L"a", L"a"}, 1, 2, {0, kEdited}},
      {"two lines joined", {0, 1, 2}, {L"a", L"b", L"c"}, {L"ab", L"c"}, 0, 1, {kEdited, 2}},
      // Lines alike: the ones below the edit keep their own origins.
      {"one of three equal lines taken away", {0, 1, 2}, {L"a", L"a", L"a"}, {L"a", L"a"}, 1, 1,
       {0, 2}},
      {"an edited line stays edited", {0, kEdited, 2}, {L"a", L"x", L"c"}, {L"a", L"xy", L"c"},
       1, 2, {0, kEdited, 2}},
      // An undo or a new text: matched from both ends, nothing more.
      {"a whole new text", {0, kEdited, 2}, {L"a", L"x", L"c"}, {L"a", L"b", L"c"}, 3, 0,
       {0, kEdited, 2}},
      {"all taken away", {0, 1}, {L"a", L"b"}, {L""}, 0, 0, {kEdited}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OriginsAfterEdit(c.origins, c.before, c.after, c.keep_above, c.keep_from),
              c.expected);
  }
}

TEST(ErrorReportTextTest, AddsAFullStopAfterCharactersAboveIt) {
  for (const auto& c : window_cases::kErrorReport) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorReportText(c.message), c.report);
  }
}

// The version block that Windows shows in the file's properties.
TEST(ResourcesTest, VersionBlock) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  DWORD ignored = 0;
  std::vector<char> block(GetFileVersionInfoSizeW(path, &ignored));
  ASSERT_FALSE(block.empty());
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, static_cast<DWORD>(block.size()), block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(2, 0));
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
  EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(2, 0));

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &size));
  EXPECT_EQ(translation[0], 0x0419);
  EXPECT_EQ(translation[1], 1251);

  const std::pair<const wchar_t*, std::wstring> strings[] = {
      {L"FileDescription", L"Tessarin - проверка внешних ссылок"},
      {L"Comments", L"Tessarin - проверка внешних ссылок"},
      {L"ProductVersion", L"1.0"},
      {L"FileVersion", L"1.0.0.2"}};
  for (const auto& [name, expected] : strings) {
    wchar_t* value = nullptr;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\041904E3\\") + name;
    ASSERT_TRUE(VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &size))
        << name;
    EXPECT_EQ(std::wstring(value), expected);
  }

  // The program's icon, in the sizes the shell asks for.
  for (const int icon_size : {16, 32, 48, 256}) {
    HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, icon_size,
                             icon_size, 0);
    EXPECT_NE(icon, nullptr) << icon_size;
    if (icon != nullptr) DestroyIcon(static_cast<HICON>(icon));
  }
}

// Under the ANSI code page, as the window takes it from the system, lists
// saved as today's Notepad saves them, UTF-8 without a mark, are read as
// UTF-8, and the message that ends the run names each so read.
TEST_F(MainWindowTest, RunDoneNamesListsReadAsUtf8InsteadOfTheAnsiCodePage) {
  if (GetACP() == CP_UTF8) GTEST_SKIP() << "the ANSI code page is UTF-8";
  form_.reset();
  MSG quit{};
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
  form_ = std::make_unique<TForm1>(tessarin::CodePage::FromLocale());
  ShowWindow(form_->Handle(), SW_SHOWNORMAL);
  application::HandlePendingMessages();

  RunOn("http://пример.рф/страница\r\nhttp://b.example/\r\n", "Пример.рф\r\nновости.рф\r\n");
  const auto line = [](const fs::path& list) {
    return L"\nФайл \"" + list.wstring() + L"\" в UTF-8: прочитан как UTF-8, не как windows-" +
           std::to_wstring(GetACP()) + L".";
  };
  ASSERT_EQ(messages_.size(), 1U);
  EXPECT_EQ(messages_[0].text, kRunDone + line(dir_ / L"site.txt") + line(dir_ / L"expected.txt"));
  EXPECT_EQ(form_->Memo1.Text(), L"http://пример.рф\r\n");
  EXPECT_EQ(form_->Memo2.Text(), L"http://новости.рф\r\n");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  testing::InitGoogleTest(&argc, argv);
  application::Initialize();
  return RUN_ALL_TESTS();
}
