#include "Unit1.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <utility>

#include "Application.h"
#include "tessarin/errors.h"
#include "tessarin/pending_file.h"
#include "tessarin/process.h"
#include "tessarin/report.h"

namespace {

// The window's client area as designed.
constexpr QSize kClientSize(632, 503);
// Events are handled at least this often while a run is busy.
constexpr qint64 kEventIntervalMs = 15;
// How many steps of a run pass between two readings of the clock that
// decides whether pending events are handled.
constexpr std::uint64_t kStepsPerClockReading = 64;
// The status bar shows counts up to this one whole.
constexpr qint64 kLargestShownCount = 10'000'000;
// The list headings are placed for Tahoma at 8 points, whose tallest glyphs
// start this many pixels below a label's top: the Black List heading,
// designed 3 pixels above its panel, shows them from the panel's first row.
constexpr int kDesignedGlyphTop = 3;

// A path as typed or chosen, in the file system's own encoding.
std::filesystem::path ToPath(const QString& text) {
  return std::filesystem::path(QFile::encodeName(text).toStdString());
}

// "Tahoma" at 8 points, or the system's sans-serif at that size where the
// system has no Tahoma.
QFont DesignFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

// How far below the top of `label` its tallest glyph starts.
int GlyphTop(const QLabel* label) {
  const QFontMetrics metrics = label->fontMetrics();
  return metrics.ascent() + metrics.tightBoundingRect(label->text()).top();
}

// A list heading, placed at `at` in its panel, which clips anything above
// the panel's top. Where the system's font reaches higher than Tahoma, the
// heading moves down by the difference, so that its glyphs start where
// Tahoma's would and none is cut; otherwise it stays where it was designed.
QLabel* NewHeading(const QString& text, QWidget* panel, QPoint at) {
  QLabel* label = NewLabel(text, panel, at);
  label->move(at.x(), at.y() + std::max(0, kDesignedGlyphTop - GlyphTop(label)));
  return label;
}

// A count as the status bar shows it: `label` followed by `count`.
QString CountText(const char16_t* label, qint64 count) {
  return QString::fromUtf16(label) + QString::number(count);
}

// Narrows the font of `bar` until the largest counts show whole in the count
// panel at its designed width. That is panel 1's; panel 2, reaching to the
// right end, is wider at the designed window size.
void FitCounts(TStatusBar* bar) {
  const int width = bar->PanelWidth(1);
  const std::array largest = {CountText(ui_text::kWhiteCount, kLargestShownCount),
                              CountText(ui_text::kBlackCount, kLargestShownCount)};
  NarrowFontUntil(bar, [&] {
    return std::ranges::all_of(largest,
                               [&](const QString& text) { return bar->ShowsWhole(text, width); });
  });
}

TMemo* NewMemo(QWidget* parent) {
  auto* memo = new TMemo(parent);
  parent->layout()->addWidget(memo);
  return memo;
}

}  // namespace

QString MakerUrl() { return QStringLiteral(TESSARIN_MAKER_URL); }

// Holds the window in its running state for as long as a run lasts: the
// commands are off, the fields read-only, and the busy cursor shown. Every
// way out of the run, a failure included, restores all of it.
class TForm1::RunGuard {
 public:
  explicit RunGuard(TForm1& form) : form_(form) {
    form_.SetRunning(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~RunGuard() {
    EndBusyCursor();
    form_.SetRunning(false);
  }
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

  void EndBusyCursor() {
    if (busy_) QApplication::restoreOverrideCursor();
    busy_ = false;
  }

 private:
  TForm1& form_;
  bool busy_ = true;
};

// Shows a run's progress in the window: at the start the bar appears and the
// result boxes are emptied, each step moves the bar, and events are handled
// now and then so that the window redraws while the run is busy. Every way
// out of the run, a failure part-way included, hides the bar again and,
// once the boxes have been emptied, leaves counts that are those of the
// boxes.
class TForm1::RunProgress final : public tessarin::RunProgress {
 public:
  explicit RunProgress(TForm1& form) : form_(form) {}
  ~RunProgress() override {
    form_.ProgressBar1->hide();
    if (started_) form_.ShowCounts();
  }
  RunProgress(const RunProgress&) = delete;
  RunProgress& operator=(const RunProgress&) = delete;

  void Start(std::uint64_t steps) override {
    started_ = true;
    form_.StartProgress(steps);
    form_.Memo1->SetLines(tessarin::LinkList());
    form_.Memo2->SetLines(tessarin::LinkList());
    form_.HandlePendingEvents();
  }
  void Step() override { form_.ProgressStep(); }
  void Idle() override { form_.HandlePendingEventsNowAndThen(); }

 private:
  TForm1& form_;
  bool started_ = false;
};

TForm1::TForm1(tessarin::CodePage code_page, QWidget* parent)
    : QWidget(parent),
      code_page_(std::move(code_page)),
      evidence_(Memo3, Memo4, [](bool busy) {
        if (busy) {
          QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
          QApplication::restoreOverrideCursor();
        }
      }) {
  setWindowTitle(QString::fromUtf16(ui_text::kCaption));
  setFont(DesignFont());
  resize(kClientSize);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The window may be made as small as the user likes.
  layout->setSizeConstraint(QLayout::SetNoConstraint);

  CreatePanel1();
  CreatePanel2();
  CreatePanel3();
  CreateStatusBar();
  CreateDialogs();
  SetTabOrder();
  ConnectHandlers();
  FormCreate();
}

void TForm1::CreatePanel1() {
  Panel1 = NewPanel(this, 10);
  Panel1->setFixedHeight(177);
  layout()->addWidget(Panel1);

  GroupBox1 = new QGroupBox(QString::fromUtf16(ui_text::kFilesGroup), Panel1);
  Panel1->layout()->addWidget(GroupBox1);

  Label1 = NewLabel(QString::fromUtf16(ui_text::kSiteListLabel), GroupBox1, {15, 22});
  Edit1 = new TEdit(GroupBox1);
  Edit1->setGeometry(15, 41, 505, 21);
  Button1 = NewButton(QString::fromUtf16(ui_text::kBrowse), GroupBox1, {526, 39, 75, 25});

  Label2 = NewLabel(QString::fromUtf16(ui_text::kExpectedListLabel),
                    GroupBox1, {15, 70});
  Edit2 = new TEdit(GroupBox1);
  Edit2->setGeometry(15, 89, 505, 21);
  Button2 = NewButton(QString::fromUtf16(ui_text::kBrowse), GroupBox1, {526, 87, 75, 25});

  Button3 = NewButton(QString::fromUtf16(ui_text::kRun), GroupBox1,
                      {15, 120, 234, 26}, QStringLiteral(":/tessarin/buttons/run.png"));
  Button4 = NewButton(QString::fromUtf16(ui_text::kSaveWhite), GroupBox1, {320, 120, 138, 26},
                      QStringLiteral(":/tessarin/buttons/save-white.png"));
  Button5 = NewButton(QString::fromUtf16(ui_text::kSaveBlack), GroupBox1, {464, 120, 138, 26},
                      QStringLiteral(":/tessarin/buttons/save-black.png"));
  for (QPushButton* button : {Button3, Button4, Button5}) FitCaption(button);

  // Designed in the group box, these two move into the status bar as FormCreate runs.
  Label5 = NewLinkLabel(MakerUrl(), GroupBox1, font());
  // Designed 92 x 13; wider when the address needs it.
  Label5->setGeometry(280, 0, std::max(92, Label5->sizeHint().width()), 13);

  ProgressBar1 = new TProgressBar(GroupBox1);
  ProgressBar1->setGeometry(320, 18, 150, 17);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->SetPosition(50);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->hide();
}

void TForm1::CreatePanel2() {
  Panel2 = NewPanel(this, 8);
  Panel2->setFixedHeight(144);
  layout()->addWidget(Panel2);

  Panel4 = new QWidget(Panel2);
  Panel4->setFixedHeight(15);
  Panel2->layout()->addWidget(Panel4);
  Label3 = NewHeading(
      QString::fromUtf16(ui_text::kWhiteHeading), Panel4,
      {2, -2});
  Memo1 = NewMemo(Panel2);
}

void TForm1::CreatePanel3() {
  Panel3 = NewPanel(this, 8);
  static_cast<QVBoxLayout*>(layout())->addWidget(Panel3, /*stretch=*/1);

  Panel5 = new QWidget(Panel3);
  Panel5->setFixedHeight(15);
  Panel3->layout()->addWidget(Panel5);
  Label4 = NewHeading(
      QString::fromUtf16(ui_text::kBlackHeading), Panel5,
      {2, -3});
  Memo2 = NewMemo(Panel3);
}

void TForm1::CreateStatusBar() {
  StatusBar1 = new TStatusBar(this);
  StatusBar1->setFixedHeight(19);
  FitCounts(StatusBar1);
  ShowCounts();
  layout()->addWidget(StatusBar1);
}

void TForm1::CreateDialogs() {
  const QString filter = QString::fromUtf16(ui_text::kListFilter);
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->setNameFilter(filter);
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->setNameFilter(filter);
  SaveDialog1->setDefaultSuffix(QString::fromUtf16(ui_text::kListExtension));
  SaveDialog2 = new TSaveDialog(this);
  SaveDialog2->setNameFilter(QString::fromUtf16(ui_text::kReportFilter));
  SaveDialog2->setDefaultSuffix(QString::fromUtf16(ui_text::kReportExtension));
}

void TForm1::SetTabOrder() {
  QWidget* const order[] = {Edit1,   Edit2,   Button1, Button2, Button3,
                            Button5, Button4, Memo1,   Memo2};
  for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  Edit1->setFocus();
}

void TForm1::ConnectHandlers() {
  const auto bind = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
    connect(sender, signal, this,
            [this, handler] { TApplication::Dispatch([this, handler] { (this->*handler)(); }); });
  };
  bind(Button1, &QPushButton::clicked, &TForm1::Button1Click);
  bind(Button2, &QPushButton::clicked, &TForm1::Button2Click);
  bind(Button3, &QPushButton::clicked, &TForm1::Button3Click);
  bind(Button4, &QPushButton::clicked, &TForm1::Button4Click);
  bind(Button5, &QPushButton::clicked, &TForm1::Button5Click);
  bind(Label5, &TLabel::Click, &TForm1::Label5Click);
  bind(Label5, &TLabel::MouseMove, &TForm1::Label5MouseMove);
  bind(Label5, &TLabel::MouseLeave, &TForm1::Label5MouseLeave);
  for (TMemo* memo : {Memo1, Memo2}) {
    memo->SetMenuItems([this, memo](QMenu& menu, int line) { AddLinkItems(menu, memo, line); });
  }
}

// Adds the details of line `line` of `memo` and the saving of the report to
// its context menu. Neither starts during a run; both need one, the details
// a line of the box too (not the empty rest below the last one).
void TForm1::AddLinkItems(QMenu& menu, const TMemo* memo, int line) {
  QAction* details = menu.addAction(QString::fromUtf16(ui_text::kLinkDetailsItem));
  details->setEnabled(!running_ && evidence_.HasRun() && memo->IsListLine(line));
  connect(details, &QAction::triggered, this, [this, memo, line] {
    TApplication::Dispatch([this, memo, line] { LinkDetailsClick(memo, line); });
  });
  QAction* save = menu.addAction(QString::fromUtf16(ui_text::kSaveReportItem));
  save->setEnabled(!running_ && evidence_.HasRun());
  connect(save, &QAction::triggered, this,
          [this] { TApplication::Dispatch([this] { SaveReportClick(); }); });
}

void TForm1::MoveToDesktopCentre() {
  const QRect desktop = screen()->virtualGeometry();
  const QSize outer = frameGeometry().size();
  move(std::max(desktop.left(), desktop.left() + desktop.width() / 2 - outer.width() / 2),
       std::max(desktop.top(), desktop.top() + desktop.height() / 2 - outer.height() / 2));
}

void TForm1::FormCreate() {
  ProgressBar1->setParent(StatusBar1);
  ProgressBar1->move(1, 1);
  Label5->setParent(StatusBar1);
  Label5->move(8, 3);
  Label5->show();
  // Over the label: the bar covers it while it is shown.
  ProgressBar1->raise();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Centred at the first appearance, when the frame's size is known; the
  // user's placement is kept afterwards.
  if (!std::exchange(shown_before_, true)) MoveToDesktopCentre();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void TForm1::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // A window manager adds its frame after the window has appeared, which
  // changes the outer size without resizing the window itself.
  if (frameGeometry().size() != outer_size_) FormResize();
}

void TForm1::FormResize() {
  const QSize outer = frameGeometry().size();
  outer_size_ = outer;
  // A widget cannot be less than 0 high; the other sizes pass as they are.
  Panel2->setFixedHeight(std::max(0, outer.height() / 2 - 115));
  StatusBar1->SetPanelWidth(0, outer.width() - 320);
  ProgressBar1->resize(StatusBar1->PanelWidth(0) - 3, ProgressBar1->height());
  // Lay the panels out again now, as the new height asks.
  layout()->activate();
}

void TForm1::Label5MouseMove() {
  if (!Label5->font().underline()) return;
  QFont plain = Label5->font();
  plain.setUnderline(false);
  Label5->setFont(plain);
}

void TForm1::Label5MouseLeave() {
  QFont underlined = Label5->font();
  underlined.setUnderline(true);
  Label5->setFont(underlined);
}

void TForm1::Label5Click() { QDesktopServices::openUrl(QUrl(MakerUrl())); }

void TForm1::Button1Click() { BrowseInto(Edit1); }

void TForm1::Button2Click() { BrowseInto(Edit2); }

void TForm1::Button4Click() { SaveList(Memo1); }

void TForm1::Button5Click() { SaveList(Memo2); }

void TForm1::LinkDetailsClick(const TMemo* memo, int line) {
  ShowMessage(QString::fromStdU16String(evidence_.Explain(memo->ShownLine(line), memo == Memo1)));
}

void TForm1::SaveReportClick() {
  if (!evidence_.HasRun() || !SaveDialog2->Execute()) return;
  tessarin::ReplaceFileContent(ToPath(SaveDialog2->FileName()), evidence_.ReportCsv());
}

void TForm1::Button3Click() {
  const QString site_path = Edit1->text();
  const QString expected_path = Edit2->text();
  if (site_path.isEmpty() || expected_path.isEmpty() || site_path == expected_path) {
    ShowMessage(QString::fromUtf8(tessarin::NoListFilesMessage()));
    return;
  }
  RunGuard run(*this);

  RunInput input = ReadRunInput(ToPath(site_path), ToPath(expected_path), code_page_);
  evidence_.Clear();
  Memo3 = std::move(input.site);
  Memo4 = std::move(input.expected);

  RunProgress progress(*this);
  tessarin::ResultLists results = tessarin::ProcessLists(Memo3, Memo4, progress);
  TMemo::SetLinesOfBoth(*Memo1, std::move(results.white), *Memo2, std::move(results.black));
  ShowCounts();
  evidence_.Keep(std::move(input.site_bytes), code_page_);

  run.EndBusyCursor();
  ProgressBar1->SetPosition(ProgressBar1->maximum());
  ShowMessage(QString::fromStdU16String(
      RunDoneMessage(input, site_path.toStdU16String(), expected_path.toStdU16String())));
}

void TForm1::SetRunning(bool running) {
  // Disabling the focused button would move the focus on; give it back
  // afterwards, so that the keyboard carries on where it was.
  if (running) focus_before_run_ = focusWidget();

  running_ = running;
  for (QPushButton* button : {Button1, Button2, Button3, Button4, Button5}) {
    button->setEnabled(!running);
  }
  Edit1->setReadOnly(running);
  Edit2->setReadOnly(running);
  Memo1->setReadOnly(running);
  Memo2->setReadOnly(running);

  if (!running && focus_before_run_) focus_before_run_->setFocus();
}

// Shows the numbers of lines in the White List and the Black List boxes in
// the status bar.
void TForm1::ShowCounts() {
  StatusBar1->SetPanelText(1, CountText(ui_text::kWhiteCount, Memo1->LineCount()));
  StatusBar1->SetPanelText(2, CountText(ui_text::kBlackCount, Memo2->LineCount()));
}

void TForm1::StartProgress(std::uint64_t steps) {
  constexpr std::uint64_t kBarRange = std::numeric_limits<int>::max();
  progress_unit_ = std::max<std::uint64_t>(1, (steps + kBarRange - 1) / kBarRange);
  progress_done_ = 0;
  ProgressBar1->setRange(0, static_cast<int>(steps / progress_unit_));
  ProgressBar1->SetPosition(0);
  ProgressBar1->show();
}

void TForm1::ProgressStep() {
  ++progress_done_;
  ProgressBar1->SetPosition(static_cast<int>(progress_done_ / progress_unit_));
  if (step_hook_) step_hook_(progress_done_);
  // A step takes well under a microsecond; reading the clock after each one
  // would cost more than the step.
  if (progress_done_ % kStepsPerClockReading == 0) HandlePendingEventsNowAndThen();
}

void TForm1::HandlePendingEvents() {
  QCoreApplication::processEvents();
  since_events_.start();
}

void TForm1::HandlePendingEventsNowAndThen() {
  if (since_events_.elapsed() >= kEventIntervalMs) HandlePendingEvents();
}

void TForm1::ShowMessage(const QString& text) {
  TMessageBox box(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
  box.exec();
}

void TForm1::BrowseInto(QLineEdit* edit) {
  if (OpenDialog1->Execute()) edit->setText(OpenDialog1->FileName());
}

void TForm1::SaveList(const TMemo* memo) {
  if (SaveDialog1->Execute()) memo->Lines().SaveToFile(ToPath(SaveDialog1->FileName()), code_page_);
}
