// Tests of the native main window under Wine: the real TForm1, driven through
// its controls' messages (BM_CLICK, WM_SETTEXT, Tab keys), its message boxes,
// file dialogs and shell calls answered through the TDesktop seam, so that
// no modal window ever opens.
#include <windows.h>
#include <commctrl.h>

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
#include <vector>

#include "Application.h"
#include "Controls.h"
#include "Texts.h"
#include "Unit1.h"
#include "tessarin/code_page.h"

namespace {

namespace fs = std::filesystem;

const std::wstring kRunDone = L"Обработка списков ссылок выполнена!";
const std::wstring kNoListFiles = L"Не выбраны файлы списков ссылок или неверно указаны пути!";
const std::wstring kFilter = L"Текстовой файл со списком ссылок (*.txt)";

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
                        dialog.lpstrDefExt != nullptr ? dialog.lpstrDefExt : L"", dialog.Flags});
    if (answers_.empty() || !answers_.front()) {
      if (!answers_.empty()) answers_.erase(answers_.begin());
      return FALSE;
    }
    const std::wstring chosen = *answers_.front();
    answers_.erase(answers_.begin());
    wcsncpy_s(dialog.lpstrFile, dialog.nMaxFile, chosen.c_str(), _TRUNCATE);
    return TRUE;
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

struct ResizeCase {
  SIZE outer;
  int panel0;
  int bar;
  int panel2;
};

void PrintTo(const ResizeCase& c, std::ostream* out) { *out << c.outer.cx << " x " << c.outer.cy; }

class ResizeTest : public MainWindowTest, public testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeTest, FollowsTheOuterSize) {
  const ResizeCase& c = GetParam();
  TForm1& f = *form_;
  SetWindowPos(f.Handle(), nullptr, 0, 0, c.outer.cx, c.outer.cy, SWP_NOMOVE | SWP_NOZORDER);
  RECT outer{};
  GetWindowRect(f.Handle(), &outer);
  ASSERT_EQ(outer.right - outer.left, c.outer.cx);
  ASSERT_EQ(outer.bottom - outer.top, c.outer.cy);

  EXPECT_EQ(f.StatusBar1.PanelWidth(0), c.panel0);
  EXPECT_EQ(f.ProgressBar1.Bounds().width, c.bar);
  EXPECT_EQ(f.Panel2.Bounds().height, c.panel2);
  // Panel3 takes what is left above the status bar.
  EXPECT_EQ(f.Panel3.Bounds().top, 177 + c.panel2);
  EXPECT_EQ(f.Panel3.Bounds().top + f.Panel3.Bounds().height, f.StatusBar1.Bounds().top);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizeTest,
                         testing::Values(ResizeCase{{640, 600}, 320, 317, 185},
                                         ResizeCase{{901, 701}, 581, 578, 235},
                                         // Too narrow: a negative panel, a bar of nothing.
                                         ResizeCase{{300, 400}, -20, 0, 85}));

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

struct RunCase {
  const char* name;
  std::string site;
  std::string expected;
  int maximum;
  std::wstring white;
  std::wstring black;
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class RunTest : public MainWindowTest, public testing::WithParamInterface<RunCase> {};

TEST_P(RunTest, ShowsResultsCountsAndTheCompletionMessage) {
  const RunCase& c = GetParam();
  TForm1& f = *form_;
  f.Memo1.SetText(L"old");
  SetFocus(f.Button3.Handle());

  // While the run steps: the bar moves by one each step, the commands are
  // off, the fields read-only and the busy cursor shown.
  std::vector<int> positions;
  bool running_state = true;
  f.SetStepHook([&](std::uint64_t done) {
    positions.push_back(f.ProgressBar1.Position());
    running_state = running_state && f.ProgressBar1.Visible() &&
                    f.ProgressBar1.Maximum() == c.maximum &&
                    static_cast<std::uint64_t>(f.ProgressBar1.Position()) == done &&
                    !f.Button3.Enabled() && !f.Button4.Enabled() && f.Edit1.ReadOnly() &&
                    f.Memo1.ReadOnly() && ShowsBusyCursor(f.Memo1.Handle()) &&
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

  EXPECT_EQ(f.Memo1.Text(), c.white);
  EXPECT_EQ(f.Memo2.Text(), c.black);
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
    EXPECT_FALSE(field->ReadOnly());
  }
  EXPECT_FALSE(ShowsBusyCursor(f.Memo1.Handle()));
  // The keyboard carries on from the button that started the run.
  EXPECT_EQ(GetFocus(), f.Button3.Handle());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, RunTest,
    testing::Values(
        // The blank expected line gives no result but counts for progress.
        RunCase{"WorkedExample", "http://shop.a.example/x\r\nhttps://b.example/\r\n",
                "A.example\r\n\r\nb.example\r\nc.test\r\n", 2 + 2 * 4 + 1,
                L"http://a.example\r\nhttp://b.example\r\n", L"http://c.test\r\n"},
        RunCase{"TwoEmptyFiles", "", "", 1, L"", L""},
        // Read in the window's code page (1251), Cyrillic hosts are found.
        RunCase{"CodePage", "http://\xCF\xD0\xC8\xCC\xC5\xD0.\xF0\xF4/\r\n",
                "\xEF\xF0\xE8\xEC\xE5\xF0.\xF0\xF4\r\nq.example", 1 + 2 * 2 + 1,
                L"http://пример.рф\r\n", L"http://q.example\r\n"}),
    [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

TEST_F(MainWindowTest, RefusesMissingOrEqualPaths) {
  TForm1& f = *form_;
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"", L""}, {L"", L"b.txt"}, {L"a.txt", L""}, {L"a.txt", L"a.txt"}};
  f.Memo1.SetText(L"kept");
  bool busy_cursor = true;
  on_message_ = [&] { busy_cursor = ShowsBusyCursor(f.Memo1.Handle()); };
  for (const auto& [site, expected] : cases) {
    SCOPED_TRACE(site + L" / " + expected);
    messages_.clear();
    RunWith(site, expected);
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
      commands_enabled = f.Button3.Enabled() && !f.Edit1.ReadOnly();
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
  EXPECT_TRUE(f.Button3.Enabled() && !f.Edit1.ReadOnly() && !f.Memo1.ReadOnly());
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
  EXPECT_EQ(dialogs_[1].offered, white.wstring());
  EXPECT_EQ(dialogs_[2].offered, white.wstring()) << "a cancel keeps the last path";
  EXPECT_EQ(dialogs_[3].offered, black.wstring());
  for (const ShownDialog& dialog : dialogs_) {
    EXPECT_TRUE(dialog.save);
    EXPECT_EQ(dialog.owner, f.Handle());
    EXPECT_EQ(dialog.filter, kFilter + L"|*.txt");
    EXPECT_EQ(dialog.default_extension, L"txt");
    EXPECT_EQ(dialog.flags & (OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST), 0U);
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

TEST(ErrorReportTextTest, AddsAFullStopAfterCharactersAboveIt) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"", L""},
      {L"Нет файла", L"Нет файла."},
      {L"done.", L"done."},
      {L"Done!", L"Done!"},  // '!' lies below '.'
      {L"(a)", L"(a)"},
      {L"a/", L"a/."},  // '/' lies above '.'
  };
  for (const auto& [message, text] : cases) EXPECT_EQ(ErrorReportText(message), text);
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  testing::InitGoogleTest(&argc, argv);
  application::Initialize();
  return RUN_ALL_TESTS();
}
