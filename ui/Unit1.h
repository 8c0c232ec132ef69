// The main window of Tessarin.
//
// TForm1 is the program's one window: two path fields with their browse
// buttons, the processing button, two save buttons, the White List and the
// Black List boxes, and a status bar with the counts, a progress bar and a
// link label. What the window does on a command sits in the handlers named
// after the control and the event that runs them (Button3Click, FormResize,
// ...). Around them: the helpers that lay the controls out as designed, the
// run guard that holds the window busy while a run lasts, the progress bar's
// stepping, the two items that the result boxes add to their context menu
// (a line's evidence, the run's report; see Evidence.h), and the resize,
// show and move event overrides that call FormResize or centre the window at
// its first appearance.
//
// The handlers catch no exceptions: each runs through TApplication::Dispatch
// (Application.h), which reports a failure and lets the program carry on.
#ifndef TESSARIN_UI_UNIT1_H_
#define TESSARIN_UI_UNIT1_H_

#include <QElapsedTimer>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <utility>

#include "Controls.h"
#include "Evidence.h"
#include "Texts.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"

class QGroupBox;
class QMenu;
class QPushButton;

// The maker's web address shown by the link label and opened on click.
QString MakerUrl();

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  // Builds the window. List files without a byte-order mark are read, and
  // results are saved, in `code_page`.
  explicit TForm1(tessarin::CodePage code_page, QWidget* parent = nullptr);

  // Returns whether a processing run is in progress.
  [[nodiscard]] bool Running() const { return running_; }

  // Test seam: `hook` is called at every step of a run with the number of
  // steps done, after the progress bar has moved; a test throws from it to
  // make a run fail part-way.
  void SetStepHook(std::function<void(std::uint64_t done)> hook) { step_hook_ = std::move(hook); }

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

  // The working copies of the site list and the expected list; never shown.
  tessarin::LinkList Memo3;
  tessarin::LinkList Memo4;

 public slots:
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

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  class RunGuard;
  class RunProgress;

  void CreatePanel1();
  void CreatePanel2();
  void CreatePanel3();
  void CreateStatusBar();
  void CreateDialogs();
  void SetTabOrder();
  void ConnectHandlers();
  void MoveToDesktopCentre();

  void SetRunning(bool running);
  void ShowCounts();
  void StartProgress(std::uint64_t steps);
  void ProgressStep();
  void HandlePendingEvents();
  void HandlePendingEventsNowAndThen();
  void ShowMessage(const QString& text);

  void BrowseInto(QLineEdit* edit);
  void SaveList(const TMemo* memo);
  void AddLinkItems(QMenu& menu, const TMemo* memo, int line);
  void LinkDetailsClick(const TMemo* memo, int line);

  const tessarin::CodePage code_page_;
  bool running_ = false;
  bool shown_before_ = false;
  QSize outer_size_;  // the outer size FormResize last worked from
  QPointer<QWidget> focus_before_run_;
  // Why the entries of the last run went where they did (the result boxes'
  // context menu).
  RunEvidence evidence_;

  // Progress of the current run. The bar counts in units of `progress_unit_`
  // steps, more than one only for lists too long for the bar's range.
  std::uint64_t progress_done_ = 0;
  std::uint64_t progress_unit_ = 1;
  QElapsedTimer since_events_;
  std::function<void(std::uint64_t done)> step_hook_;
};

#endif  // TESSARIN_UI_UNIT1_H_
