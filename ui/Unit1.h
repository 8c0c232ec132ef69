// The main window of Tessarin.
//
// TForm1 is the program's one window: two path fields with their browse
// buttons, the processing button, two save buttons, the White List and the
// Black List boxes, and a status bar with the counts, a progress bar and a
// link label. The window builds its controls from the design (Design.h),
// where they go being Unit1Layout.cpp's, and connects them: what a command
// does is the toolkit-neutral window's (window/), the run ListRun's, which
// this window serves as its RunView. The user's commands are the private slots named after the control and the
// event that runs them (Button3Click, Label5Click, ...); besides them, the
// two items that the result boxes add to their context menu (a line's
// evidence, the run's report), the item that the site path field adds to
// its own (collecting a site's links, SiteCollection's), and the resize and
// show event overrides and the filter of the window's own geometry events,
// which call FormResize or centre the window at its first appearance.
//
// The resize rule and the first place work from the outer rectangle, the
// frame that the window system draws included, which is followed as it
// arrives or changes: a window manager draws it after the window has
// appeared. Where nothing draws a frame, the outer rectangle is the inner
// one.
//
// The handlers catch no exceptions: each runs through TApplication::Dispatch
// (Application.h), which reports a failure and lets the program carry on.
#ifndef TESSARIN_UI_UNIT1_H_
#define TESSARIN_UI_UNIT1_H_

#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <utility>

#include "Edit.h"
#include "FileDialogs.h"
#include "Labels.h"
#include "Memo.h"
#include "StatusBar.h"
#include "ListRun.h"
#include "PendingClose.h"
#include "SiteCollection.h"
#include "Texts.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"

class QGroupBox;
class QMenu;
class QPushButton;
class QShortcut;

// The maker's web address shown by the link label and opened on click.
QString MakerUrl();

class TForm1 : public QWidget, private tessarin::window::CollectView {
  Q_OBJECT
 public:
  // Builds the window. List files without a byte-order mark are read, and
  // results are saved, in `code_page`.
  explicit TForm1(tessarin::CodePage code_page, QWidget* parent = nullptr);

  // Returns whether a processing run or a collection of a site's links is
  // in progress.
  [[nodiscard]] bool Running() const { return run_.Running() || collection_.Running(); }
  // Returns the close asked for while a run or a collection is in progress,
  // carried out once it has ended (TApplication::Run).
  [[nodiscard]] tessarin::window::PendingClose& Closing() { return closing_; }

  // Test seam: see SiteCollection::SetFetcherMaker.
  void SetFetcherMaker(tessarin::window::FetcherMaker maker) {
    collection_.SetFetcherMaker(std::move(maker));
  }

  // Test seam: see ListRun::SetStepHook.
  void SetStepHook(std::function<void(std::uint64_t done)> hook) {
    run_.SetStepHook(std::move(hook));
  }

  // The controls, named as the window's design names them.
  QWidget* Panel1;
  QGroupBox* GroupBox1;
  QLabel* Label1;
  TEdit* Edit1;
  QPushButton* Button1;
  QLabel* Label2;
  TEdit* Edit2;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;
  QPushButton* Button5;
  TLabel* Label5;
  TProgressBar* ProgressBar1;
  QWidget* Panel2;
  QWidget* Panel4;
  QLabel* Label3;
  TMemo* Memo1;
  QWidget* Panel3;
  QWidget* Panel5;
  QLabel* Label4;
  TMemo* Memo2;
  TStatusBar* StatusBar1;
  TOpenDialog* OpenDialog1;
  TSaveDialog* SaveDialog1;
  TSaveDialog* SaveDialog2;  // the report's
  TSaveDialog* SaveDialog3;  // the collected site list's

 private slots:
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

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreatePanel1();
  void CreatePanel2();
  void CreatePanel3();
  void CreateStatusBar();
  void CreateDialogs();
  void SetTabOrder();
  void ConnectHandlers();
  void FormCreate();
  void FormResize();
  void MoveToDesktopCentre();
  // Returns the frame's widths around the inner area, as the window system
  // tells them now; none before the window exists or where nothing frames it.
  [[nodiscard]] QMargins FrameMargins() const;
  void FollowFrame();

  void BrowseInto(QLineEdit* edit);
  void SaveList(const TMemo* memo);
  void AddLinkItems(QMenu& menu, const TMemo* memo, int line);
  void LinkDetailsClick(const TMemo* memo, int line);
  void AddSiteItems(QMenu& menu);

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

  // CollectView
  std::optional<std::u16string> AskSiteAddress() override;
  bool AskYesNo(std::u16string_view question) override;
  std::optional<std::u16string> AskSitePath(std::u16string_view name) override;
  void SetSitePath(std::u16string_view path) override;

  bool shown_before_ = false;
  QMargins frame_;      // the frame last followed
  QPoint centred_at_;  // the inner area's place when last centred
  QPointer<QWidget> focus_before_run_;
  QShortcut* escape_;  // stops a collection, while one is in progress
  tessarin::window::ListRun run_;
  tessarin::window::SiteCollection collection_;
  tessarin::window::PendingClose closing_{run_, collection_};
};

#endif  // TESSARIN_UI_UNIT1_H_
