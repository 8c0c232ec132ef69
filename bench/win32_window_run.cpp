// Times one processing run in the real native window, under Wine or on
// Windows: from the press of the processing button to the completion
// message, and finds the longest time the window went without handling its
// events and without repainting. A thread timer due every 5 ms notes each
// turn of the message loop and, every 50 ms, invalidates the whole window
// with all its controls, as uncovering it does; the paints of the upper part
// (the group box of the fields and buttons), of the White List's heading and
// of the two result boxes are noted as they begin. A window that handles its
// events repaints each of them within some 50 ms of the invalidation.
// Repainting the whole window costs some 25 ms under Wine, a good part of a
// run that repaints this often: --repaint-every 0 never invalidates, for
// the run's own time.
//
//   wine tessarin-win32-window-run.exe [--repaint-every MS] SITE EXPECTED [ENCODING]
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Application.h"
#include "Controls.h"
#include "Unit1.h"
#include "tessarin/code_page.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every stretch longer than this is listed.
constexpr long long kLongGapMs = 100;
// How often the timer turns, and how often it invalidates the window (0:
// never).
constexpr UINT kTurnMs = 5;
long long g_repaint_ms = 50;

Clock::time_point g_pressed;

long long Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The moments, in ms after the press, at which something happened, and the
// longest stretch between two of them (or between the press or the end of
// the run and the nearest).
class Moments {
 public:
  explicit Moments(const char* name) : name_(name) {}
  void Note() {
    if (ended_ < 0) at_.push_back(Since(g_pressed));
  }
  void End() { ended_ = Since(g_pressed); }

  [[nodiscard]] std::vector<std::pair<long long, long long>> Gaps() const {
    std::vector<std::pair<long long, long long>> gaps;
    long long last = 0;
    for (const long long at : at_) {
      if (at > ended_) break;
      gaps.emplace_back(last, at);
      last = at;
    }
    gaps.emplace_back(last, ended_);
    return gaps;
  }
  void Print() const {
    long long longest = 0;
    for (const auto& [from, to] : Gaps()) longest = std::max(longest, to - from);
    std::printf("longest time without %s: %lld ms (%zu in the run)\n", name_, longest, at_.size());
    for (const auto& [from, to] : Gaps()) {
      if (to - from > kLongGapMs) std::printf("  none from %lld to %lld ms\n", from, to);
    }
  }

 private:
  const char* name_;
  std::vector<long long> at_;
  long long ended_ = -1;
};

Moments g_turns("handling events");
Moments g_upper_paints("painting the upper part");
Moments g_heading_paints("painting the White List's heading");
Moments g_white_paints("painting the White List box");
Moments g_black_paints("painting the Black List box");
HWND g_form = nullptr;
long long g_invalidated = 0;

void CALLBACK Turn(HWND /*window*/, UINT /*message*/, UINT_PTR /*id*/, DWORD /*time*/) {
  g_turns.Note();
  const long long now = Since(g_pressed);
  if (g_repaint_ms > 0 && now - g_invalidated >= g_repaint_ms) {
    g_invalidated = now;
    RedrawWindow(g_form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
}

LRESULT CALLBACK NotePaint(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                           UINT_PTR /*id*/, DWORD_PTR moments) {
  if (message == WM_PAINT) reinterpret_cast<Moments*>(moments)->Note();
  return DefSubclassProc(window, message, wparam, lparam);
}

void WatchPaints(HWND window, Moments& moments) {
  SetWindowSubclass(window, NotePaint, 1, reinterpret_cast<DWORD_PTR>(&moments));
}

std::string Narrow(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(std::max(size, 1)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), size, nullptr, nullptr);
  narrow.resize(narrow.size() - 1);
  return narrow;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 2 && std::wstring(argv[1]) == L"--repaint-every") {
    g_repaint_ms = _wtoi(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: tessarin-win32-window-run [--repaint-every MS] SITE_LIST EXPECTED_LIST "
                 "[ENCODING]\n");
    return 2;
  }
  application::Initialize();
  TForm1 form(argc > 3 ? tessarin::CodePage(Narrow(argv[3])) : application::ListCodePage());
  g_form = form.Handle();
  ShowWindow(form.Handle(), SW_SHOWNORMAL);
  UpdateWindow(form.Handle());
  application::HandlePendingMessages();
  form.Edit1.SetText(argv[1]);
  form.Edit2.SetText(argv[2]);

  WatchPaints(form.GroupBox1.Handle(), g_upper_paints);
  WatchPaints(form.Label3.Handle(), g_heading_paints);
  WatchPaints(form.Memo1.Handle(), g_white_paints);
  WatchPaints(form.Memo2.Handle(), g_black_paints);

  // The completion message (or an error report) ends the run.
  long long done_ms = -1;
  Desktop().message_box = [&](HWND /*owner*/, const wchar_t* text, const wchar_t* /*caption*/,
                              UINT /*flags*/) {
    if (done_ms < 0) {
      done_ms = Since(g_pressed);
      for (Moments* moments : {&g_turns, &g_upper_paints, &g_heading_paints, &g_white_paints,
                               &g_black_paints}) {
        moments->End();
      }
    }
    std::printf("message: %s\n", Narrow(text).c_str());
    return IDOK;
  };

  const UINT_PTR timer = SetTimer(nullptr, 0, kTurnMs, Turn);
  g_pressed = Clock::now();
  SendMessageW(form.Button3.Handle(), BM_CLICK, 0, 0);
  KillTimer(nullptr, timer);

  std::printf("run to completion message: %lld ms\n", done_ms);
  for (const Moments* moments : {&g_turns, &g_upper_paints, &g_heading_paints, &g_white_paints,
                                 &g_black_paints}) {
    moments->Print();
  }
  std::printf("White List lines: %lld, Black List lines: %lld\n",
              static_cast<long long>(form.Memo1.LineCount()),
              static_cast<long long>(form.Memo2.LineCount()));
  return 0;
}
