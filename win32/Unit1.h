// The main window of Tessarin, native to Windows.
//
// TForm1 is the program's one window: two path fields with their browse
// buttons, the processing button, two save buttons, the White List and the
// Black List boxes, and a status bar with the counts, a progress bar and a
// link label. The window builds its controls from the design (Design.h),
// scaled for its DPI (where they go is Unit1Layout.cpp's), and connects them: what a command does is the
// toolkit-neutral window's (window/), the run ListRun's, which this window
// serves as its RunView. The user's commands are the handlers named after
// the control and the event that runs them (Button3Click, Label5Click,
// ...), each button holding its own; besides them, the window procedure,
// which hands each message to one On... function, and the two items that
// the result boxes add to their context menu (a line's evidence, the run's
// report), and the one the site path field adds to its own (collecting a
// site's links, SiteCollection's; Escape, or closing the window, asks to
// stop it).
//
// The handlers catch no exceptions: each runs through application::Dispatch
// (Application.h), which reports a failure and lets the program carry on.
#ifndef TESSARIN_WIN32_UNIT1_H_
#define TESSARIN_WIN32_UNIT1_H_

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Controls.h"
#include "Design.h"
#include "ListRun.h"
#include "PendingClose.h"
#include "SiteCollection.h"
#include "Texts.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"

// Returns the maker's web address shown by the link label and opened on click.
[[nodiscard]] std::wstring MakerUrl();

class TForm1 : private tessarin::window::CollectView {
 public:
  // Builds the window, hidden. List files without a byte-order mark are
  // read, and results are saved, in `code_page`.
  explicit TForm1(tessarin::CodePage code_page);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  [[nodiscard]] HWND Handle() const { return handle_; }
  // Returns whether a processing run or a collection of a site's links is
  // in progress.
  [[nodiscard]] bool Running() const { return run_.Running() || collection_.Running(); }

  // Test seam: see SiteCollection::SetFetcherMaker.
  void SetFetcherMaker(tessarin::window::FetcherMaker maker) {
    collection_.SetFetcherMaker(std::move(maker));
  }

  // Test seam: see ListRun::SetStepHook.
  void SetStepHook(std::function<void(std::uint64_t done)> hook) {
    run_.SetStepHook(std::move(hook));
  }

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
  TOpenDialog OpenDialog1{TOpenDialog::Kind::kOpen, tessarin::window::texts::kListFilter,
                          tessarin::window::texts::kListExtension};
  TOpenDialog SaveDialog1{TOpenDialog::Kind::kSave, tessarin::window::texts::kListFilter,
                          tessarin::window::texts::kListExtension};
  TOpenDialog SaveDialog2{TOpenDialog::Kind::kSave, tessarin::window::texts::kReportFilter,
                          tessarin::window::texts::kReportExtension};  // the report's
  TOpenDialog SaveDialog3{TOpenDialog::Kind::kSave, tessarin::window::texts::kSiteListFilter,
                          tessarin::window::texts::kListExtension};  // the collected site list's

 private:
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Label5Click();
  void Label5MouseMove();
  void Label5MouseLeave();
  void SaveReportClick();
  void CollectSiteClick();
  void EscapePress();

  static void RegisterWindowClass();
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void OnCommand(HWND window, int id, HWND control, UINT code);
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
  void FormCreate();

  // Where the controls go (Unit1Layout.cpp).
  void SetTabOrder();
  void ApplyScale();
  void PlaceDesigned();
  void PlaceInStatusBar();
  void AlignPanels();
  void MoveToDesktopCentre();
  // Returns `designed`, pixels at 96 dpi, at the window's DPI.
  [[nodiscard]] TBounds Scaled(const tessarin::window::design::Bounds& designed) const;
  void FormResize();

  // Runs `handler` through application::Dispatch, then closes the window
  // when that was asked for while a run kept it open.
  void RunCommand(const std::function<void()>& handler);
  void RunCommand(void (TForm1::*handler)()) {
    RunCommand([this, handler] { (this->*handler)(); });
  }
  // RunView
  void SetRunning(bool running) override;
  void SetBusyCursor(bool busy) override;
  void HandlePendingEvents() override;
  void ShowMessage(std::u16string_view text) override;
  void ShowProgress(int maximum) override;
  void SetProgressPosition(int position) override;
  void HideProgress() override;
  void SetResults(tessarin::LinkList white, tessarin::LinkList black,
                  const std::function<void()>& handle_events) override;
  [[nodiscard]] tessarin::LinkList::Index ResultCount(bool white) const override;
  void ShowCountTexts(std::u16string_view white, std::u16string_view black) override;
  [[nodiscard]] std::filesystem::path FilePath(std::u16string_view typed) const override;

  void BrowseInto(TEdit& edit);
  void SaveList(const TMemo& memo);
  void AddLinkItems(TPopupMenu& menu, const TMemo& memo, int line);
  void LinkDetailsClick(const TMemo& memo, int line);
  void AddSiteItems(TPopupMenu& menu);

  // CollectView
  std::optional<std::u16string> AskSiteAddress() override;
  bool AskYesNo(std::u16string_view question) override;
  std::optional<std::u16string> AskSitePath(std::u16string_view name) override;
  void SetSitePath(std::u16string_view path) override;

  // The window's style: a frame that sizes, its children clipped.
  static constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

  HWND handle_ = nullptr;
  TScale scale_;
  TFontHandle font_;
  TIconHandle run_image_;
  TIconHandle save_white_image_;
  TIconHandle save_black_image_;
  int panel2_height_ = 0;  // as FormResize last set it
  bool created_ = false;   // all controls made: sizing lays them out
  HWND focus_ = nullptr;   // the control that gets the focus when the window is activated

  bool busy_cursor_ = false;
  HWND focus_before_run_ = nullptr;
  tessarin::window::ListRun run_;
  tessarin::window::SiteCollection collection_;
  tessarin::window::PendingClose closing_{run_, collection_};
};

#endif  // TESSARIN_WIN32_UNIT1_H_
