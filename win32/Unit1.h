// The main window of Tessarin, native to Windows.
//
// TForm1 is the program's one window: two path fields with their browse
// buttons, the processing button, two save buttons, the White List and the
// Black List boxes, and a status bar with the counts, a progress bar and a
// link label. What the window does on a command sits in the handlers named
// after the control and the event that runs them (Button3Click, FormResize,
// ...). Around them: the window procedure, which hands each message to one
// On... function, the placing of the controls as designed (scaled for the
// window's DPI), the run guard that holds the window busy while a run
// lasts, the progress bar's stepping, and the two items that the result
// boxes add to their context menu (a line's evidence, the run's report; see
// Evidence.h).
//
// The handlers catch no exceptions: each runs through application::Dispatch
// (Application.h), which reports a failure and lets the program carry on.
#ifndef TESSARIN_WIN32_UNIT1_H_
#define TESSARIN_WIN32_UNIT1_H_

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "Controls.h"
#include "Evidence.h"
#include "Texts.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"

// Returns the maker's web address shown by the link label and opened on click.
[[nodiscard]] std::wstring MakerUrl();

class TForm1 {
 public:
  // Builds the window, hidden. List files without a byte-order mark are
  // read, and results are saved, in `code_page`.
  explicit TForm1(tessarin::CodePage code_page);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  [[nodiscard]] HWND Handle() const { return handle_; }
  // Returns whether a processing run is in progress.
  [[nodiscard]] bool Running() const { return running_; }

  // Test seam: `hook` is called at every step of a run with the number of
  // steps done, after the progress bar has moved; a test throws from it to
  // make a run fail part-way.
  void SetStepHook(std::function<void(std::uint64_t done)> hook) { step_hook_ = std::move(hook); }

  // The controls, named as the window's design names them.
  TPanel Panel1;
  TGroupBox GroupBox1;
  TLabel Label1;
  TEdit Edit1;
  TButton Button1;
  TLabel Label2;
  TEdit Edit2;
  TButton Button2;
  TButton Button3;
  TButton Button4;
  TButton Button5;
  TLinkLabel Label5;
  TProgressBar ProgressBar1;
  TPanel Panel2;
  TPanel Panel4;
  TLabel Label3;
  TMemo Memo1;
  TPanel Panel3;
  TPanel Panel5;
  TLabel Label4;
  TMemo Memo2;
  TStatusBar StatusBar1;
  TOpenDialog OpenDialog1{TOpenDialog::Kind::kOpen, ui_text::kListFilter,
                          ui_text::kListExtension};
  TOpenDialog SaveDialog1{TOpenDialog::Kind::kSave, ui_text::kListFilter,
                          ui_text::kListExtension};
  TOpenDialog SaveDialog2{TOpenDialog::Kind::kSave, ui_text::kReportFilter,
                          ui_text::kReportExtension};  // the report's

  // The working copies of the site list and the expected list; never shown.
  tessarin::LinkList Memo3;
  tessarin::LinkList Memo4;

  void FormCreate();
  void FormResize();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Label5Click();
  void Label5MouseMove();
  void Label5MouseLeave();
  void SaveReportClick();

 private:
  class RunGuard;
  class RunProgress;

  static void RegisterWindowClass();
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void OnCommand(HWND window, int id, HWND control, UINT code);
  LRESULT OnNotify(HWND window, int id, NMHDR* header);
  void OnSize(HWND window, UINT state, int width, int height);
  BOOL OnSetCursor(HWND window, HWND under, UINT hit_test, UINT mouse_message);
  void OnActivate(HWND window, UINT state, HWND other, BOOL minimized);
  void OnClose(HWND window);
  void OnDestroy(HWND window);
  void OnDpiChanged(int dpi, const RECT& suggested);
  void OnNextControl(bool backwards);

  void CreatePanel1();
  void CreatePanel2();
  void CreatePanel3();
  void CreateStatusBar();
  void SetTabOrder();
  void ApplyScale();
  void PlaceDesigned();
  void PlaceInStatusBar();
  void AlignPanels();
  void MoveToDesktopCentre();

  // Runs `handler` through application::Dispatch, then closes the window
  // when that was asked for while a run kept it open.
  void RunCommand(const std::function<void()>& handler);
  void RunCommand(void (TForm1::*handler)()) {
    RunCommand([this, handler] { (this->*handler)(); });
  }
  void SetRunning(bool running);
  void SetBusyCursor(bool busy);
  void ShowCounts();
  void StartProgress(std::uint64_t steps);
  void ProgressStep();
  void HandlePendingMessages();
  void HandlePendingMessagesNowAndThen();
  void ShowMessage(const std::wstring& text);

  void BrowseInto(TEdit& edit);
  void SaveList(const TMemo& memo);
  void AddLinkItems(TPopupMenu& menu, const TMemo& memo, int line);
  void LinkDetailsClick(const TMemo& memo, int line);

  HWND handle_ = nullptr;
  const tessarin::CodePage code_page_;
  TScale scale_;
  TFontHandle font_;
  TIconHandle run_image_;
  TIconHandle save_white_image_;
  TIconHandle save_black_image_;
  int panel2_height_ = 0;  // as FormResize last set it
  bool created_ = false;   // all controls made: sizing lays them out
  HWND focus_ = nullptr;   // the control that gets the focus when the window is activated

  bool running_ = false;
  bool busy_cursor_ = false;
  bool close_asked_ = false;  // a close that waits for the run to end
  HWND focus_before_run_ = nullptr;
  // Why the entries of the last run went where they did (the result boxes'
  // context menu).
  RunEvidence evidence_;

  // Progress of the current run. The bar counts in units of `progress_unit_`
  // steps, more than one only for lists too long for the bar's range.
  std::uint64_t progress_done_ = 0;
  std::uint64_t progress_unit_ = 1;
  std::chrono::steady_clock::time_point messages_handled_;
  std::function<void(std::uint64_t done)> step_hook_;
};

#endif  // TESSARIN_WIN32_UNIT1_H_
