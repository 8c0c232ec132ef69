#include "Unit1.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGroupBox>
#include <QInputDialog>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <utility>

#include "Application.h"
#include "Controls.h"
#include "Design.h"
#include "MessageBox.h"
#include "QtText.h"

namespace design = tessarin::window::design;
namespace texts = tessarin::window::texts;
using tessarin::window::CountText;
using tessarin::window::kLargestShownCount;

namespace {

// "Tahoma" at 8 points, or the system's sans-serif at that size where the
// system has no Tahoma.
QFont DesignFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

}  // namespace

QString MakerUrl() { return QStringLiteral(TESSARIN_MAKER_URL); }

TForm1::TForm1(tessarin::CodePage code_page, QWidget* parent)
    : QWidget(parent), run_(*this, std::move(code_page)), collection_(*this, run_) {
  setWindowTitle(QString::fromUtf16(texts::kCaption));
  setFont(DesignFont());
  resize(design::kClientSize.width, design::kClientSize.height);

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
  Panel1 = NewPanel(this, design::kPanel1Border);
  Panel1->setFixedHeight(design::kPanel1Height);
  layout()->addWidget(Panel1);

  GroupBox1 = new QGroupBox(QString::fromUtf16(texts::kFilesGroup), Panel1);
  Panel1->layout()->addWidget(GroupBox1);

  const QString browse = QString::fromUtf16(texts::kBrowse);
  Label1 = NewLabel(QString::fromUtf16(texts::kSiteListLabel), GroupBox1, At(design::kLabel1));
  Edit1 = new TEdit(GroupBox1);
  Edit1->setGeometry(At(design::kEdit1));
  Button1 = NewButton(browse, GroupBox1, At(design::kButton1));

  Label2 = NewLabel(QString::fromUtf16(texts::kExpectedListLabel), GroupBox1, At(design::kLabel2));
  Edit2 = new TEdit(GroupBox1);
  Edit2->setGeometry(At(design::kEdit2));
  Button2 = NewButton(browse, GroupBox1, At(design::kButton2));

  Button3 = NewButton(QString::fromUtf16(texts::kRun), GroupBox1, At(design::kButton3),
                      QStringLiteral(":/tessarin/buttons/run.png"));
  Button4 = NewButton(QString::fromUtf16(texts::kSaveWhite), GroupBox1, At(design::kButton4),
                      QStringLiteral(":/tessarin/buttons/save-white.png"));
  Button5 = NewButton(QString::fromUtf16(texts::kSaveBlack), GroupBox1, At(design::kButton5),
                      QStringLiteral(":/tessarin/buttons/save-black.png"));
  for (QPushButton* button : {Button3, Button4, Button5}) FitCaption(button);

  // Designed in the group box, these two move into the status bar as FormCreate runs.
  Label5 = NewLinkLabel(MakerUrl(), GroupBox1, font());
  // Wider than designed when the address needs it.
  QRect label = At(design::kLabel5);
  label.setWidth(std::max(label.width(), Label5->sizeHint().width()));
  Label5->setGeometry(label);

  ProgressBar1 = new TProgressBar(GroupBox1);
  ProgressBar1->setGeometry(At(design::kProgressBar1));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->SetPosition(50);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->hide();
}

void TForm1::CreatePanel2() {
  Panel2 = NewPanel(this, design::kListPanelBorder);
  Panel2->setFixedHeight(design::kPanel2Height);
  layout()->addWidget(Panel2);

  Panel4 = new QWidget(Panel2);
  Panel4->setFixedHeight(design::kHeadingPanelHeight);
  Panel2->layout()->addWidget(Panel4);
  Label3 = NewHeading(QString::fromUtf16(texts::kWhiteHeading), Panel4, At(design::kLabel3));
  Memo1 = NewMemo(Panel2);
}

void TForm1::CreatePanel3() {
  Panel3 = NewPanel(this, design::kListPanelBorder);
  // The rest above the status bar, however little: a window too low for
  // the Black List's box cuts it off rather than pushing the panels above
  // out of their places.
  Panel3->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
  static_cast<QVBoxLayout*>(layout())->addWidget(Panel3, /*stretch=*/1);

  Panel5 = new QWidget(Panel3);
  Panel5->setFixedHeight(design::kHeadingPanelHeight);
  Panel3->layout()->addWidget(Panel5);
  Label4 = NewHeading(QString::fromUtf16(texts::kBlackHeading), Panel5, At(design::kLabel4));
  Memo2 = NewMemo(Panel3);
}

void TForm1::CreateStatusBar() {
  StatusBar1 = new TStatusBar(this);
  StatusBar1->setFixedHeight(design::kStatusBarHeight);
  for (int panel = 0; panel < TStatusBar::kPanelCount; ++panel) {
    StatusBar1->SetPanelWidth(panel, design::kStatusPanelWidths[panel]);
  }
  // The largest counts show whole in panel 1 at its designed width; panel
  // 2, reaching to the right end, is wider at the designed window size.
  StatusBar1->FitTexts(1, {FromUtf16(CountText(true, kLargestShownCount)),
                           FromUtf16(CountText(false, kLargestShownCount))});
  run_.ShowCounts();
  layout()->addWidget(StatusBar1);
}

void TForm1::CreateDialogs() {
  const QString filter = QString::fromUtf16(texts::kListFilter);
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->setNameFilter(filter);
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->setNameFilter(filter);
  SaveDialog1->setDefaultSuffix(QString::fromUtf16(texts::kListExtension));
  SaveDialog2 = new TSaveDialog(this);
  SaveDialog2->setNameFilter(QString::fromUtf16(texts::kReportFilter));
  SaveDialog2->setDefaultSuffix(QString::fromUtf16(texts::kReportExtension));
  SaveDialog3 = new TSaveDialog(this);
  SaveDialog3->setNameFilter(QString::fromUtf16(texts::kSiteListFilter));
  SaveDialog3->setDefaultSuffix(QString::fromUtf16(texts::kListExtension));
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
  Edit1->SetMenuItems([this](QMenu& menu) { AddSiteItems(menu); });
  escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape_->setEnabled(false);
  bind(escape_, &QShortcut::activated, &TForm1::EscapePress);
}

// Adds the collection of a site's links to the site path field's context
// menu; it does not start while a run or another collection is in progress.
// The collection handles events for as long as it lasts, so it starts once
// the menu has closed and is gone, not from within the menu's own handler.
void TForm1::AddSiteItems(QMenu& menu) {
  QAction* collect = menu.addAction(QString::fromUtf16(texts::kCollectSiteItem));
  collect->setEnabled(!Running());
  connect(collect, &QAction::triggered, this, [this] {
    QTimer::singleShot(0, this, [this] { TApplication::Dispatch([this] { CollectSiteClick(); }); });
  });
}

// Adds the details of line `line` of `memo` and the saving of the report to
// its context menu. Neither starts during a run; both need one, the details
// a line of the box too (not the empty rest below the last one).
void TForm1::AddLinkItems(QMenu& menu, const TMemo* memo, int line) {
  QAction* details = menu.addAction(QString::fromUtf16(texts::kLinkDetailsItem));
  details->setEnabled(run_.OffersEvidence() && memo->IsListLine(line));
  connect(details, &QAction::triggered, this, [this, memo, line] {
    TApplication::Dispatch([this, memo, line] { LinkDetailsClick(memo, line); });
  });
  QAction* save = menu.addAction(QString::fromUtf16(texts::kSaveReportItem));
  save->setEnabled(run_.OffersEvidence());
  connect(save, &QAction::triggered, this,
          [this] { TApplication::Dispatch([this] { SaveReportClick(); }); });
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
  ShowMessage(run_.Explain(memo->ShownLine(line), memo == Memo1));
}

void TForm1::SaveReportClick() {
  if (!run_.OffersEvidence() || !SaveDialog2->Execute()) return;
  run_.SaveReport(ToPath(SaveDialog2->FileName()), ',');
}

void TForm1::CollectSiteClick() { collection_.Run(); }

void TForm1::EscapePress() { collection_.AskToStop(); }

void TForm1::Button3Click() { run_.Run(Edit1->text().toStdU16String(), Edit2->text().toStdU16String()); }

void TForm1::BrowseInto(QLineEdit* edit) {
  if (OpenDialog1->Execute()) edit->setText(OpenDialog1->FileName());
}

void TForm1::SaveList(const TMemo* memo) {
  if (SaveDialog1->Execute()) {
    run_.SaveList(memo->Lines(), ToPath(SaveDialog1->FileName()));
  }
}

// ---- RunView ----

void TForm1::SetRunning(bool running) {
  // Disabling the focused button would move the focus on; give it back
  // afterwards, so that the keyboard carries on where it was.
  if (running) focus_before_run_ = focusWidget();

  for (QWidget* control : std::initializer_list<QWidget*>{Button1, Button2, Button3, Button4,
                                                          Button5, Edit1, Edit2}) {
    control->setEnabled(!running);
  }
  Memo1->setReadOnly(running);
  Memo2->setReadOnly(running);
  escape_->setEnabled(running && collection_.Running());

  if (!running && focus_before_run_) focus_before_run_->setFocus();
}

void TForm1::SetBusyCursor(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void TForm1::HandlePendingEvents() { QCoreApplication::processEvents(); }

void TForm1::ShowMessage(std::u16string_view text) {
  TMessageBox box(QMessageBox::Information, windowTitle(), FromUtf16(text), QMessageBox::Ok, this);
  box.exec();
}

void TForm1::ShowProgress(int maximum) {
  ProgressBar1->setRange(0, maximum);
  ProgressBar1->SetPosition(0);
  ProgressBar1->show();
}

void TForm1::SetProgressPosition(int position) { ProgressBar1->SetPosition(position); }

void TForm1::HideProgress() { ProgressBar1->hide(); }

void TForm1::SetResults(tessarin::LinkList white, tessarin::LinkList black,
                        const std::function<void()>& handle_events) {
  TMemo::SetLinesOfBoth(*Memo1, std::move(white), *Memo2, std::move(black), handle_events);
}

tessarin::LinkList::Index TForm1::ResultCount(bool white) const {
  return (white ? Memo1 : Memo2)->LineCount();
}

void TForm1::ShowCountTexts(std::u16string_view white, std::u16string_view black) {
  StatusBar1->SetPanelText(1, FromUtf16(white));
  StatusBar1->SetPanelText(2, FromUtf16(black));
}

std::filesystem::path TForm1::FilePath(std::u16string_view typed) const {
  return ToPath(FromUtf16(typed));
}

// ---- CollectView ----

// Asks in a dialog as wide as the native window's (240 dialog units, 360
// pixels in its font at 96 dpi), with room for its whole title beside the
// frame's buttons, its field as wide as the dialog allows: Qt sizes its own
// for the label and the buttons, too narrow for the title or an address.
std::optional<std::u16string> TForm1::AskSiteAddress() {
  constexpr int kWidth = 360;
  QInputDialog dialog(this);
  dialog.setWindowTitle(QString::fromUtf16(texts::kCollectSiteTitle));
  dialog.setLabelText(QString::fromUtf16(texts::kSiteAddressPrompt));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setOkButtonText(QString::fromUtf16(texts::kOk));
  dialog.setCancelButtonText(QString::fromUtf16(texts::kCancel));
  dialog.resize(kWidth, dialog.sizeHint().height());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdU16String();
}

bool TForm1::AskYesNo(std::u16string_view question) {
  TMessageBox box(QMessageBox::Question, windowTitle(), FromUtf16(question),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

std::optional<std::u16string> TForm1::AskSitePath(std::u16string_view name) {
  SaveDialog3->selectFile(FromUtf16(name));
  if (!SaveDialog3->Execute()) return std::nullopt;
  return SaveDialog3->FileName().toStdU16String();
}

void TForm1::SetSitePath(std::u16string_view path) { Edit1->setText(FromUtf16(path)); }
