#include "Unit1.h"

#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSizeGrip>
#include <QTextDocument>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <limits>
#include <string_view>
#include <utility>

#include "tessarin/classify.h"
#include "tessarin/normalize.h"

namespace {

// The window's client area as designed.
constexpr QSize kClientSize(632, 503);
// Events are handled at least this often while a run is busy.
constexpr qint64 kEventIntervalMs = 15;

QString FromUtf16(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string_view ToUtf16(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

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

QLabel* NewLabel(const QString& text, QWidget* parent, QPoint at) {
  auto* label = new QLabel(text, parent);
  label->move(at);
  label->adjustSize();
  return label;
}

// A panel: a plain container without a bevel, its children laid out from
// top to bottom inside `border` pixels.
QWidget* NewPanel(QWidget* parent, int border) {
  auto* panel = new QWidget(parent);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(border, border, border, border);
  layout->setSpacing(0);
  return panel;
}

QPushButton* NewButton(const QString& text, QWidget* parent, QRect geometry,
                       const QString& image = {}) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(geometry);
  // Enter on the focused button presses it, as space does.
  button->setAutoDefault(true);
  if (!image.isEmpty()) {
    button->setIcon(QIcon(image));
    button->setIconSize(QSize(16, 16));
  }
  return button;
}

// Narrows the font of `button` until its caption and image fit its designed
// width: the system's fallback for Tahoma is often wider than Tahoma.
void FitCaption(QPushButton* button) {
  QFont font = button->font();
  for (int stretch = 95; stretch >= 75 && button->sizeHint().width() > button->width();
       stretch -= 5) {
    font.setStretch(stretch);
    button->setFont(font);
  }
}

TMemo* NewMemo(QWidget* parent) {
  auto* memo = new TMemo(parent);
  parent->layout()->addWidget(memo);
  return memo;
}

}  // namespace

QString MakerUrl() { return QStringLiteral(TESSARIN_MAKER_URL); }

QString ErrorReportText(const QString& message) {
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

// --- TMemo ---------------------------------------------------------------

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
  // One line of the box is one line of its list: never wrap.
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setTabChangesFocus(true);
}

void TMemo::SetLines(tessarin::LinkList lines) {
  shown_ = std::move(lines);
  setPlainText(FromUtf16(shown_.Text()));
  document()->setModified(false);
}

tessarin::LinkList TMemo::Lines() const {
  if (!document()->isModified()) return shown_;
  // The raw text keeps every character as typed; only the paragraph
  // separators between the document's blocks stand for line breaks.
  QString text = document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return tessarin::LinkList(ToUtf16(text));
}

// --- TProgressBar ----------------------------------------------------------

void TProgressBar::setValue(int value) {
  if (value == position_ || value < minimum() || value > maximum()) return;
  const bool shows = Drawn(value) != Drawn(QProgressBar::value()) || value == minimum() ||
                     value == maximum();
  position_ = value;
  if (shows) {
    const QSignalBlocker quiet(this);  // valueChanged is emitted once, below
    QProgressBar::setValue(value);
  }
  emit valueChanged(value);
}

// The length of the filled part, in pixels, at `value`.
qint64 TProgressBar::Drawn(int value) const {
  const qint64 range = qint64(maximum()) - minimum();
  return range <= 0 ? 0 : (qint64(value) - minimum()) * width() / range;
}

// --- TEdit ---------------------------------------------------------------

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

QString TEdit::DroppedPath(const QMimeData* data) const {
  if (isReadOnly() || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  return urls.constFirst().isLocalFile() ? urls.constFirst().toLocalFile() : QString();
}

void TEdit::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedPath(event->mimeData()).isEmpty()) {
    QLineEdit::dragEnterEvent(event);
  } else {
    event->acceptProposedAction();
  }
}

void TEdit::dragMoveEvent(QDragMoveEvent* event) {
  if (DroppedPath(event->mimeData()).isEmpty()) {
    QLineEdit::dragMoveEvent(event);
  } else {
    event->acceptProposedAction();
  }
}

void TEdit::dropEvent(QDropEvent* event) {
  const QString path = DroppedPath(event->mimeData());
  if (path.isEmpty()) {
    QLineEdit::dropEvent(event);
    return;
  }
  setText(path);
  event->acceptProposedAction();
}

// --- TLabel --------------------------------------------------------------

TLabel::TLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setMouseTracking(true);
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit Click();
  }
}

void TLabel::mouseMoveEvent(QMouseEvent* event) {
  QLabel::mouseMoveEvent(event);
  emit MouseMove();
}

void TLabel::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  emit MouseLeave();
}

// --- TStatusBar ----------------------------------------------------------

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent), grip_(new QSizeGrip(this)) {
  panels_[0].width = 300;
  panels_[1].width = 150;
  panels_[2].width = 150;
}

void TStatusBar::SetPanelWidth(int panel, int width) {
  panels_.at(panel).width = width;
  update();
}

void TStatusBar::SetPanelText(int panel, const QString& text) {
  panels_.at(panel).text = text;
  update();
}

void TStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  int left = 0;
  for (int i = 0; i < kPanelCount; ++i) {
    const bool last = i == kPanelCount - 1;
    const int width = last ? this->width() - left : panels_[i].width;
    if (width > 2) {
      const QRect frame(left, 0, width - 2, height());
      qDrawShadePanel(&painter, frame, palette(), /*sunken=*/true, 1);
      const QRect inside = frame.adjusted(3, 1, -3, -1);
      painter.setPen(palette().color(QPalette::WindowText));
      painter.drawText(inside, Qt::AlignLeft | Qt::AlignVCenter,
                       fontMetrics().elidedText(panels_[i].text, Qt::ElideRight, inside.width()));
    }
    left += std::max(width, 0);
  }
}

void TStatusBar::resizeEvent(QResizeEvent*) {
  const QSize grip = grip_->sizeHint();
  grip_->setGeometry(width() - grip.width(), height() - grip.height(), grip.width(), grip.height());
}

// --- TForm1 --------------------------------------------------------------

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

TForm1::TForm1(tessarin::CodePage code_page, QWidget* parent)
    : QWidget(parent), code_page_(std::move(code_page)) {
  setWindowTitle(FromUtf16(ui_text::kCaption));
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

  GroupBox1 = new QGroupBox(QStringLiteral("Файлы списков для обработки"), Panel1);
  Panel1->layout()->addWidget(GroupBox1);

  Label1 = NewLabel(QStringLiteral("Список внешних ссылок на сайт:"), GroupBox1, {15, 22});
  Edit1 = new TEdit(GroupBox1);
  Edit1->setGeometry(15, 41, 505, 21);
  Button1 = NewButton(QStringLiteral("Обзор..."), GroupBox1, {526, 39, 75, 25});

  Label2 = NewLabel(QStringLiteral("Проверяемый список (ожидаемый список внешних ссылок):"),
                    GroupBox1, {15, 70});
  Edit2 = new TEdit(GroupBox1);
  Edit2->setGeometry(15, 89, 505, 21);
  Button2 = NewButton(QStringLiteral("Обзор..."), GroupBox1, {526, 87, 75, 25});

  Button3 = NewButton(QStringLiteral("Выполнить обработку списков ссылок »"), GroupBox1,
                      {15, 120, 234, 26}, QStringLiteral(":/tessarin/buttons/run.png"));
  Button4 = NewButton(QStringLiteral("Сохранить White List"), GroupBox1, {320, 120, 138, 26},
                      QStringLiteral(":/tessarin/buttons/save-white.png"));
  Button5 = NewButton(QStringLiteral("Сохранить Black List"), GroupBox1, {464, 120, 138, 26},
                      QStringLiteral(":/tessarin/buttons/save-black.png"));
  for (QPushButton* button : {Button3, Button4, Button5}) FitCaption(button);

  Label5 = new TLabel(MakerUrl(), GroupBox1);
  Label5->setTextFormat(Qt::PlainText);
  QFont link_font = font();
  link_font.setUnderline(true);
  Label5->setFont(link_font);
  QPalette link_palette = Label5->palette();
  link_palette.setColor(QPalette::WindowText, Qt::blue);
  Label5->setPalette(link_palette);
  Label5->setCursor(Qt::PointingHandCursor);
  // Designed 92 x 13; wider when the address needs it.
  Label5->setGeometry(280, 0, std::max(92, Label5->sizeHint().width()), 13);

  ProgressBar1 = new TProgressBar(GroupBox1);
  ProgressBar1->setGeometry(320, 18, 150, 17);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(50);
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
  Label3 = NewLabel(QStringLiteral("Ссылки, обнаруженные среди внешних ссылок сайта (White List):"),
                    Panel4, {2, -2});
  Memo1 = NewMemo(Panel2);
}

void TForm1::CreatePanel3() {
  Panel3 = NewPanel(this, 8);
  static_cast<QVBoxLayout*>(layout())->addWidget(Panel3, /*stretch=*/1);

  Panel5 = new QWidget(Panel3);
  Panel5->setFixedHeight(15);
  Panel3->layout()->addWidget(Panel5);
  Label4 = NewLabel(
      QStringLiteral("Ссылки, отсутствующие среди внешних ссылок сайта (Black List):"), Panel5,
      {2, -3});
  Memo2 = NewMemo(Panel3);
}

void TForm1::CreateStatusBar() {
  StatusBar1 = new TStatusBar(this);
  StatusBar1->setFixedHeight(19);
  StatusBar1->SetPanelText(1, FromUtf16(ui_text::kWhiteCount) + QLatin1Char('0'));
  StatusBar1->SetPanelText(2, FromUtf16(ui_text::kBlackCount) + QLatin1Char('0'));
  layout()->addWidget(StatusBar1);
}

void TForm1::CreateDialogs() {
  // Each dialog is made once and reused, so that it offers the path it
  // returned last. Qt's own dialog behaves the same on every desktop.
  const QString filter = FromUtf16(ui_text::kListFilter);
  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  // A missing file is returned like any other; the run reports it.
  OpenDialog1->setFileMode(QFileDialog::AnyFile);
  OpenDialog1->setNameFilter(filter);

  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setFileMode(QFileDialog::AnyFile);
  SaveDialog1->setNameFilter(filter);
  SaveDialog1->setDefaultSuffix(QStringLiteral("txt"));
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

void TForm1::Button3Click() {
  const QString site_path = Edit1->text();
  const QString expected_path = Edit2->text();
  if (site_path.isEmpty() || expected_path.isEmpty() || site_path == expected_path) {
    ShowMessage(FromUtf16(ui_text::kNoFiles));
    return;
  }
  RunGuard run(*this);

  Memo3.LoadFromFile(ToPath(site_path), code_page_);
  Memo4.LoadFromFile(ToPath(expected_path), code_page_);

  StartProgress(Memo3.Count() + 2 * Memo4.Count() + 1);
  Memo1->SetLines(tessarin::LinkList());
  Memo2->SetLines(tessarin::LinkList());
  HandlePendingEvents();

  const auto step = [this] { ProgressStep(); };
  tessarin::NormalizeList(Memo3, step);
  tessarin::NormalizeList(Memo4, step);
  ProgressStep();

  tessarin::LinkList white;
  tessarin::LinkList black;
  tessarin::ClassifyLinks(Memo3, Memo4, white, black, step,
                          [this] { HandlePendingEventsNowAndThen(); });
  const auto white_count = white.Count();
  const auto black_count = black.Count();
  Memo1->SetLines(std::move(white));
  Memo2->SetLines(std::move(black));

  StatusBar1->SetPanelText(1, FromUtf16(ui_text::kWhiteCount) + QString::number(white_count));
  StatusBar1->SetPanelText(2, FromUtf16(ui_text::kBlackCount) + QString::number(black_count));

  run.EndBusyCursor();
  ProgressBar1->setValue(ProgressBar1->maximum());
  ShowMessage(FromUtf16(ui_text::kRunDone));
  ProgressBar1->hide();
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

  if (!running) {
    if (focus_before_run_) focus_before_run_->setFocus();
    emit RunEnded();
  }
}

void TForm1::StartProgress(std::int64_t maximum) {
  constexpr std::int64_t kBarRange = std::numeric_limits<int>::max();
  progress_unit_ = (maximum + kBarRange - 1) / kBarRange;
  progress_done_ = 0;
  ProgressBar1->setRange(0, static_cast<int>(maximum / progress_unit_));
  ProgressBar1->setValue(0);
  ProgressBar1->show();
}

void TForm1::ProgressStep() {
  ++progress_done_;
  ProgressBar1->setValue(static_cast<int>(progress_done_ / progress_unit_));
  HandlePendingEventsNowAndThen();
}

void TForm1::HandlePendingEvents() {
  QCoreApplication::processEvents();
  since_events_.start();
}

void TForm1::HandlePendingEventsNowAndThen() {
  if (since_events_.elapsed() >= kEventIntervalMs) HandlePendingEvents();
}

void TForm1::ShowMessage(const QString& text) {
  QMessageBox::information(this, windowTitle(), text, QMessageBox::Ok);
}

std::optional<QString> TForm1::AskPath(QFileDialog* dialog) {
  QString path;
  if (next_dialog_answer_) {
    path = *std::exchange(next_dialog_answer_, std::nullopt);
  } else {
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
      return std::nullopt;
    }
    path = dialog->selectedFiles().constFirst();
  }
  // Offered, filled in, the next time the dialog opens.
  dialog->selectFile(path);
  return path;
}

void TForm1::BrowseInto(QLineEdit* edit) {
  if (const auto path = AskPath(OpenDialog1)) edit->setText(*path);
}

void TForm1::SaveList(const TMemo* memo) {
  if (const auto path = AskPath(SaveDialog1)) memo->Lines().SaveToFile(ToPath(*path), code_page_);
}

// --- TApplication --------------------------------------------------------

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(FromUtf16(ui_text::kCaption));
  setApplicationDisplayName(FromUtf16(ui_text::kCaption));
  setApplicationVersion(QStringLiteral(TESSARIN_VERSION));
  setDesktopFileName(QStringLiteral("tessarin"));

  QIcon icon;
  for (int size : {16, 24, 32, 48, 256}) {
    icon.addFile(QStringLiteral(":/tessarin/icons/tessarin-%1.png").arg(size), QSize(size, size));
  }
  setWindowIcon(icon);

  // Qt's own texts (dialogs, standard buttons) in the user's language.
  auto* translator = new QTranslator(this);
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installTranslator(translator);
  }
}

void TApplication::Dispatch(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowErrorReport(QString::fromUtf8(error.what()));
  }
}

void TApplication::ShowErrorReport(const QString& message) {
  QMessageBox box(QMessageBox::Critical, applicationDisplayName(), ErrorReportText(message),
                  QMessageBox::Ok, activeWindow());
  box.exec();
}

int TApplication::Run(TForm1& form) {
  // The program ends when the window is closed, but a run in progress goes
  // on to its end first. Qt's own quitting on the last window would end the
  // run's message box at once, so the decision is taken here.
  setQuitOnLastWindowClosed(false);
  const auto quit_when_done = [&form] {
    if (!form.isVisible() && !form.Running()) QCoreApplication::quit();
  };
  const auto on_close = connect(this, &QGuiApplication::lastWindowClosed, &form, quit_when_done);
  const auto on_run_end = connect(&form, &TForm1::RunEnded, &form, quit_when_done);
  form.show();
  const int code = exec();
  disconnect(on_close);
  disconnect(on_run_end);
  return code;
}
