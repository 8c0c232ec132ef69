// Tests of what the controls send their parent: each container hands a
// control's commands and notifications back to the control, which answers
// its own, and passes on to the window above what the control leaves.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Application.h"
#include "Controls.h"

namespace {

constexpr wchar_t kHostClass[] = L"TessarinControlsTestHost";
// What the host answers every command and notification it is sent.
constexpr LRESULT kHostAnswer = 0x7E57;

// The commands and notifications the host was sent, with their senders.
std::vector<std::pair<UINT, HWND>> host_received;

// The main window's part: it hands its own controls' messages back to them
// as the form does, and notes and answers what reaches it.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (const auto answer = ReflectToControl(window, message, wparam, lparam)) return *answer;
  if (message == WM_COMMAND) {
    host_received.emplace_back(message, reinterpret_cast<HWND>(lparam));
    return kHostAnswer;
  }
  if (message == WM_NOTIFY) {
    host_received.emplace_back(message, reinterpret_cast<const NMHDR*>(lparam)->hwndFrom);
    return kHostAnswer;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// A top-level window holding a panel, a group box in it, and in the
// box a button with an image, one without, and a static control that no
// control class made.
class ReflectionTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW host_class{};
    host_class.lpfnWndProc = HostProc;
    host_class.hInstance = GetModuleHandleW(nullptr);
    host_class.lpszClassName = kHostClass;
    RegisterClassW(&host_class);
    host_ = CreateWindowExW(0, kHostClass, L"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    panel_.Create(host_);
    panel_.SetBounds({0, 0, 400, 300});
    box_.Create(panel_.Handle(), L"box");
    box_.SetBounds({10, 10, 380, 280});
    with_image_.Create(box_.Handle(), L"with image", [this] { ++with_image_clicks_; });
    with_image_.SetImage(LoadIconW(nullptr, IDI_APPLICATION));
    with_image_.SetBounds({10, 20, 150, 30});
    plain_.Create(box_.Handle(), L"plain", [this] { ++plain_clicks_; });
    plain_.SetBounds({170, 20, 150, 30});
    foreign_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 60, 50, 20,
                               box_.Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
    application::HandlePendingMessages();
    host_received.clear();
  }
  void TearDown() override { DestroyWindow(host_); }

  HWND host_ = nullptr;
  TPanel panel_;
  TGroupBox box_;
  TButton with_image_;
  TButton plain_;
  HWND foreign_ = nullptr;
  int with_image_clicks_ = 0;
  int plain_clicks_ = 0;
};

// A click runs its button's handler once, however deep the button sits,
// and the window above hears nothing of it.
TEST_F(ReflectionTest, ClickRunsItsButtonsHandlerOnce) {
  SendMessageW(with_image_.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(with_image_clicks_, 1);
  EXPECT_EQ(plain_clicks_, 0);
  SendMessageW(plain_.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(with_image_clicks_, 1);
  EXPECT_EQ(plain_clicks_, 1);
  EXPECT_TRUE(host_received.empty());
}

// A button with an image draws its own label; the system draws the plain
// button's, and a window that no control made is not asked: their custom
// draw goes on to the window above, which answers it.
TEST_F(ReflectionTest, CustomDrawIsAnsweredByTheButtonThatDrawsItsLabel) {
  const HDC screen = GetDC(nullptr);
  const HDC dc = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, 150, 30);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  const struct {
    const char* name;
    HWND sender;
    LRESULT answer;
    bool reaches_host;
  } cases[] = {
      {"with image", with_image_.Handle(), CDRF_SKIPDEFAULT, false},
      {"plain", plain_.Handle(), kHostAnswer, true},
      {"foreign", foreign_, kHostAnswer, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_received.clear();
    NMCUSTOMDRAW draw{};
    draw.hdr = {c.sender, 0, static_cast<UINT>(NM_CUSTOMDRAW)};
    draw.dwDrawStage = CDDS_PREPAINT;
    draw.hdc = dc;
    draw.rc = {0, 0, 150, 30};
    EXPECT_EQ(SendMessageW(box_.Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&draw)),
              c.answer);
    EXPECT_EQ(host_received.size(), c.reaches_host ? 1U : 0U);
    if (c.reaches_host && !host_received.empty()) {
      EXPECT_EQ(host_received[0], std::make_pair(static_cast<UINT>(WM_NOTIFY), c.sender));
    }
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace
