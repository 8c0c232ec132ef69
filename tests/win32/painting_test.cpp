// Tests of the native window's painting through a run: the result boxes
// take big lists in pieces with the window's events handled between them,
// and end up holding and showing exactly what one message would have given.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Application.h"
#include "Controls.h"
#include "Unit1.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"

namespace {

namespace fs = std::filesystem;

constexpr wchar_t kHostClass[] = L"TessarinPaintingTestHost";

// A visible top-level window to hold boxes.
HWND MakeHost() {
  WNDCLASSW host_class{};
  host_class.lpfnWndProc = DefWindowProcW;
  host_class.hInstance = GetModuleHandleW(nullptr);
  host_class.lpszClassName = kHostClass;
  RegisterClassW(&host_class);
  const HWND host = CreateWindowExW(0, kHostClass, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  application::HandlePendingMessages();
  return host;
}

// What a box holds and shows.
struct BoxState {
  std::wstring text;
  tessarin::LinkList::Index line_count;
  int box_line_count;
  DWORD selection_start;
  DWORD selection_end;
  LRESULT first_shown;
  int left_shown;
  bool can_undo;
  bool modified;
  bool visible;

  bool operator==(const BoxState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const BoxState& state) {
  return out << state.text.size() << " units, " << state.line_count << " lines ("
             << state.box_line_count << " in the box), selection " << state.selection_start << ".."
             << state.selection_end << ", first shown " << state.first_shown << ", left "
             << state.left_shown << (state.can_undo ? ", can undo" : "")
             << (state.modified ? ", modified" : "") << (state.visible ? "" : ", hidden");
}

BoxState StateOf(const TMemo& memo) {
  const HWND box = memo.Handle();
  BoxState state{};
  state.text = memo.Text();
  state.line_count = memo.LineCount();
  state.box_line_count = memo.BoxLineCount();
  SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&state.selection_start),
               reinterpret_cast<LPARAM>(&state.selection_end));
  state.first_shown = SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0);
  state.left_shown = GetScrollPos(box, SB_HORZ);
  state.can_undo = SendMessageW(box, EM_CANUNDO, 0, 0) != 0;
  state.modified = SendMessageW(box, EM_GETMODIFY, 0, 0) != 0;
  state.visible = memo.Visible();
  return state;
}

// `count` lines "http://hN.example", each ended by CR LF.
std::u16string ResultLines(int count) {
  std::u16string text;
  for (int i = 0; i < count; ++i) {
    const std::string line = "http://h" + std::to_string(i) + ".example\r\n";
    text.append(line.begin(), line.end());
  }
  return text;
}

struct FillCase {
  const char* name;
  std::u16string text;
};

// Under Wine, closing a top-level window takes seconds: the cases share one.
class FillTest : public testing::TestWithParam<FillCase> {
 protected:
  static void SetUpTestSuite() { host_ = MakeHost(); }
  static void TearDownTestSuite() { DestroyWindow(host_); }
  void SetUp() override {
    filled_.Create(host_);
    filled_.SetBounds({0, 0, 200, 120});
    one_message_.Create(host_);
    one_message_.SetBounds({200, 0, 200, 120});
  }
  void TearDown() override {
    DestroyWindow(filled_.Handle());
    DestroyWindow(one_message_.Handle());
  }

  static HWND host_;
  TMemo filled_;
  TMemo one_message_;
};

HWND FillTest::host_ = nullptr;

// A long text goes in in pieces that end lines, the events handled after
// each but the last; the box then holds, counts and shows what the text set
// in one message gives, the caret and the view at the start included, even
// when it had been scrolled and edited before.
TEST_P(FillTest, PiecesGiveWhatOneMessageGives) {
  const std::u16string& text = GetParam().text;
  const std::wstring wide = Wide(text);
  SetWindowTextW(one_message_.Handle(), wide.c_str());

  filled_.SetLines(tessarin::LinkList(ResultLines(3000)));
  SetFocus(filled_.Handle());
  SendMessageW(filled_.Handle(), EM_SETSEL, 1000, 1000);
  SendMessageW(filled_.Handle(), EM_SCROLLCARET, 0, 0);
  SendMessageW(filled_.Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"typed"));

  std::vector<std::wstring> between;  // the text the box held at each call
  filled_.SetLines(tessarin::LinkList(text), [&] {
    between.push_back(filled_.Text());
    application::HandlePendingMessages();
  });

  EXPECT_EQ(StateOf(filled_), StateOf(one_message_));
  EXPECT_EQ(filled_.Lines().Text(), text);
  EXPECT_EQ(GetFocus(), filled_.Handle());
  const tessarin::LinkList::Index count = filled_.LineCount();
  for (const tessarin::LinkList::Index line : {count / 2, count - 1}) {
    if (count > 0) {
      EXPECT_TRUE(filled_.ShownLine(static_cast<int>(line)).has_value()) << line;
    }
  }
  // Each piece ends a line; the text so far is the start of the whole.
  EXPECT_EQ(between.empty(), wide.size() < 1000);
  for (std::size_t i = 0; i < between.size(); ++i) {
    EXPECT_TRUE(between[i].ends_with(L'\n')) << i;
    EXPECT_TRUE(wide.starts_with(between[i])) << i;
    if (i > 0) {
      EXPECT_GT(between[i].size(), between[i - 1].size()) << i;
    }
  }
}

std::u16string Repeated(std::u16string_view piece, int times) {
  std::u16string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FillTest,
    testing::Values(
        FillCase{"empty", u""}, FillCase{"short", u"http://a.example\r\n\r\nb"},
        FillCase{"many_lines", ResultLines(20000)},
        FillCase{"no_final_line_break", ResultLines(20000) + u"http://last.example"},
        FillCase{"empty_lines_at_the_end", ResultLines(20000) + u"\r\n\r\n"},
        FillCase{"a_line_longer_than_a_piece",
                 ResultLines(3000) + u"http://long.example/" + std::u16string(50000, u'x') +
                     u"\r\n" + ResultLines(3000)},
        FillCase{"cyrillic_and_surrogates",
                 Repeated(u"http://пример.рф/\U0001F600\r\n\r\nhttp://\U0001F600.example\r\n",
                          4000)}),
    [](const auto& info) { return std::string(info.param.name); });

// A box that the user never sees takes its text in pieces too, and stays
// hidden.
TEST(FillHiddenTest, StaysHidden) {
  const HWND host = MakeHost();
  TMemo memo;
  memo.Create(host);
  memo.SetVisible(false);
  int calls = 0;
  memo.SetLines(tessarin::LinkList(ResultLines(20000)), [&] { ++calls; });
  EXPECT_GT(calls, 1);
  EXPECT_FALSE(memo.Visible());
  EXPECT_EQ(memo.LineCount(), 20000);
  DestroyWindow(host);
}

// The result boxes of a run on big lists: the window handles a message
// posted as the White List box begins to take its text before the box has
// taken it all, and a close asked for then waits for the completion message.
TEST(RunPaintingTest, EventsAreHandledWhileTheBoxesFill) {
  TDesktop saved = Desktop();
  std::vector<std::wstring> messages;
  auto form = std::make_unique<TForm1>(tessarin::CodePage("utf-8"));
  const HWND window = form->Handle();
  bool open_at_message = false;
  Desktop().message_box = [&](HWND, const wchar_t* text, const wchar_t*, UINT) {
    messages.emplace_back(text);
    open_at_message = IsWindow(window) && IsWindowVisible(window);
    return IDOK;
  };
  ShowWindow(window, SW_SHOWNORMAL);
  application::HandlePendingMessages();

  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const fs::path dir =
      fs::path(temp) / (L"tessarin-painting-" + std::to_wstring(GetCurrentProcessId()));
  fs::create_directories(dir);
  constexpr int kPresent = 20000;
  std::string site;
  std::string expected;
  for (int i = 0; i < kPresent; ++i) {
    const std::string number = std::to_string(i);
    site.append("https://h").append(number).append(".example/page\r\n");
    expected.append("h").append(number).append(".example\r\n");
    expected.append("absent").append(number).append(".test\r\n");
  }
  std::ofstream(dir / "site.txt", std::ios::binary) << site;
  std::ofstream(dir / "expected.txt", std::ios::binary) << expected;

  // Posted at the White List box's first piece after its first one, noted
  // with the length the box has when the window handles it.
  struct Probe {
    HWND window = nullptr;
    bool posted = false;
    std::optional<LRESULT> length_when_handled;
  } probe;
  probe.window = window;
  constexpr UINT kProbe = WM_APP + 7;
  const auto watch = [](HWND box, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                        DWORD_PTR data) -> LRESULT {
    auto& probe = *reinterpret_cast<Probe*>(data);
    if (message == EM_REPLACESEL && !probe.posted) {
      probe.posted = true;
      PostMessageW(box, kProbe, 0, 0);
      PostMessageW(probe.window, WM_CLOSE, 0, 0);
    }
    if (message == kProbe) {
      probe.length_when_handled = SendMessageW(box, WM_GETTEXTLENGTH, 0, 0);
      return 0;
    }
    return DefSubclassProc(box, message, wparam, lparam);
  };
  SetWindowSubclass(form->Memo1.Handle(), watch, 1, reinterpret_cast<DWORD_PTR>(&probe));

  form->Edit1.SetText((dir / "site.txt").wstring());
  form->Edit2.SetText((dir / "expected.txt").wstring());
  SendMessageW(form->Button3.Handle(), BM_CLICK, 0, 0);

  const std::wstring white = Wide(ResultLines(kPresent));
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(messages[0], L"Обработка списков ссылок выполнена!");
  ASSERT_TRUE(probe.length_when_handled.has_value());
  EXPECT_GT(*probe.length_when_handled, 0);
  EXPECT_LT(*probe.length_when_handled, static_cast<LRESULT>(white.size()));
  EXPECT_TRUE(open_at_message);
  if (IsWindow(window)) {
    EXPECT_EQ(form->Memo1.Text(), white);
    EXPECT_EQ(form->Memo2.LineCount(), kPresent);
    EXPECT_TRUE(form->Memo1.Visible());
    EXPECT_TRUE(form->Memo2.Visible());
  }
  application::HandlePendingMessages();
  EXPECT_FALSE(IsWindow(window));

  form.reset();
  MSG quit{};
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
  Desktop() = saved;
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
