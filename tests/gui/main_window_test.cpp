// Tests of the main window, driven as a user drives it: clicks and keys on
// the real TForm1, message boxes and file dialogs answered as they open.
#include <QtTest>

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTreeView>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Application.h"
#include "Unit1.h"
#include "CommandLine.h"
#include "modal_driver.h"
#include "tessarin/code_page.h"
#include "tessarin/errors.h"
#include "tessarin/normalize.h"
#include "window_cases.h"

using tessarin::window::ErrorReportText;
using tessarin::window::RunEvidence;

namespace {

// Receives the addresses that the program asks the desktop to open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void openUrl(const QUrl& url) { opened.push_back(url); }
};

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void errorReportText_data();
  void errorReportText();
  void outOfMemoryIsReportedInWords();
  void progressBarRedrawsOnlyWhatShows();
  void initialWindow();
  void tabOrderFollowsTheDesign();
  void resizeRule_data();
  void resizeRule();
  void linkLabel();
  void run_data();
  void run();
  void runDoneNamesListsNotReadAsUtf8_data();
  void runDoneNamesListsNotReadAsUtf8();
  void refusesMissingOrEqualPaths_data();
  void refusesMissingOrEqualPaths();
  void failingLoadKeepsOldResults_data();
  void failingLoadKeepsOldResults();
  void failingRunLeavesWindowConsistent_data();
  void failingRunLeavesWindowConsistent();
  void countsShowWholeInStatusBar();
  void listHeadingsShowWhole();
  void ignoresCommandsWhileRunning();
  void closingDuringRunWaitsForItsEnd_data();
  void closingDuringRunWaitsForItsEnd();
  void repaintsWhileTheBoxesAreFilled();
  void closingWhenIdleEndsTheProgram();
  void browseFillsPathFields();
  void saveWritesWhatTheBoxHolds();
  void contextMenuBeforeRun();
  void shiftF10OpensTheMenuAtTheTextCursor();
  void linkDetailsOffered_data();
  void linkDetailsOffered();
  void linkDetails_data();
  void linkDetails();
  void linkDetailsOfChangedLines();
  void linkDetailsOfALinkPastTheReadPartOfALine();
  void saveReport();
  void messagesWrapLongWords_data();
  void messagesWrapLongWords();
  void saveDialogAppendsSuffixAndAsksBeforeReplacing();
  void fileDialogShowsItsColumnsWhole();
  void cancelledDialogsChangeNothing();
  void dropOnPathField_data();
  void dropOnPathField();
  void commandLine_data();
  void commandLine();
  void answersWithoutADisplay_data();
  void answersWithoutADisplay();
  void helpToAFullDiskIsAnError();
  void listFilesGivenFillThePathFields();
  void encodingVariable();
  void siteFieldMenuOffersCollecting();
  void addressDialog();
  void collectingFillsTheSiteFieldAndDetails();
  void siteListDialogOffersTheSitesName();
  void escapeStopsCollecting();
  void closingStopsCollecting();
  void anUnreachableSiteIsToldInRussian();

  // The outer rectangle, the frame a window manager draws included, and what
  // a desktop's popups and settings must not keep.
  void firstAppearanceWorksFromTheOuterRectangle();
  void aTypedPathLeavesNoPopupBehind();
  void aRunOfTheWindowKeepsNoSettings();

 private:
  QString WriteFile(const QString& name, const QByteArray& bytes);
  QByteArray ReadFile(const QString& path);
  void Show();
  void RunWith(const QString& site, const QString& expected, ModalDriver& driver);
  void RunExample();

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TForm1> form_;
};

namespace {

// Makes every later run of `form` run out of memory once `fail_at` steps
// are done.
void FailRunAtStep(TForm1& form, std::uint64_t fail_at) {
  form.SetStepHook([fail_at](std::uint64_t done) {
    if (done == fail_at) throw std::bad_alloc();
  });
}

QString CapacityReport() {
  return QString::fromUtf8(tessarin::MakeCapacityError().what()) + ".";
}

// The result boxes' own context menu items, and what the details say of a
// line that no run put there.
const QString kDetailsItem = "Подробнее о ссылке...";
const QString kSaveReportItem = "Сохранить отчёт...";
const QString kNotInRun = "Этой строки не было в результатах последней обработки списков.";

// Lists that give the White List alpha.example, beta.example (only inside
// notbeta.example) and long.example (its site line too long to show whole),
// and the Black List www.epsilon.example, пример.рф, " gamma.example " and
// shop.delta.example, each with its own hint.
const QByteArray kHintSite = "https://www.Alpha.example/page\r\n"
                             "http://notbeta.example/\r\n"
                             "https://xn--e1afmkfd.xn--p1ai/путь\r\n"
                             "https://epsilon.example/\r\n"
                             "http://gamma.example/\r\n"
                             "https://www.delta.example/\r\n"
                             "https://long.example/?q=" +
                             QByteArray(1000, 'x') + "\r\n";
const QByteArray kHintExpected =
    "alpha.example\r\nbeta.example\r\nwww.epsilon.example\r\nпример.рф\r\n"
    " gamma.example \r\nshop.delta.example\r\nlong.example\r\n";

// How a context menu is opened.
enum class Opened { kByMouse, kByKeyboard, kByShiftF10 };

// Opens the context menu of `memo` at `pos`, a point of its viewport, as a
// right click there does. Returns the menu shown.
QMenu* ClickForContextMenu(TMemo* memo, QPoint pos) {
  QContextMenuEvent click(QContextMenuEvent::Mouse, pos, memo->viewport()->mapToGlobal(pos));
  QApplication::sendEvent(memo->viewport(), &click);
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Opens the context menu of `memo` for line `line` as Qt does: on a right
// click in the middle of the line, or on the Menu key or Shift+F10 with the
// text cursor put on the line. Returns the menu shown.
QMenu* OpenContextMenu(TMemo* memo, int line, Opened how) {
  const QTextCursor at_line(memo->document()->findBlockByNumber(line));
  if (how == Opened::kByMouse) return ClickForContextMenu(memo, memo->cursorRect(at_line).center());
  if (how == Opened::kByShiftF10) {
    memo->setTextCursor(at_line);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_F10, Qt::ShiftModifier);
  } else {
    memo->setTextCursor(at_line);
    // The window hands the key's menu to its focused widget once it is active.
    memo->activateWindow();
    if (!QTest::qWaitForWindowActive(memo->window())) return nullptr;
    memo->setFocus();
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(memo->window()->windowHandle(), &key);
  }
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QAction* MenuItem(const QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// Clicks `item` in `menu` as the user does. Returns false, the menu closed,
// when the item is missing or disabled.
bool Choose(QMenu* menu, const QString& item) {
  if (menu == nullptr) return false;
  QAction* action = MenuItem(menu, item);
  if (action == nullptr || !action->isEnabled()) {
    menu->close();
    return false;
  }
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
  return true;
}

// Returns whether the details item of `menu` is there and enabled; closes
// the menu.
bool DetailsOffered(QMenu* menu) {
  if (menu == nullptr) return false;
  const QAction* details = MenuItem(menu, kDetailsItem);
  const bool offered = details != nullptr && details->isEnabled();
  menu->close();
  return offered;
}

// Returns what the details item says of line `line` of `memo`, shown as the
// window's message in plain text; `driver` answers it.
QString Details(ModalDriver& driver, TMemo* memo, int line, Opened how = Opened::kByMouse) {
  const qsizetype before = driver.messages.size();
  driver.CloseMessage();
  if (!Choose(OpenContextMenu(memo, line, how), kDetailsItem)) return "<no details item>";
  if (!QTest::qWaitFor([&] { return driver.Finished(); }) ||
      driver.messages.size() != before + 1) {
    return "<no message>";
  }
  const ModalDriver::Message& message = driver.messages.back();
  if (message.icon != QMessageBox::Information || message.owner != memo->window() ||
      message.format != Qt::PlainText) {
    return "<not the window's message>";
  }
  return message.text;
}

}  // namespace

void MainWindowTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  form_ = std::make_unique<TForm1>(tessarin::CodePage("UTF-8"));
}

void MainWindowTest::cleanup() {
  form_.reset();
  dir_.reset();
  QVERIFY(QApplication::overrideCursor() == nullptr);
}

QString MainWindowTest::WriteFile(const QString& name, const QByteArray& bytes) {
  const QString path = dir_->filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
  return path;
}

QByteArray MainWindowTest::ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void MainWindowTest::Show() {
  form_->show();
  QApplication::setActiveWindow(form_.get());
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

// Runs the window on kHintSite and kHintExpected.
void MainWindowTest::RunExample() {
  ModalDriver driver;
  driver.CloseMessage();
  RunWith(WriteFile("site.txt", kHintSite), WriteFile("expected.txt", kHintExpected), driver);
}

// Fills the path fields and presses the processing button.
void MainWindowTest::RunWith(const QString& site, const QString& expected, ModalDriver& driver) {
  form_->Edit1->setText(site);
  form_->Edit2->setText(expected);
  // As when the user clicks: the window is active, and owns what opens.
  form_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  QTest::mouseClick(form_->Button3, Qt::LeftButton);
  QTRY_VERIFY(driver.Finished());
  QCOMPARE(driver.unexpected, 0);
}

void MainWindowTest::errorReportText_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("report");
  for (const auto& c : window_cases::kErrorReport) {
    QTest::newRow(c.name) << QString::fromStdU16String(c.message)
                          << QString::fromStdU16String(c.report);
  }
}

void MainWindowTest::errorReportText() {
  QFETCH(QString, message);
  QFETCH(QString, report);
  QCOMPARE(QString::fromStdU16String(ErrorReportText(message.toStdU16String())), report);
}

// Running out of memory in a handler reaches the user as the core's capacity
// error, not as the library's "std::bad_alloc".
void MainWindowTest::outOfMemoryIsReportedInWords() {
  Show();
  ModalDriver driver;
  driver.CloseMessage();
  TApplication::Dispatch([] { throw std::bad_alloc(); });
  QTRY_VERIFY(driver.Finished());
  QCOMPARE(driver.unexpected, 0);

  QCOMPARE(driver.messages.size(), 1);
  const ModalDriver::Message& report = driver.messages.front();
  QCOMPARE(report.text, CapacityReport());
  QCOMPARE(report.title, "Tessarin");
  QCOMPARE(report.icon, QMessageBox::Critical);
  QCOMPARE(report.owner, form_.get());
}

// The position follows every step, but the drawn bar moves only when its
// filled part grows by a pixel, and once for the empty bar; it always shows
// the position's length.
void MainWindowTest::progressBarRedrawsOnlyWhatShows() {
  constexpr int kSteps = 100000;
  constexpr int kWidth = 100;
  TProgressBar bar;
  bar.resize(kWidth, 17);
  bar.setRange(0, kSteps);
  const auto length = [](int value) { return qint64(value) * kWidth / kSteps; };

  int redraws = 0;
  for (int position = 0; position <= kSteps; ++position) {
    const int drawn = bar.value();
    bar.SetPosition(position);
    redraws += bar.value() != drawn ? 1 : 0;
    if (bar.Position() != position || bar.value() < 0 || length(bar.value()) != length(position)) {
      QFAIL(qPrintable(QString("at %1: position %2, drawn %3")
                           .arg(position)
                           .arg(bar.Position())
                           .arg(bar.value())));
    }
  }
  QCOMPARE(bar.value(), kSteps);
  QCOMPARE(redraws, kWidth + 1);
}

void MainWindowTest::initialWindow() {
  Show();
  TForm1& f = *form_;
  QCOMPARE(f.windowTitle(), "Tessarin");
  QCOMPARE(f.size(), QSize(632, 503));

  const QList<QPair<QString, QString>> texts = {
      {f.GroupBox1->title(), "Файлы списков для обработки"},
      {f.Label1->text(), "Список внешних ссылок на сайт:"},
      {f.Label2->text(), "Проверяемый список (ожидаемый список внешних ссылок):"},
      {f.Label3->text(), "Ссылки, обнаруженные среди внешних ссылок сайта (White List):"},
      {f.Label4->text(), "Ссылки, отсутствующие среди внешних ссылок сайта (Black List):"},
      {f.Button1->text(), "Обзор..."},
      {f.Button2->text(), "Обзор..."},
      {f.Button3->text(), "Выполнить обработку списков ссылок »"},
      {f.Button4->text(), "Сохранить White List"},
      {f.Button5->text(), "Сохранить Black List"},
      {f.Label5->text(), MakerUrl()},
      {f.StatusBar1->PanelText(1), "Ссылок (White List) 0"},
      {f.StatusBar1->PanelText(2), "Ссылок (Black List) 0"},
      {f.Edit1->text(), ""},
      {f.Edit2->text(), ""},
      {f.Memo1->toPlainText(), ""},
      {f.Memo2->toPlainText(), ""},
  };
  for (const auto& [actual, expected] : texts) QCOMPARE(actual, expected);

  const QList<QPair<QWidget*, QRect>> designed = {
      {f.Edit1, {15, 41, 505, 21}},    {f.Button1, {526, 39, 75, 25}},
      {f.Edit2, {15, 89, 505, 21}},    {f.Button2, {526, 87, 75, 25}},
      {f.Button3, {15, 120, 234, 26}}, {f.Button4, {320, 120, 138, 26}},
      {f.Button5, {464, 120, 138, 26}}};
  for (const auto& [widget, geometry] : designed) QCOMPARE(widget->geometry(), geometry);
  // The images compiled into the program: the buttons' and the window's icons.
  for (QPushButton* button : {f.Button3, f.Button4, f.Button5}) {
    QVERIFY(!button->icon().pixmap(16, 16).isNull());
  }
  for (int size : {16, 24, 32, 48, 256}) {
    QCOMPARE(qApp->windowIcon().pixmap(size, size).size(), QSize(size, size));
  }
  QCOMPARE(f.Panel1->height(), 177);
  QCOMPARE(f.StatusBar1->height(), 19);
  QCOMPARE(f.StatusBar1->geometry().bottom(), f.height() - 1);

  // The label and the bar sit in the status bar, the bar hidden until a run.
  QCOMPARE(f.Label5->parentWidget(), f.StatusBar1);
  QCOMPARE(f.Label5->pos(), QPoint(8, 3));
  QVERIFY(f.Label5->font().underline());
  QCOMPARE(f.ProgressBar1->parentWidget(), f.StatusBar1);
  QCOMPARE(f.ProgressBar1->pos(), QPoint(1, 1));
  QVERIFY(!f.ProgressBar1->isVisible());
  QCOMPARE(f.StatusBar1->PanelWidth(1), 150);

  for (TMemo* memo : {f.Memo1, f.Memo2}) {
    QVERIFY(!memo->isReadOnly());
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  }

  // Centred on the desktop at its first appearance.
  const QRect desktop = f.screen()->virtualGeometry();
  const QRect outer = f.frameGeometry();
  QVERIFY2(qAbs(outer.center().x() - desktop.center().x()) <= 2 &&
               qAbs(outer.center().y() - desktop.center().y()) <= 2,
           qPrintable(QString("window at %1,%2").arg(outer.x()).arg(outer.y())));

  for (QFileDialog* dialog : QList<QFileDialog*>{f.OpenDialog1, f.SaveDialog1}) {
    QCOMPARE(dialog->nameFilters(), QStringList{"Текстовой файл со списком ссылок (*.txt)"});
    QCOMPARE(dialog->parentWidget(), &f);
    // Any path is returned, an existing file or not: the run reports a missing one.
    QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
  }
  QCOMPARE(f.OpenDialog1->acceptMode(), QFileDialog::AcceptOpen);
  QCOMPARE(f.SaveDialog1->acceptMode(), QFileDialog::AcceptSave);
  QCOMPARE(f.SaveDialog1->defaultSuffix(), "txt");
  // The report's own save dialog.
  QCOMPARE(f.SaveDialog2->nameFilters(), QStringList{"Отчёт (*.csv)"});
  QCOMPARE(f.SaveDialog2->parentWidget(), &f);
  QCOMPARE(f.SaveDialog2->acceptMode(), QFileDialog::AcceptSave);
  QCOMPARE(f.SaveDialog2->defaultSuffix(), "csv");
}

void MainWindowTest::tabOrderFollowsTheDesign() {
  Show();
  TForm1& f = *form_;
  const QList<QWidget*> order = {f.Edit1, f.Edit2,   f.Button1, f.Button2, f.Button3,
                                 f.Button5, f.Button4, f.Memo1,  f.Memo2,   f.Edit1};
  QTRY_COMPARE(QApplication::focusWidget(), f.Edit1);
  for (qsizetype i = 1; i < order.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), order[i]);
  }
}

void MainWindowTest::resizeRule_data() {
  QTest::addColumn<QSize>("outer");
  QTest::addColumn<int>("panel0");
  QTest::addColumn<int>("bar");
  QTest::addColumn<int>("panel2");
  for (const auto& c : window_cases::kResize) {
    QTest::newRow(c.name) << QSize(c.outer_width, c.outer_height) << c.panel0 << c.bar
                          << c.panel2;
  }
}

void MainWindowTest::resizeRule() {
  QFETCH(QSize, outer);
  QFETCH(int, panel0);
  QFETCH(int, bar);
  QFETCH(int, panel2);
  Show();
  TForm1& f = *form_;
  const QSize frame = f.frameGeometry().size() - f.size();
  f.resize(outer - frame);
  QTRY_COMPARE(f.frameGeometry().size(), outer);

  QCOMPARE(f.StatusBar1->PanelWidth(0), panel0);
  QCOMPARE(f.ProgressBar1->width(), bar);
  QCOMPARE(f.Panel2->height(), panel2);
  // Panel3 takes what is left above the status bar.
  QCOMPARE(f.Panel3->geometry().top(), 177 + panel2);
  QCOMPARE(f.Panel3->geometry().bottom() + 1, f.StatusBar1->geometry().top());
}

void MainWindowTest::linkLabel() {
  Show();
  TLabel* label = form_->Label5;
  QTest::mouseMove(label, QPoint(5, 5));
  QTRY_VERIFY(!label->font().underline());
  QTest::mouseMove(form_->StatusBar1, QPoint(form_->StatusBar1->width() - 40, 5));
  QTRY_VERIFY(label->font().underline());

  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("http", &catcher, "openUrl");
  QDesktopServices::setUrlHandler("https", &catcher, "openUrl");
  QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
  QDesktopServices::unsetUrlHandler("http");
  QDesktopServices::unsetUrlHandler("https");
  QCOMPARE(catcher.opened, QList<QUrl>{QUrl(MakerUrl())});
}

void MainWindowTest::run_data() {
  QTest::addColumn<QByteArray>("site");
  QTest::addColumn<QByteArray>("expected");
  QTest::addColumn<int>("maximum");
  QTest::addColumn<QString>("white");
  QTest::addColumn<QString>("black");
  QTest::addColumn<int>("white_count");
  QTest::addColumn<int>("black_count");
  for (const auto& c : window_cases::kRun) {
    QTest::newRow(c.name) << QByteArray::fromStdString(c.site)
                          << QByteArray::fromStdString(c.expected) << c.maximum
                          << QString::fromStdU16String(c.white)
                          << QString::fromStdU16String(c.black) << c.white_count
                          << c.black_count;
  }
  // U+00A0 and U+2028 inside a line are characters of that line.
  QTest::newRow("no-break space and line separator")
      << QByteArray("http://x\xc2\xa0y\xe2\x80\xa8z.example/page\n")
      << QByteArray("x\xc2\xa0y\xe2\x80\xa8z.example\nq.example") << 1 + 2 * 2 + 1
      << QString::fromUtf16(u"http://x\u00a0y\u2028z.example\r\n") << "http://q.example\r\n"
      << 1 << 1;
}

void MainWindowTest::run() {
  QFETCH(QByteArray, site);
  QFETCH(QByteArray, expected);
  QFETCH(int, maximum);
  QFETCH(QString, white);
  QFETCH(QString, black);
  QFETCH(int, white_count);
  QFETCH(int, black_count);
  Show();
  TForm1& f = *form_;
  f.Memo1->setPlainText("old");
  f.Button3->setFocus();

  QList<int> values;
  connect(f.ProgressBar1, &QProgressBar::valueChanged, [&values](int v) { values.push_back(v); });
  bool bar_full = false;
  bool busy_cursor = true;
  bool commands_enabled = true;
  ModalDriver driver;
  driver.CloseMessage([&] {
    bar_full = !f.ProgressBar1->isHidden() && f.ProgressBar1->maximum() == maximum &&
               f.ProgressBar1->Position() == maximum && f.ProgressBar1->value() == maximum;
    busy_cursor = QApplication::overrideCursor() != nullptr;
    commands_enabled = f.Button3->isEnabled();
  });
  f.Edit1->setText(WriteFile("site.txt", site));
  f.Edit2->setText(WriteFile("expected.txt", expected));
  QTest::keyClick(f.Button3, Qt::Key_Space);
  QTRY_VERIFY(driver.Finished());

  QCOMPARE(driver.messages.size(), 1);
  const ModalDriver::Message& message = driver.messages.front();
  QCOMPARE(message.text, "Обработка списков ссылок выполнена!");
  QCOMPARE(message.title, "Tessarin");
  QCOMPARE(message.icon, QMessageBox::Information);
  QCOMPARE(message.owner, &f);
  QCOMPARE(message.button_count, 1);
  // While the message is open: bar full, cursor back, still running.
  QVERIFY(bar_full);
  QVERIFY(!busy_cursor);
  QVERIFY(!commands_enabled);

  // Each step moves the bar by exactly one.
  QList<int> steps;
  for (int i = 1; i <= maximum; ++i) steps.push_back(i);
  QCOMPARE(values.mid(values.indexOf(1)), steps);

  QCOMPARE(QString::fromStdU16String(f.Memo1->Lines().Text()), white);
  QCOMPARE(QString::fromStdU16String(f.Memo2->Lines().Text()), black);
  QCOMPARE(f.StatusBar1->PanelText(1), QString("Ссылок (White List) %1").arg(white_count));
  QCOMPARE(f.StatusBar1->PanelText(2), QString("Ссылок (Black List) %1").arg(black_count));
  QVERIFY(f.ProgressBar1->isHidden());
  for (QPushButton* button : {f.Button1, f.Button2, f.Button3, f.Button4, f.Button5}) {
    QVERIFY(button->isEnabled());
  }
  for (QLineEdit* edit : {static_cast<QLineEdit*>(f.Edit1), static_cast<QLineEdit*>(f.Edit2)}) {
    QVERIFY(edit->isEnabled() && !edit->isReadOnly());
  }
  QVERIFY(!f.Memo1->isReadOnly() && !f.Memo2->isReadOnly());
  // The keyboard carries on from the button that started the run.
  QCOMPARE(f.focusWidget(), f.Button3);
}

void MainWindowTest::runDoneNamesListsNotReadAsUtf8_data() {
  QTest::addColumn<QByteArray>("expected");
  QTest::addColumn<QString>("second_line");  // empty: none
  for (const auto& c : window_cases::kNotUtf8) {
    const bool none = c.before_path.empty() && c.after_path.empty();
    QTest::newRow(c.name) << QByteArray::fromStdString(c.expected)
                          << (none ? QString()
                                   : QString::fromStdU16String(c.before_path) + "%1" +
                                         QString::fromStdU16String(c.after_path));
  }
}

// Under a UTF-8 locale, the message that ends a run names a list that was
// not read as the UTF-8 it should be, below its usual text.
void MainWindowTest::runDoneNamesListsNotReadAsUtf8() {
  QFETCH(QByteArray, expected);
  QFETCH(QString, second_line);
  form_ = std::make_unique<TForm1>(tessarin::CodePage::FromLocale("ru_RU.UTF-8", "UTF-8"));
  Show();
  ModalDriver driver;
  driver.CloseMessage();
  const QString expected_path = WriteFile("expected.txt", expected);
  RunWith(WriteFile("site.txt", "http://пример.рф/\r\n"), expected_path, driver);

  QCOMPARE(driver.messages.size(), 1);
  QString text = "Обработка списков ссылок выполнена!";
  if (!second_line.isEmpty()) text += "\n" + second_line.arg(expected_path);
  QCOMPARE(driver.messages.front().text, text);
  QCOMPARE(form_->Memo1->Lines().Text(), u"http://пример.рф\r\n");
}

void MainWindowTest::refusesMissingOrEqualPaths_data() {
  QTest::addColumn<QString>("site");
  QTest::addColumn<QString>("expected");
  for (const auto& c : window_cases::kPathRefusal) {
    QTest::newRow(c.name) << QString::fromStdU16String(c.site)
                          << QString::fromStdU16String(c.expected);
  }
}

void MainWindowTest::refusesMissingOrEqualPaths() {
  QFETCH(QString, site);
  QFETCH(QString, expected);
  Show();
  TForm1& f = *form_;
  f.Memo1->setPlainText("kept");
  bool busy_cursor = true;
  ModalDriver driver;
  driver.CloseMessage([&] { busy_cursor = QApplication::overrideCursor() != nullptr; });
  RunWith(site, expected, driver);

  QCOMPARE(driver.messages.size(), 1);
  QCOMPARE(driver.messages[0].text, "Не выбраны файлы списков ссылок или неверно указаны пути!");
  QCOMPARE(driver.messages[0].title, "Tessarin");
  QCOMPARE(driver.messages[0].icon, QMessageBox::Information);
  QVERIFY(!busy_cursor);
  QCOMPARE(f.Memo1->toPlainText(), "kept");
  QCOMPARE(f.StatusBar1->PanelText(1), "Ссылок (White List) 0");
  QVERIFY(!f.ProgressBar1->isVisible());
}

void MainWindowTest::failingLoadKeepsOldResults_data() {
  QTest::addColumn<bool>("site_fails");
  QTest::addColumn<QString>("bad_name");
  QTest::addColumn<QString>("reason");
  QTest::newRow("site list missing") << true << "missing.txt" << "Нет такого файла или каталога";
  QTest::newRow("expected list missing") << false << "missing.txt"
                                         << "Нет такого файла или каталога";
  QTest::newRow("expected list is a folder") << false << "folder" << "Это каталог";
}

void MainWindowTest::failingLoadKeepsOldResults() {
  QFETCH(bool, site_fails);
  QFETCH(QString, bad_name);
  QFETCH(QString, reason);
  Show();
  TForm1& f = *form_;
  const QString site = WriteFile("site.txt", "http://a.example/\r\n");
  const QString expected = WriteFile("expected.txt", "a.example\r\nb.example\r\n");
  // A site list read in full before the expected list fails changes nothing.
  const QString other_site =
      WriteFile("other site.txt", "http://z.example/\r\nhttp://a.example/\r\n");
  QVERIFY(QDir(dir_->path()).mkdir("folder"));
  const QString bad = dir_->filePath(bad_name);
  {
    ModalDriver first_run;
    first_run.CloseMessage();
    RunWith(site, expected, first_run);
  }

  bool busy_cursor = true;
  bool commands_enabled = false;
  ModalDriver driver;
  driver.CloseMessage([&] {
    busy_cursor = QApplication::overrideCursor() != nullptr;
    commands_enabled = f.Button3->isEnabled() && f.Edit1->isEnabled();
  });
  RunWith(site_fails ? bad : other_site, site_fails ? expected : bad, driver);

  QCOMPARE(driver.messages.size(), 1);
  const ModalDriver::Message& report = driver.messages.front();
  QCOMPARE(report.text, QString("Не удаётся открыть файл \"%1\". %2.").arg(bad, reason));
  QCOMPARE(report.title, "Tessarin");
  QCOMPARE(report.icon, QMessageBox::Critical);
  QCOMPARE(report.owner, &f);
  QCOMPARE(report.button_count, 1);
  QVERIFY(!busy_cursor);
  QVERIFY(commands_enabled);

  QCOMPARE(f.Memo1->toPlainText(), "http://a.example\n");
  QCOMPARE(f.Memo2->toPlainText(), "http://b.example\n");
  QCOMPARE(f.StatusBar1->PanelText(1), "Ссылок (White List) 1");
  QCOMPARE(f.StatusBar1->PanelText(2), "Ссылок (Black List) 1");
  QVERIFY(!f.ProgressBar1->isVisible());
  // The lines kept are explained as the run that made them found them.
  QCOMPARE(Details(driver, f.Memo1, 0),
           "Ссылка http://a.example найдена в строке 1 списка ссылок сайта:\n"
           "http://a.example/\nСтрок с этой ссылкой: 1.");
}

void MainWindowTest::failingRunLeavesWindowConsistent_data() {
  QTest::addColumn<int>("fail_at");
  // One site line and two expected ones: steps 1 to 3 normalise, 4 lies
  // between, 5 and 6 classify.
  QTest::newRow("while normalising") << 1;
  QTest::newRow("at the last step") << 6;
}

// Running out of memory part-way through a run is reported in words and
// leaves the bar hidden, the commands back, and counts that agree with the
// emptied boxes, not the previous run's.
void MainWindowTest::failingRunLeavesWindowConsistent() {
  QFETCH(int, fail_at);
  Show();
  TForm1& f = *form_;
  const QString site = WriteFile("site.txt", "http://a.example/\r\n");
  const QString expected = WriteFile("expected.txt", "a.example\r\nb.example\r\n");
  {
    ModalDriver first_run;
    first_run.CloseMessage();
    RunWith(site, expected, first_run);
  }
  QCOMPARE(f.StatusBar1->PanelText(1), "Ссылок (White List) 1");

  FailRunAtStep(f, fail_at);
  bool bar_hidden_at_report = false;
  ModalDriver driver;
  driver.CloseMessage([&] { bar_hidden_at_report = f.ProgressBar1->isHidden(); });
  RunWith(site, expected, driver);

  QCOMPARE(driver.messages.size(), 1);
  QCOMPARE(driver.messages[0].text, CapacityReport());
  QCOMPARE(driver.messages[0].icon, QMessageBox::Critical);
  QCOMPARE(driver.messages[0].owner, &f);
  QVERIFY(bar_hidden_at_report);
  QVERIFY(f.ProgressBar1->isHidden());
  QCOMPARE(f.Memo1->toPlainText(), "");
  QCOMPARE(f.Memo2->toPlainText(), "");
  QCOMPARE(f.StatusBar1->PanelText(1), "Ссылок (White List) 0");
  QCOMPARE(f.StatusBar1->PanelText(2), "Ссылок (Black List) 0");
  QVERIFY(f.Button3->isEnabled() && f.Edit1->isEnabled() && !f.Memo1->isReadOnly());
  // Nor is there a report, of this run or of the one before.
  const std::unique_ptr<QMenu> menu(f.Memo1->NewContextMenu(0));
  QAction* save = MenuItem(menu.get(), kSaveReportItem);
  QVERIFY(save != nullptr && !save->isEnabled());
}

// Counts up to ten million are drawn whole in their panels at the designed
// window size, as the bar's own painting elides them; the link label on the
// bar keeps the window's font.
void MainWindowTest::countsShowWholeInStatusBar() {
  Show();
  TForm1& f = *form_;
  QCOMPARE(f.size(), QSize(632, 503));
  const QList<QPair<int, QString>> largest = {{1, "Ссылок (White List) 10000000"},
                                              {2, "Ссылок (Black List) 10000000"}};
  for (const auto& [panel, text] : largest) {
    f.StatusBar1->SetPanelText(panel, text);
    QCOMPARE(f.StatusBar1->ShownText(panel), text);
  }
  QCOMPARE(f.StatusBar1->PanelWidth(1), 150);
  QCOMPARE(f.Label5->font().stretch(), f.font().stretch());
}

// The tops of the list headings' tallest glyphs ("Б", "й") lie inside the
// panels that clip them.
void MainWindowTest::listHeadingsShowWhole() {
  Show();
  for (QLabel* label : {form_->Label3, form_->Label4}) {
    const QFontMetrics metrics = label->fontMetrics();
    const int glyph_top = metrics.ascent() + metrics.tightBoundingRect(label->text() + "Бй").top();
    QVERIFY2(label->y() + glyph_top >= 0,
             qPrintable(QString("%1 at %2").arg(label->text()).arg(label->y() + glyph_top)));
    QCOMPARE(label->x(), 2);
  }
}

void MainWindowTest::ignoresCommandsWhileRunning() {
  Show();
  TForm1& f = *form_;
  const QString site = WriteFile("site.txt", "http://a.example/\r\n");
  const QString expected = WriteFile("expected.txt", "a.example\r\n");
  f.Memo1->setPlainText("old");

  bool busy_cursor = false;
  bool bar_shown = false;
  bool fields_off = false;
  bool menu_items_off = false;
  WhileRunning(f, [&] {
    busy_cursor = QApplication::overrideCursor() != nullptr &&
                  QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    bar_shown = f.ProgressBar1->isVisible() && f.ProgressBar1->maximum() == 4;
    // None of these may start anything: no dialog, no second run.
    f.OpenDialog1->SetNextFileName(dir_->filePath("chosen.txt"));
    f.SaveDialog1->SetNextFileName(dir_->filePath("chosen.txt"));
    for (QPushButton* button : {f.Button1, f.Button2, f.Button3, f.Button4, f.Button5}) {
      QTest::mouseClick(button, Qt::LeftButton);
    }
    QTest::keyClicks(f.Edit1, "typed");
    fields_off = !f.Edit1->isEnabled() && !f.Edit2->isEnabled() && f.Memo1->isReadOnly() &&
                 f.Memo2->isReadOnly();
    const std::unique_ptr<QMenu> menu(f.Memo2->NewContextMenu(0));
    const QAction* details = MenuItem(menu.get(), kDetailsItem);
    const QAction* save = MenuItem(menu.get(), kSaveReportItem);
    menu_items_off = details != nullptr && !details->isEnabled() && save != nullptr &&
                     !save->isEnabled();
  });
  ModalDriver driver;
  driver.CloseMessage();
  RunWith(site, expected, driver);
  QTest::qWait(50);

  QVERIFY(busy_cursor);
  QVERIFY(bar_shown);
  QVERIFY(fields_off);
  QVERIFY(menu_items_off);
  QCOMPARE(driver.messages.size(), 1);
  QCOMPARE(f.Edit1->text(), site);
  QVERIFY(!QFile::exists(dir_->filePath("chosen.txt")));
  // The answers nobody asked for are still waiting: no dialog ran.
  f.Button1->click();
  QCOMPARE(f.Edit1->text(), dir_->filePath("chosen.txt"));
  f.Button4->click();
  QCOMPARE(ReadFile(dir_->filePath("chosen.txt")), QByteArray("http://a.example\r\n"));
}

void MainWindowTest::closingDuringRunWaitsForItsEnd_data() {
  QTest::addColumn<bool>("fails");
  QTest::newRow("run completes") << false;
  QTest::newRow("run runs out of memory") << true;
}

// Long result lists are made into the boxes' texts away from the window's
// thread: the window goes on repainting after the run's last step, while the
// boxes are still empty, and the boxes then hold the lists whole.
void MainWindowTest::repaintsWhileTheBoxesAreFilled() {
  Show();
  TForm1& f = *form_;
  // Making the text of so many lines takes far longer than the few
  // milliseconds between two turns of the window's event loop.
  constexpr int kExpectedLines = 150000;
  QByteArray expected;
  QString black;
  for (int i = 0; i < kExpectedLines; ++i) {
    const QByteArray host = "h" + QByteArray::number(i) + ".example";
    expected += host + "\r\n";
    if (i > 0) black += "http://" + QString::fromLatin1(host) + "\r\n";
  }
  constexpr std::uint64_t kSteps = 1 + 2 * kExpectedLines + 1;
  bool last_step_done = false;
  f.SetStepHook([&](std::uint64_t done) { last_step_done = done == kSteps; });

  class PaintsWhileFilling : public QObject {
   public:
    std::function<bool()> filling;
    int paints = 0;

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint && filling()) ++paints;
      return QObject::eventFilter(watched, event);
    }
  } counter;
  counter.filling = [&] { return last_step_done && f.Memo2->document()->isEmpty(); };
  f.installEventFilter(&counter);
  QTimer repaint;
  connect(&repaint, &QTimer::timeout, &f, [&] { f.update(); });
  repaint.start(1);

  ModalDriver driver;
  driver.CloseMessage();
  RunWith(WriteFile("site.txt", "http://h0.example/\r\n"), WriteFile("expected.txt", expected),
          driver);
  repaint.stop();
  f.removeEventFilter(&counter);

  QVERIFY(last_step_done);
  QVERIFY2(counter.paints > 0, "the window repainted while its boxes were filled");
  QCOMPARE(QString::fromStdU16String(f.Memo1->Lines().Text()), "http://h0.example\r\n");
  QCOMPARE(QString::fromStdU16String(f.Memo2->Lines().Text()), black);
  QCOMPARE(f.StatusBar1->PanelText(2), "Ссылок (Black List) " + QString::number(kExpectedLines - 1));
}

// Closing the window during a run leaves it open, its commands off, until
// the run has ended and its message is answered; then the window closes and
// the program ends.
void MainWindowTest::closingDuringRunWaitsForItsEnd() {
  QFETCH(bool, fails);
  TForm1& f = *form_;
  // Long enough for the run to handle events again after the close.
  constexpr int kSiteLines = 200000;
  f.Edit1->setText(WriteFile("site.txt", QByteArray("http://a.example/\r\n").repeated(kSiteLines)));
  f.Edit2->setText(WriteFile("expected.txt", "a.example\r\n"));
  if (fails) FailRunAtStep(f, kSiteLines + 1);

  bool closed = true;
  bool shown_after_close = false;
  WhileRunning(f, [&] {
    closed = f.close();
    shown_after_close = f.isVisible() && !f.Button3->isEnabled();
  });
  bool shown_at_message = false;
  bool still_running_at_message = false;
  ModalDriver driver;
  driver.CloseMessage([&] {
    shown_at_message = f.isVisible();
    still_running_at_message = !f.ProgressBar1->isHidden() && !f.Button3->isEnabled();
  });
  QTimer::singleShot(0, &f, [&] { QTest::mouseClick(f.Button3, Qt::LeftButton); });
  bool timed_out = false;
  QTimer::singleShot(10000, &f, [&] {
    timed_out = true;
    QCoreApplication::quit();
  });

  QCOMPARE(static_cast<TApplication*>(qApp)->Run(f), 0);

  QVERIFY(!timed_out);
  QVERIFY(!closed);
  QVERIFY(shown_after_close);
  QCOMPARE(driver.messages.size(), 1);
  QCOMPARE(driver.messages[0].owner, &f);
  QVERIFY(shown_at_message);
  QVERIFY(!f.isVisible());
  QVERIFY(f.ProgressBar1->isHidden());
  if (fails) {
    QCOMPARE(driver.messages[0].text, CapacityReport());
  } else {
    QCOMPARE(driver.messages[0].text, "Обработка списков ссылок выполнена!");
    QVERIFY(still_running_at_message);
    QCOMPARE(QString::fromStdU16String(f.Memo1->Lines().Text()), "http://a.example\r\n");
  }
}

void MainWindowTest::closingWhenIdleEndsTheProgram() {
  TForm1& f = *form_;
  QTimer::singleShot(0, &f, [&] { f.close(); });
  bool timed_out = false;
  QTimer::singleShot(10000, &f, [&] {
    timed_out = true;
    QCoreApplication::quit();
  });
  QCOMPARE(static_cast<TApplication*>(qApp)->Run(f), 0);
  QVERIFY(!timed_out);
}

void MainWindowTest::browseFillsPathFields() {
  Show();
  TForm1& f = *form_;
  const QString site = dir_->filePath("site.txt");
  const QString expected = dir_->filePath("not yet there.txt");
  f.OpenDialog1->SetNextFileName(site);
  QTest::mouseClick(f.Button1, Qt::LeftButton);
  QCOMPARE(f.Edit1->text(), site);
  // The shared dialog offers the last path it returned, whichever button used it.
  QCOMPARE(f.OpenDialog1->selectedFiles(), QStringList{site});

  f.OpenDialog1->SetNextFileName(expected);
  QTest::mouseClick(f.Button2, Qt::LeftButton);
  QCOMPARE(f.Edit2->text(), expected);
  QCOMPARE(f.Edit1->text(), site);
  QCOMPARE(f.OpenDialog1->selectedFiles(), QStringList{expected});
}

void MainWindowTest::saveWritesWhatTheBoxHolds() {
  Show();
  TForm1& f = *form_;
  ModalDriver driver;
  driver.CloseMessage();
  RunWith(WriteFile("site.txt", "http://x\xc2\xa0y\xe2\x80\xa8z.example/\r\n"),
          WriteFile("expected.txt", "x\xc2\xa0y\xe2\x80\xa8z.example\r\nc.test\r\n"), driver);

  // Before the first save and after it, the save dialog offers the last file.
  const QString white = dir_->filePath("white.txt");
  f.SaveDialog1->SetNextFileName(white);
  QTest::mouseClick(f.Button4, Qt::LeftButton);
  QCOMPARE(ReadFile(white), QByteArray("http://x\xc2\xa0y\xe2\x80\xa8z.example\r\n"));
  QCOMPARE(f.SaveDialog1->selectedFiles(), QStringList{white});

  // The user's edits are saved too, and the special characters survive them.
  f.Memo1->setFocus();
  f.Memo1->moveCursor(QTextCursor::End);
  QTest::keyClicks(f.Memo1, "http://e.test");
  f.SaveDialog1->SetNextFileName(white);
  QTest::mouseClick(f.Button4, Qt::LeftButton);
  QCOMPARE(ReadFile(white),
           QByteArray("http://x\xc2\xa0y\xe2\x80\xa8z.example\r\nhttp://e.test"));

  // The same name again for the Black List replaces the file.
  f.SaveDialog1->SetNextFileName(white);
  QTest::mouseClick(f.Button5, Qt::LeftButton);
  QCOMPARE(ReadFile(white), QByteArray("http://c.test\r\n"));

  // An empty box gives an empty file.
  f.Memo2->setFocus();
  f.Memo2->selectAll();
  QTest::keyClick(f.Memo2, Qt::Key_Delete);
  const QString empty = dir_->filePath("empty.txt");
  f.SaveDialog1->SetNextFileName(empty);
  QTest::mouseClick(f.Button5, Qt::LeftButton);
  QCOMPARE(ReadFile(empty), QByteArray());

  // A failed save is reported and leaves the box as it was.
  driver.CloseMessage();
  f.SaveDialog1->SetNextFileName(dir_->filePath("no folder/black.txt"));
  QTest::mouseClick(f.Button5, Qt::LeftButton);
  QTRY_VERIFY(driver.Finished());
  QCOMPARE(driver.messages.size(), 2);
  QCOMPARE(driver.messages[1].icon, QMessageBox::Critical);
  QVERIFY2(driver.messages[1].text.startsWith("Не удаётся создать файл"),
           qPrintable(driver.messages[1].text));
  QCOMPARE(f.Memo2->toPlainText(), "");
}

void MainWindowTest::saveDialogAppendsSuffixAndAsksBeforeReplacing() {
  Show();
  TForm1& f = *form_;
  f.Memo1->SetLines(tessarin::LinkList(u"http://a.example\r\n"));
  f.Memo2->SetLines(tessarin::LinkList(u"http://b.example\r\n"));
  const QString typed = dir_->filePath("white");
  const QString saved = typed + ".txt";

  // Typing a full path without extension into the name field saves to it
  // with ".txt".
  ModalDriver driver;
  driver.Then([&](QWidget* dialog) {
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(name != nullptr);
    name->clear();
    QTest::keyClicks(name, typed);
    QTest::keyClick(name, Qt::Key_Return);
  });
  QTest::mouseClick(f.Button4, Qt::LeftButton);
  QTRY_VERIFY(driver.Finished());
  QCOMPARE(ReadFile(saved), QByteArray("http://a.example\r\n"));

  // The Black List's save opens on that file; replacing it needs a yes.
  QString offered;
  driver.Then([&](QWidget* dialog) {
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    offered = QDir(static_cast<QFileDialog*>(dialog)->directory()).filePath(name->text());
    QTest::keyClick(name, Qt::Key_Return);
  });
  QString title;
  QString text;
  driver.Then([&](QWidget* question) {
    auto* box = qobject_cast<TMessageBox*>(question);
    QVERIFY(box != nullptr);
    title = box->windowTitle();
    text = box->GivenText();
    box->button(QMessageBox::No)->click();
  });
  driver.Then([&](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  QTest::mouseClick(f.Button5, Qt::LeftButton);
  QTRY_VERIFY(driver.Finished());
  QCOMPARE(offered, saved);
  // Captioned with the program's name alone, which no title bar cuts.
  QCOMPARE(title, "Tessarin");
  QCOMPARE(text, "white.txt уже существует.\nЗаменить его?");
  QCOMPARE(ReadFile(saved), QByteArray("http://a.example\r\n"));
  QCOMPARE(driver.unexpected, 0);
}

// Before a run, each box's menu ends in the two items after Qt's own; there
// is no report to save, and no line to tell of.
void MainWindowTest::contextMenuBeforeRun() {
  Show();
  TForm1& f = *form_;
  for (TMemo* memo : {f.Memo1, f.Memo2}) {
    QMenu* menu = OpenContextMenu(memo, 0, Opened::kByMouse);
    QVERIFY(menu != nullptr);
    const QList<QAction*> items = menu->actions();
    // Qt's own items, from Undo to Select All, then a separator and ours.
    QVERIFY(items.size() > 4);
    QCOMPARE(items.front()->objectName(), "edit-undo");
    QCOMPARE(items[items.size() - 4]->objectName(), "select-all");
    QVERIFY(items[items.size() - 3]->isSeparator());
    QCOMPARE(items[items.size() - 2]->text(), kDetailsItem);
    QVERIFY(!items[items.size() - 2]->isEnabled());
    QCOMPARE(items.back()->text(), kSaveReportItem);
    QVERIFY(!items.back()->isEnabled());
    menu->close();
  }
}

// Shift+F10 opens a box's menu where the Menu key does, at the text cursor,
// for the cursor's line.
void MainWindowTest::shiftF10OpensTheMenuAtTheTextCursor() {
  Show();
  RunExample();
  for (TMemo* memo : {form_->Memo1, form_->Memo2}) {
    QMenu* menu = OpenContextMenu(memo, 1, Opened::kByShiftF10);
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->pos(), memo->viewport()->mapToGlobal(memo->cursorRect().center()));
    QVERIFY(MenuItem(menu, kDetailsItem) != nullptr);
    menu->close();
  }
  ModalDriver driver;
  QCOMPARE(Details(driver, form_->Memo1, 1, Opened::kByShiftF10),
           "Ссылка http://beta.example найдена в строке 2 списка ссылок сайта:\n"
           "http://notbeta.example/\nСтрок с этой ссылкой: 1.\n"
           "Она встречается только внутри более длинного имени (как example.com в "
           "notexample.com).");
  QCOMPARE(driver.unexpected, 0);
}

void MainWindowTest::linkDetailsOffered_data() {
  QTest::addColumn<bool>("run");
  QTest::addColumn<bool>("white");
  QTest::addColumn<QString>("typed");  // at the start of the box, before the menu opens
  QTest::addColumn<int>("line");       // -1: the empty area below the last line
  QTest::addColumn<bool>("keyboard");
  QTest::addColumn<bool>("offered");
  QTest::newRow("before a run") << false << true << "" << 0 << false << false;
  QTest::newRow("before a run, a line typed") << false << true << "http://alpha.example" << 0
                                              << true << false;
  QTest::newRow("a line of the run") << true << true << "" << 0 << false << true;
  QTest::newRow("a line of the run, by keyboard") << true << false << "" << 3 << true << true;
  QTest::newRow("the empty line after the last") << true << true << "" << 3 << false << false;
  QTest::newRow("the empty line after the last, by keyboard")
      << true << false << "" << 4 << true << false;
  QTest::newRow("below the last line") << true << true << "" << -1 << false << false;
  // Its details say it is not the run's.
  QTest::newRow("a line changed") << true << true << "x" << 0 << false << true;
}

// The details are offered for the lines of a box after a run, not before
// one, nor below the last line.
void MainWindowTest::linkDetailsOffered() {
  QFETCH(bool, run);
  QFETCH(bool, white);
  QFETCH(QString, typed);
  QFETCH(int, line);
  QFETCH(bool, keyboard);
  QFETCH(bool, offered);
  Show();
  if (run) RunExample();
  TMemo* memo = white ? form_->Memo1 : form_->Memo2;
  memo->setFocus();
  memo->moveCursor(QTextCursor::Start);
  QTest::keyClicks(memo, typed);
  QMenu* menu = nullptr;
  if (line >= 0) {
    menu = OpenContextMenu(memo, line, keyboard ? Opened::kByKeyboard : Opened::kByMouse);
  } else {
    const QRect last = memo->cursorRect(QTextCursor(memo->document()->lastBlock()));
    const QPoint below(5, last.bottom() + last.height());
    QVERIFY(below.y() < memo->viewport()->height());
    menu = ClickForContextMenu(memo, below);
  }
  QVERIFY(menu != nullptr);
  QCOMPARE(DetailsOffered(menu), offered);
}

void MainWindowTest::linkDetails_data() {
  QTest::addColumn<bool>("white");
  QTest::addColumn<int>("line");
  QTest::addColumn<bool>("keyboard");
  QTest::addColumn<QString>("message");
  for (const auto& c : window_cases::kDetails) {
    QTest::newRow(c.name) << c.white << c.line << c.by_keyboard
                          << QString::fromStdU16String(c.message);
  }
  QTest::newRow("black, same site")
      << false << 3 << true
      << "Ссылка http://shop.delta.example не найдена в списке ссылок сайта.\n"
         "Строка 6 списка ссылок сайта ведёт на тот же сайт (тот же регистрируемый домен):\n"
         "https://www.delta.example/";
}

// The details of a line the run put in a box say what its report row says.
void MainWindowTest::linkDetails() {
  QFETCH(bool, white);
  QFETCH(int, line);
  QFETCH(bool, keyboard);
  QFETCH(QString, message);
  Show();
  RunExample();
  ModalDriver driver;
  TMemo* memo = white ? form_->Memo1 : form_->Memo2;
  QCOMPARE(Details(driver, memo, line, keyboard ? Opened::kByKeyboard : Opened::kByMouse),
           message);
  QCOMPARE(driver.unexpected, 0);
}

// A missing link that stands in a site line past the 4096 characters that
// are read: the details say that the line is only read in part.
void MainWindowTest::linkDetailsOfALinkPastTheReadPartOfALine() {
  const std::string long_line = "http://" + std::string(5000, 'x') + ".b.example/";
  const std::string site_bytes = "http://c.example/\r\n" + long_line + "\r\n";
  tessarin::LinkList site(QString::fromStdString(site_bytes).toStdU16String());
  tessarin::LinkList expected(u"b.example");
  tessarin::NormalizeList(site, [] {});  // as a run leaves its lists
  RunEvidence evidence(site, expected, {});
  evidence.Keep(tessarin::ByteBuffer(site_bytes.begin(), site_bytes.end()),
                tessarin::CodePage("UTF-8"), "site.txt");
  QCOMPARE(QString::fromStdU16String(evidence.Explain(u"http://b.example", false)),
           "Ссылка http://b.example не найдена в списке ссылок сайта.\n"
           "Строка 2 списка ссылок сайта длиннее 4096 символов, и читается только её начало; "
           "ссылка стоит в ней дальше:\nhttp://" +
               QString(493, 'x') + "…");
}

// A line the user has typed or changed is not the run's, even where it reads
// like one of its lines; undone, it is again. The run's lines keep their
// details wherever edits move them.
void MainWindowTest::linkDetailsOfChangedLines() {
  Show();
  RunExample();
  TMemo* memo = form_->Memo1;
  const QString alpha =
      "Ссылка http://alpha.example найдена в строке 1 списка ссылок сайта:\n"
      "https://www.Alpha.example/page\nСтрок с этой ссылкой: 1.";
  ModalDriver driver;
  QTextCursor cursor(memo->document()->firstBlock());
  cursor.movePosition(QTextCursor::EndOfBlock);
  memo->setTextCursor(cursor);
  memo->setFocus();
  QTest::keyClick(memo, Qt::Key_X);
  QTest::keyClick(memo, Qt::Key_Backspace);
  QCOMPARE(memo->document()->firstBlock().text(), "http://alpha.example");
  QCOMPARE(Details(driver, memo, 0), kNotInRun);

  while (memo->document()->isUndoAvailable()) QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(Details(driver, memo, 0), alpha);

  memo->moveCursor(QTextCursor::Start);
  QTest::keyClick(memo, Qt::Key_Return);
  QTest::keyClick(memo, Qt::Key_Up);
  QTest::keyClicks(memo, "http://beta.example");
  QCOMPARE(Details(driver, memo, 0), kNotInRun);
  QCOMPARE(Details(driver, memo, 1), alpha);
  QCOMPARE(driver.unexpected, 0);
}

// The report of the last run is saved through its own dialog, complete, or
// not at all with the window's error report; a new run's report is its own.
void MainWindowTest::saveReport() {
  Show();
  TForm1& f = *form_;
  RunExample();
  ModalDriver driver;
  const QString path = dir_->filePath("report.csv");
  f.SaveDialog2->SetNextFileName(path);
  QVERIFY(Choose(OpenContextMenu(f.Memo2, 0, Opened::kByMouse), kSaveReportItem));
  const QByteArray header =
      "\xEF\xBB\xBF"
      "expected_line,entry,list,site_line,site_text,site_lines,partial,hint,hint_site_line,"
      "hint_site_text\r\n";
  const QByteArray report = ReadFile(path);
  QVERIFY2(report.startsWith(header +
                             "1,alpha.example,white,1,https://www.Alpha.example/page,1,no,,,\r\n"
                             "2,beta.example,white,2,http://notbeta.example/,1,yes,,,\r\n"),
           report.constData());
  QVERIFY2(report.contains("\r\n4,пример.рф,black,,,0,no,idn,3,https://xn--e1afmkfd.xn--p1ai/"
                           "путь\r\n"),
           report.constData());
  QCOMPARE(report.count("\r\n"), 8);

  driver.CloseMessage();
  f.SaveDialog2->SetNextFileName(dir_->filePath("no folder/report.csv"));
  QVERIFY(Choose(OpenContextMenu(f.Memo1, 0, Opened::kByKeyboard), kSaveReportItem));
  QTRY_VERIFY(driver.Finished());
  QCOMPARE(driver.messages.size(), 1);
  QCOMPARE(driver.messages[0].icon, QMessageBox::Critical);
  QVERIFY2(driver.messages[0].text.startsWith("Не удаётся создать файл"),
           qPrintable(driver.messages[0].text));

  driver.CloseMessage();
  RunWith(WriteFile("site 2.txt", "http://a.example/\r\n"),
          WriteFile("expected 2.txt", "c.example\r\n"), driver);
  f.SaveDialog2->SetNextFileName(path);
  QVERIFY(Choose(OpenContextMenu(f.Memo1, 0, Opened::kByMouse), kSaveReportItem));
  QCOMPARE(ReadFile(path), header + "1,c.example,black,,,0,no,,,\r\n");
  QCOMPARE(Details(driver, f.Memo2, 0),
           "Ссылка http://c.example не найдена в списке ссылок сайта.");
  QCOMPARE(driver.unexpected, 0);
}

void MainWindowTest::messagesWrapLongWords_data() {
  QTest::addColumn<QString>("name");  // of the missing site list
  QTest::addColumn<QByteArray>("site");
  QTest::addColumn<int>("line");  // of the White List whose details are shown; -1: none
  const QString long_name = QString("отчёт_по_ссылкам_").repeated(8) + "сайта.txt";
  QTest::newRow("error naming a file") << long_name << QByteArray() << -1;
  QTest::newRow("details of a long site line") << QString() << kHintSite << 2;
  QTest::newRow("details of a long line of letters and marks")
      << QString()
      << "http://long.example/" + QByteArray("e\xcc\x81\xf0\x9f\x98\x80").repeated(300) + "\r\n"
      << 0;
  // Hangul syllables of conjoining letters (U+1100 U+1161), a family joined
  // by zero-width joiners (U+1F468 U+200D U+1F469).
  QTest::newRow("details of a long line of joined letters")
      << QString()
      << "http://long.example/" +
             QByteArray("\xe1\x84\x80\xe1\x85\xa1\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9")
                 .repeated(100) +
             "\r\n"
      << 0;
}

// A message whose words are longer than a line wraps them inside the box,
// between whole characters, rather than cutting them at its right edge.
void MainWindowTest::messagesWrapLongWords() {
  QFETCH(QString, name);
  QFETCH(QByteArray, site);
  QFETCH(int, line);
  Show();
  TForm1& f = *form_;
  QString given;
  QString shown;
  bool fits = false;
  if (line >= 0) {
    ModalDriver run;
    run.CloseMessage();
    RunWith(WriteFile("site.txt", site), WriteFile("expected.txt", kHintExpected), run);
  }
  ModalDriver driver;
  driver.Then([&](QWidget* modal) {
    auto* box = qobject_cast<TMessageBox*>(modal);
    QVERIFY(box != nullptr);
    const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    QVERIFY(label != nullptr);
    given = box->GivenText();
    shown = label->text();
    const QRect needed = label->fontMetrics().boundingRect(
        QRect(0, 0, label->width(), 1 << 20), Qt::TextWordWrap, shown);
    fits = needed.width() <= label->width() &&
           box->width() <= box->screen()->availableGeometry().width();
    box->accept();
  });
  if (line < 0) {
    f.Edit1->setText(dir_->filePath(name));
    f.Edit2->setText(WriteFile("expected.txt", "a.example\r\n"));
    QTest::mouseClick(f.Button3, Qt::LeftButton);
  } else {
    QVERIFY(Choose(OpenContextMenu(f.Memo1, line, Opened::kByMouse), kDetailsItem));
  }
  QTRY_VERIFY(driver.Finished());
  QVERIFY2(given.contains(name), qPrintable(given));
  QVERIFY2(fits, qPrintable(shown));
  // Only breaks added: no character lost, none split from its mark.
  QCOMPARE(QString(shown).remove(QChar(0x200B)), given);
  QVERIFY(!shown.contains(QString(QChar(0x200B)) + QChar(0x0301)));
  // Every break between two whole characters, as Qt draws them.
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, given);
  qsizetype at = 0;
  for (const QChar unit : shown) {
    if (unit != QChar(0x200B)) {
      ++at;
      continue;
    }
    graphemes.setPosition(at);
    QVERIFY2(graphemes.isAtBoundary(), qPrintable(QString::number(at)));
  }
  QCOMPARE(driver.unexpected, 0);
}

// The file dialog shows the type and date of a list file whole, and all its
// columns side by side.
void MainWindowTest::fileDialogShowsItsColumnsWhole() {
  Show();
  TForm1& f = *form_;
  QVERIFY(!WriteFile("list.txt", "http://a.example/\r\n").isEmpty());
  f.OpenDialog1->setDirectory(dir_->path());
  f.OpenDialog1->setViewMode(QFileDialog::Detail);
  QStringList cut;
  ModalDriver driver;
  driver.Then([&](QWidget* dialog) {
    auto* files = dialog->findChild<QTreeView*>("treeView");
    QVERIFY(files != nullptr);
    QModelIndex row;
    QTRY_VERIFY([&] {
      const QModelIndexList found = files->model()->match(
          files->model()->index(0, 0, files->rootIndex()), Qt::DisplayRole, "list.txt");
      if (!found.isEmpty()) row = found.front();
      return row.isValid();
    }());
    const QHeaderView* header = files->header();
    const int margin = 2 * (files->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    for (int column = 1; column < header->count(); ++column) {
      const QString text = row.siblingAtColumn(column).data().toString();
      const int right = header->sectionViewportPosition(column) + header->sectionSize(column);
      if (files->fontMetrics().horizontalAdvance(text) + margin > header->sectionSize(column) ||
          right > files->viewport()->width()) {
        cut << text;
      }
    }
    static_cast<QDialog*>(dialog)->reject();
  });
  QTest::mouseClick(f.Button1, Qt::LeftButton);
  QTRY_VERIFY(driver.Finished());
  QVERIFY2(cut.isEmpty(), qPrintable(cut.join(" | ")));
  QCOMPARE(driver.unexpected, 0);
}

void MainWindowTest::cancelledDialogsChangeNothing() {
  Show();
  TForm1& f = *form_;
  f.Edit1->setText("site.txt");
  f.Edit2->setText("expected.txt");
  ModalDriver driver;
  for (int i = 0; i < 4; ++i) {
    driver.Then([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  }
  for (QPushButton* button : {f.Button1, f.Button2, f.Button4, f.Button5}) {
    QTest::mouseClick(button, Qt::LeftButton);
  }
  QTRY_VERIFY(driver.Finished());
  QCOMPARE(f.Edit1->text(), "site.txt");
  QCOMPARE(f.Edit2->text(), "expected.txt");
  QCOMPARE(QDir(dir_->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
  QCOMPARE(driver.unexpected, 0);
}

void MainWindowTest::dropOnPathField_data() {
  QTest::addColumn<QByteArray>("uri_list");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("taken");
  QTest::addColumn<QString>("result");
  const QString path = QDir::temp().filePath("dropped list.txt");
  const QUrl url = QUrl::fromLocalFile(path);
  QTest::newRow("local file") << url.toEncoded() + "\r\n" << url.toString() << true << path;
  // A URI list that names nothing: the field stays as it was.
  QTest::newRow("empty URI list") << QByteArray() << QString() << false << "before";
}

void MainWindowTest::dropOnPathField() {
  QFETCH(QByteArray, uri_list);
  QFETCH(QString, text);
  QFETCH(bool, taken);
  QFETCH(QString, result);
  Show();
  TEdit* edit = form_->Edit2;
  edit->setText("before");
  QMimeData data;
  data.setData("text/uri-list", uri_list);
  if (!text.isEmpty()) data.setText(text);

  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
  QCOMPARE(enter.isAccepted(), taken);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &drop);
  QCOMPARE(edit->text(), result);
}

void MainWindowTest::commandLine_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QStringList>("files");
  QTest::addColumn<int>("status");  // -1: the window opens
  QTest::addColumn<QString>("out");
  QTest::addColumn<QString>("err");
  const QString try_help = "Try 'tessarin --help' for more information.\n";
  QTest::newRow("nothing") << QStringList{} << QStringList{} << -1 << "" << "";
  QTest::newRow("site list") << QStringList{"s.txt"} << QStringList{"s.txt"} << -1 << "" << "";
  QTest::newRow("both lists") << QStringList{"s.txt", "e.txt"} << QStringList{"s.txt", "e.txt"}
                              << -1 << "" << "";
  QTest::newRow("Qt's options left for Qt")
      << QStringList{"-platform", "offscreen", "s.txt", "--style=fusion", "-reverse", "e.txt"}
      << QStringList{"s.txt", "e.txt"} << -1 << "" << "";
  QTest::newRow("dashes") << QStringList{"-", "--", "-e.txt"} << QStringList{"-", "-e.txt"}
                          << -1 << "" << "";
  QTest::newRow("version") << QStringList{"s.txt", "--version"} << QStringList{} << 0
                           << "tessarin (Tessarin) 1.0.0.2\n" << "";
  QTest::newRow("unknown option") << QStringList{"--bogus", "--help"} << QStringList{} << 2 << ""
                                  << "tessarin: unrecognized option '--bogus'\n" + try_help;
  QTest::newRow("three lists") << QStringList{"a", "b", "c"} << QStringList{} << 2 << ""
                               << "tessarin: extra operand 'c'\n" + try_help;
}

void MainWindowTest::commandLine() {
  QFETCH(QStringList, args);
  QFETCH(QStringList, files);
  QFETCH(int, status);
  QFETCH(QString, out);
  QFETCH(QString, err);
  std::vector<std::string> arg_list;
  for (const QString& arg : args) arg_list.push_back(arg.toStdString());
  std::ostringstream out_stream;
  std::ostringstream err_stream;
  const WindowArguments read = ReadWindowArguments(arg_list, out_stream, err_stream);
  QStringList files_read;
  for (const std::string& file : read.list_files) files_read << QString::fromStdString(file);
  QCOMPARE(files_read, files);
  QCOMPARE(read.exit_status.value_or(-1), status);
  QCOMPARE(QString::fromStdString(out_stream.str()), out);
  QCOMPARE(QString::fromStdString(err_stream.str()), err);
}

void MainWindowTest::answersWithoutADisplay_data() {
  QTest::addColumn<QString>("arg");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("out_start");
  QTest::addColumn<QString>("err_start");
  QTest::newRow("help") << "--help" << 0 << "Usage: tessarin [SITE_LIST [EXPECTED_LIST]]\n" << "";
  QTest::newRow("version") << "--version" << 0 << "tessarin (Tessarin) 1.0.0.2\n" << "";
  QTest::newRow("unknown option") << "-x" << 2 << "" << "tessarin: unrecognized option '-x'\n";
}

// The program itself, with no display to open a window on.
void MainWindowTest::answersWithoutADisplay() {
  QFETCH(QString, arg);
  QFETCH(int, status);
  QFETCH(QString, out_start);
  QFETCH(QString, err_start);
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    environment.remove(variable);
  }
  program.setProcessEnvironment(environment);
  program.start(TESSARIN_WINDOW_EXECUTABLE, {arg});
  QVERIFY(program.waitForFinished(30000));
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.exitCode(), status);
  const QString out = QString::fromUtf8(program.readAllStandardOutput());
  const QString err = QString::fromUtf8(program.readAllStandardError());
  // Empty where nothing is expected, else beginning as expected.
  const auto matches = [](const QString& text, const QString& start) {
    return start.isEmpty() ? text.isEmpty() : text.startsWith(start);
  };
  QVERIFY2(matches(out, out_start), qPrintable(out));
  QVERIFY2(matches(err, err_start), qPrintable(err));
  if (arg == "--help") QVERIFY(out.contains("TESSARIN_ENCODING"));
}

// The help and the version that standard output cannot take end in an
// error, as any failed write does.
void MainWindowTest::helpToAFullDiskIsAnError() {
  for (const QString arg : {"--help", "--version"}) {
    QProcess program;
    program.setStandardOutputFile("/dev/full");
    program.start(TESSARIN_WINDOW_EXECUTABLE, {arg});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()),
             "tessarin: error writing standard output: No space left on device\n");
  }
}

// The list files given on the command line fill the path fields, and a run
// reads them from there.
void MainWindowTest::listFilesGivenFillThePathFields() {
  Show();
  TForm1& f = *form_;
  const QString site = WriteFile("сайт.txt", "http://a.example/x\r\n");
  const QString expected = WriteFile("ожидаемые.txt", "a.example\r\nc.test\r\n");
  FillPathFields(f, std::vector<std::string>{QFile::encodeName(site).toStdString()});
  QCOMPARE(f.Edit1->text(), site);
  QCOMPARE(f.Edit2->text(), QString());

  FillPathFields(f, std::vector<std::string>{QFile::encodeName(site).toStdString(),
                                             QFile::encodeName(expected).toStdString()});
  QCOMPARE(f.Edit1->text(), site);
  QCOMPARE(f.Edit2->text(), expected);
  ModalDriver driver;
  driver.CloseMessage();
  f.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  QTest::mouseClick(f.Button3, Qt::LeftButton);
  QTRY_VERIFY(driver.Finished());
  QCOMPARE(driver.messages.front().icon, QMessageBox::Information);
  QCOMPARE(f.Memo1->toPlainText(), "http://a.example\n");
  QCOMPARE(f.Memo2->toPlainText(), "http://c.test\n");
}

// TESSARIN_ENCODING names the window's code page; an unknown name is
// reported once, and the locale's code page is used.
void MainWindowTest::encodingVariable() {
  {
    qputenv(tessarin::kEncodingVariable, "cp1251");
    ModalDriver driver;
    const tessarin::CodePage named = TApplication::ListCodePage();
    QCOMPARE(named.name(), tessarin::CodePage("windows-1251").name());
    QCOMPARE(driver.unexpected, 0);
  }
  {
    qputenv(tessarin::kEncodingVariable, "no-such-encoding");
    ModalDriver driver;
    driver.CloseMessage();
    const tessarin::CodePage locale = TApplication::ListCodePage();
    QTRY_VERIFY(driver.Finished());
    QCOMPARE(driver.unexpected, 0);
    QCOMPARE(driver.messages.size(), 1);
    QCOMPARE(driver.messages.front().icon, QMessageBox::Critical);
    QCOMPARE(driver.messages.front().text,
             QString::fromStdU16String(ErrorReportText(
                 QString::fromUtf8(tessarin::MakeEncodingError("no-such-encoding").what())
                     .toStdU16String())));
    // The locale's here is C.UTF-8: UTF-8, falling back.
    QVERIFY(locale.IsUtf8() && locale.FallsBack());
  }
  qunsetenv(tessarin::kEncodingVariable);
}

// ---- Collecting a site's links ----

namespace {

const QString kCollectItem = "Собрать ссылки с сайта...";

// test_server.py, serving on 127.0.0.1 for as long as the object lives.
class TestServer {
 public:
  TestServer() {
    pipe_ = popen("python3 '" TESSARIN_TEST_SERVER "' --idle 60", "r");
    char line[32] = {};
    if (pipe_ != nullptr && std::fgets(line, sizeof line, pipe_) != nullptr) port_ = std::atoi(line);
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;
  ~TestServer() {
    if (port_ != 0) {
      std::system(("python3 -c \"import urllib.request; urllib.request.urlopen('" +
                   Url("/quit").toStdString() + "')\" >/dev/null 2>&1")
                      .c_str());
    }
    if (pipe_ != nullptr) pclose(pipe_);
  }

  [[nodiscard]] bool Started() const { return port_ != 0; }
  [[nodiscard]] QString Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
  }

 private:
  FILE* pipe_ = nullptr;
  int port_ = 0;
};

// Opens the site path field's context menu as a right click does.
QMenu* SiteFieldMenu(TEdit* edit) {
  const QPoint at = edit->rect().center();
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
  QApplication::sendEvent(edit, &click);
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Types `address` into the address dialog and confirms it.
ModalDriver::Action TypeAddress(const QString& address, QString* title, QString* label) {
  return [=](QWidget* modal) {
    auto* dialog = qobject_cast<QInputDialog*>(modal);
    if (dialog == nullptr) {
      modal->close();
      return;
    }
    *title = dialog->windowTitle();
    *label = dialog->labelText();
    dialog->setTextValue(address);
    dialog->accept();
  };
}

// Answers the question "Остановить сбор ссылок?" with Yes.
ModalDriver::Action AnswerStop(QString* text) {
  return [=](QWidget* modal) {
    auto* box = qobject_cast<TMessageBox*>(modal);
    if (box == nullptr) {
      modal->close();
      return;
    }
    *text = box->GivenText();
    box->button(QMessageBox::Yes)->click();
  };
}

}  // namespace

void MainWindowTest::siteFieldMenuOffersCollecting() {
  Show();
  std::unique_ptr<QMenu> menu(form_->Edit1->NewContextMenu());
  const QList<QAction*> actions = menu->actions();
  QVERIFY(actions.size() > 3);
  QCOMPARE(actions.back()->text(), kCollectItem);
  QVERIFY(actions.back()->isEnabled());
  QVERIFY(actions[actions.size() - 2]->isSeparator());
  // Qt's standard items come first (Undo, Copy, Select All, ...).
  const std::unique_ptr<QMenu> standard(form_->Edit1->createStandardContextMenu());
  for (qsizetype i = 0; i < standard->actions().size(); ++i) {
    QCOMPARE(actions[i]->text(), standard->actions()[i]->text());
  }
  // The expected list's field has no such item.
  std::unique_ptr<QMenu> other(form_->Edit2->NewContextMenu());
  QVERIFY(MenuItem(other.get(), kCollectItem) == nullptr);
}

// The address dialog is as wide as the native window's, its field as wide
// as the dialog allows, its title (as the window manager gets it, the
// program's name added) whole beside the frame's icon and three buttons.
// Where TESSARIN_WINDOW_MANAGER says that one runs, the dialog must have its
// frame, whose title bar gives the buttons' size. What is no address is
// refused at once.
void MainWindowTest::addressDialog() {
  const bool framed = qEnvironmentVariableIsSet("TESSARIN_WINDOW_MANAGER");
  Show();
  TForm1& f = *form_;
  QSize size;
  QRect field;
  QMargins margins;
  int title_bar = 0;
  QString title;
  QFont title_font;
  bool frame_shown = false;
  const window_cases::StartAddressCase& garbage = window_cases::kStartAddress[0];
  ModalDriver driver;
  driver
      .Then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        if (dialog == nullptr) {
          modal->close();
          return;
        }
        const auto bar = [dialog] {
          return dialog->geometry().top() - dialog->frameGeometry().top();
        };
        // The offscreen platform fakes a thin frame, without a title bar.
        frame_shown = framed && QTest::qWaitFor([&] { return bar() > 0; }, 10000);
        size = dialog->size();
        field = dialog->findChild<QLineEdit*>()->geometry();
        margins = dialog->layout()->contentsMargins();
        // As Qt hands it to the window manager.
        title = dialog->windowTitle() + " — " + QGuiApplication::applicationDisplayName();
        title_font = dialog->font();
        title_font.setBold(true);
        // Without a frame, a title bar as high as a line of the title and its margins.
        title_bar = frame_shown ? bar() : QFontMetrics(title_font).height() + 8;
        dialog->setTextValue(QString::fromStdU16String(garbage.typed));
        dialog->accept();
      })
      .CloseMessage();
  QVERIFY(Choose(SiteFieldMenu(f.Edit1), kCollectItem));
  QTRY_VERIFY(driver.Finished());
  QCOMPARE(driver.unexpected, 0);

  QCOMPARE(frame_shown, framed);  // the window manager framed it, where one runs
  QCOMPARE(size.width(), 360);
  QCOMPARE(field.left(), margins.left());
  QCOMPARE(field.right() + 1, size.width() - margins.right());
  const int needed = QFontMetrics(title_font).horizontalAdvance(title) + 4 * title_bar;
  QVERIFY2(needed <= size.width(), qPrintable(QString("%1 needs %2").arg(title).arg(needed)));

  QCOMPARE(driver.messages.size(), 1);
  QCOMPARE(driver.messages[0].text,
           "«" + QString::fromStdU16String(garbage.typed) +
               "» — не адрес сайта. Укажите адрес вида http://example.com/ или "
               "https://example.com/.");
  QVERIFY(!f.Running());
  QCOMPARE(f.Edit1->text(), QString());
}

void MainWindowTest::collectingFillsTheSiteFieldAndDetails() {
  const TestServer server;
  QVERIFY(server.Started());
  Show();
  TForm1& f = *form_;
  const QString site = dir_->filePath("collected.txt");
  f.SaveDialog3->SetNextFileName(site);
  {
    QString title, label;
    ModalDriver driver;
    driver.Then(TypeAddress("  " + server.Url("/mini/") + " ", &title, &label));
    QVERIFY(Choose(SiteFieldMenu(f.Edit1), kCollectItem));
    QTRY_VERIFY(driver.Finished());
    QTRY_VERIFY(!f.Running());
    QCOMPARE(driver.unexpected, 0);
    QCOMPARE(title, "Сбор ссылок с сайта");
    QCOMPARE(label, "Адрес сайта:");
  }
  QCOMPARE(f.Edit1->text(), site);
  QCOMPARE(ReadFile(site), QByteArray("\xEF\xBB\xBF"
                                      "https://one.example/x\r\n"
                                      "https://two.example/\r\n"
                                      "http://three.example/p?q=1&r=2\r\n"
                                      "https://www.example/\r\n"));
  QVERIFY(f.ProgressBar1->isHidden());
  QVERIFY(f.Button3->isEnabled());

  {
    ModalDriver driver;
    driver.CloseMessage();
    RunWith(site, WriteFile("expected.txt", "two.example\r\n"), driver);
  }
  ModalDriver details_driver;
  QCOMPARE(Details(details_driver, f.Memo1, 0),
           "Ссылка http://two.example найдена в строке 2 списка ссылок сайта:\n"
           "https://two.example/\nСтрок с этой ссылкой: 1.\n"
           "Страница: " + server.Url("/mini/") + "\nrel: nofollow noopener\nТекст ссылки: Two link");
}

// The path fields are off, as the buttons are, for the whole crawl, and
// back after it; one stopped before it found any link says so and saves
// nothing.
namespace {

// Answers the save dialog of a collected site list: records the name it
// offers and the folder it shows, then enters `path` as its name.
ModalDriver::Action SaveSiteAs(const QString& path, QString* offered, QString* folder) {
  return [=](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (dialog == nullptr || name == nullptr) {
      modal->close();
      return;
    }
    *offered = name->text();
    *folder = dialog->directory().absolutePath();
    // Set, not typed: typing opens the name's completion, which a desktop
    // shows as a popup that takes the Enter.
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
  };
}

}  // namespace

// The real save dialog offers each collection its own site's name, in the
// folder of the last save, whatever was saved there before. A domain in
// Unicode under localhost is crawled too (libcurl takes any name under
// localhost for the loopback).
void MainWindowTest::siteListDialogOffersTheSitesName() {
  const TestServer server;
  QVERIFY(server.Started());
  Show();
  TForm1& f = *form_;
  const QString folder = QDir(dir_->path()).absolutePath();
  const struct {
    QString address;
    QString name;
  } sites[] = {{server.Url("/mini/"), "127.0.0.1.txt"},
               {QString(server.Url("/mini/")).replace("127.0.0.1", "пример.localhost"),
                "пример.localhost.txt"}};
  for (const auto& site : sites) {
    QString title, label, offered, shown_folder;
    const QString saved = folder + "/saved as " + site.name;
    ModalDriver driver;
    driver.Then(TypeAddress(site.address, &title, &label))
        .Then(SaveSiteAs(saved, &offered, &shown_folder));
    QVERIFY(Choose(SiteFieldMenu(f.Edit1), kCollectItem));
    QTRY_VERIFY(driver.Finished());
    QTRY_VERIFY(!f.Running());
    QCOMPARE(driver.unexpected, 0);
    QCOMPARE(offered, site.name);
    if (&site != &sites[0]) QCOMPARE(shown_folder, folder);
    QCOMPARE(f.Edit1->text(), saved);
    QVERIFY(ReadFile(saved).startsWith("\xEF\xBB\xBFhttps://one.example/x\r\n"));
  }
}

void MainWindowTest::escapeStopsCollecting() {
  const TestServer server;
  QVERIFY(server.Started());
  Show();
  TForm1& f = *form_;
  const QString earlier = WriteFile("earlier.txt", "http://a.example/\r\n");
  f.Edit1->setText(earlier);
  f.SaveDialog3->SetNextFileName(dir_->filePath("stopped.txt"));
  const auto busy = [&f] {
    return !f.Button3->isEnabled() && !f.ProgressBar1->isHidden() && !f.Edit1->isEnabled() &&
           !f.Edit2->isEnabled();
  };
  QString title, label, question;
  bool busy_at_start = false;
  bool busy_at_question = false;
  ModalDriver driver;
  driver.Then(TypeAddress(server.Url("/slow?ms=20000"), &title, &label))
      .Then([&](QWidget* modal) {
        busy_at_question = busy();
        AnswerStop(&question)(modal);
      })
      .CloseMessage();
  WhileRunning(f, [&] {
    busy_at_start = busy();
    // Through the active window, as a key the user presses, where shortcuts
    // apply.
    QApplication::setActiveWindow(&f);
    QTest::keyClick(f.windowHandle(), Qt::Key_Escape);
  });
  QElapsedTimer timer;
  timer.start();
  QVERIFY(Choose(SiteFieldMenu(f.Edit1), kCollectItem));
  QTRY_VERIFY(driver.Finished());
  QTRY_VERIFY(!f.Running());
  QVERIFY(timer.elapsed() < 15000);
  QCOMPARE(driver.unexpected, 0);
  QVERIFY(busy_at_start);
  QVERIFY(busy_at_question);
  QCOMPARE(question, "Остановить сбор ссылок?");
  QCOMPARE(driver.messages.size(), 1);
  QCOMPARE(driver.messages[0].text, "Сбор ссылок остановлен: внешние ссылки не найдены.");
  QCOMPARE(driver.messages[0].owner, &f);
  QCOMPARE(f.Edit1->text(), earlier);
  QVERIFY(!QFile::exists(dir_->filePath("stopped.txt")));
  QVERIFY(f.Button3->isEnabled() && f.Edit1->isEnabled() && f.Edit2->isEnabled());
  QVERIFY(f.ProgressBar1->isHidden());
}

void MainWindowTest::closingStopsCollecting() {
  const TestServer server;
  QVERIFY(server.Started());
  TForm1& f = *form_;
  const QString site = dir_->filePath("never.txt");
  f.SaveDialog3->SetNextFileName(site);
  QString title, label, question;
  ModalDriver driver;
  driver.Then(TypeAddress(server.Url("/slow?ms=20000"), &title, &label))
      .Then(AnswerStop(&question));
  bool closed = true;
  WhileRunning(f, [&] { closed = f.close(); });
  QTimer::singleShot(0, &f, [&] { (void)Choose(SiteFieldMenu(f.Edit1), kCollectItem); });
  bool timed_out = false;
  QTimer::singleShot(15000, &f, [&] {
    timed_out = true;
    QCoreApplication::quit();
  });
  QCOMPARE(static_cast<TApplication*>(qApp)->Run(f), 0);
  QVERIFY(!timed_out);
  QVERIFY(!closed);
  QCOMPARE(question, "Остановить сбор ссылок?");
  QVERIFY(!f.isVisible());
  QVERIFY(!f.Running());
  QVERIFY(!QFile::exists(site));
  QCOMPARE(driver.unexpected, 0);
}

// ---- The outer rectangle, popups and settings ----

// At its first appearance the window's outer rectangle (under a window
// manager, its frame and title bar included, which arrive after the window
// has appeared) is centred on the virtual desktop, and the resize rule works
// from its size. Without a window manager the outer rectangle is the inner
// one.
void MainWindowTest::firstAppearanceWorksFromTheOuterRectangle() {
  const bool framed = qEnvironmentVariableIsSet("TESSARIN_WINDOW_MANAGER");
  Show();
  TForm1& f = *form_;
  if (framed) {
    QVERIFY(QTest::qWaitFor([&f] { return f.geometry().top() > f.frameGeometry().top(); }, 10000));
  }
  const auto placed = [&f] {
    const QRect desktop = f.screen()->virtualGeometry();
    const QRect outer = f.frameGeometry();
    const int left = desktop.left() + desktop.width() / 2 - outer.width() / 2;
    const int top = desktop.top() + desktop.height() / 2 - outer.height() / 2;
    return qAbs(outer.left() - left) <= 1 && qAbs(outer.top() - top) <= 1;
  };
  QTRY_VERIFY2(placed(), qPrintable(QString("outer %1,%2 %3 x %4")
                                        .arg(f.frameGeometry().left())
                                        .arg(f.frameGeometry().top())
                                        .arg(f.frameGeometry().width())
                                        .arg(f.frameGeometry().height())));
  const QSize outer = f.frameGeometry().size();
  QCOMPARE(f.size(), QSize(632, 503));
  QCOMPARE(f.Panel2->height(), outer.height() / 2 - 115);
  QCOMPARE(f.StatusBar1->PanelWidth(0), outer.width() - 320);
  QCOMPARE(f.ProgressBar1->width(), outer.width() - 323);
  QCOMPARE(f.Panel3->geometry().top(), 177 + f.Panel2->height());
}

namespace {

// Runs xdotool, which drives the desktop as a user does, with `args`.
// Returns its output; nothing when it failed or took longer than 20 s.
std::optional<QString> Xdotool(const QStringList& args) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), args);
  if (!xdotool.waitForFinished(20000) || xdotool.exitStatus() != QProcess::NormalExit ||
      xdotool.exitCode() != 0) {
    return std::nullopt;
  }
  return QString::fromUtf8(xdotool.readAllStandardOutput());
}

// Returns the X windows of process `pid` that are shown.
QStringList ShownWindows(qint64 pid) {
  return Xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)})
      .value_or(QString())
      .split('\n', Qt::SkipEmptyParts);
}

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

}  // namespace

// A path typed into the open dialog, its completion list shown and Return
// pressed in it, fills the path field and leaves no popup of the dialog's
// behind: the next click goes where it is aimed, and the window closes when
// the user asks (under a window manager, with Alt+F4, which a popup's hold
// on the keyboard would take).
void MainWindowTest::aTypedPathLeavesNoPopupBehind() {
  Show();
  TForm1& f = *form_;
  for (const char* name : {"alpha.txt", "alpine.txt"}) QVERIFY(!WriteFile(name, {}).isEmpty());
  const QString typed = QDir(dir_->path()).absolutePath() + "/al";
  bool completion_shown = false;
  ModalDriver driver;
  driver.Then([&](QWidget* modal) {
    auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name == nullptr) {
      modal->close();
      return;
    }
    name->clear();
    // Key by key, as typed: the completion follows each.
    QTest::keyClicks(name, typed, Qt::NoModifier, 20);
    completion_shown = QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; });
    // Where the window system sends a key while a popup is open.
    QWidget* popup = QApplication::activePopupWidget();
    QTest::keyClick(popup != nullptr ? popup : name, Qt::Key_Return);
  });
  QTest::mouseClick(f.Button1, Qt::LeftButton);
  QTRY_VERIFY(driver.Finished());
  QCOMPARE(driver.unexpected, 0);
  QVERIFY(completion_shown);
  QCOMPARE(f.Edit1->text(), typed);
  QVERIFY(QApplication::activePopupWidget() == nullptr);

  // Through the window system, which hands a click to an open popup first,
  // on the window active again.
  f.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&f));
  QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {},
                    f.Memo2->viewport()->mapTo(&f, QPoint(10, 10)));
  QTRY_COMPARE(QApplication::focusWidget(), f.Memo2);

  if (qEnvironmentVariableIsSet("TESSARIN_WINDOW_MANAGER")) {
    const QString window = QString::number(f.winId());
    QVERIFY(Xdotool({"windowactivate", "--sync", window}));
    QVERIFY(Xdotool({"key", "--clearmodifiers", "alt+F4"}));
  } else {
    f.windowHandle()->close();
  }
  QTRY_VERIFY_WITH_TIMEOUT(!f.isVisible(), 10000);
}

// A run of the program, its open dialog shown and cancelled, leaves nothing
// in the user's home or configuration folders: the program keeps no
// settings, nor does Qt for it. Driven through the desktop, as a user does.
void MainWindowTest::aRunOfTheWindowKeepsNoSettings() {
  if (!qEnvironmentVariableIsSet("TESSARIN_WINDOW_MANAGER")) {
    QSKIP("The program's own window is driven through a desktop's window manager");
  }
  const QTemporaryDir home;
  const QTemporaryDir config;
  QVERIFY(home.isValid() && config.isValid());
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HOME", home.path());
  environment.insert("XDG_CONFIG_HOME", config.path());
  program.setProcessEnvironment(environment);
  program.start(TESSARIN_WINDOW_EXECUTABLE, {});
  QVERIFY(program.waitForStarted());
  const qint64 pid = program.processId();
  QTRY_COMPARE_WITH_TIMEOUT(ShownWindows(pid).size(), 1, 20000);
  const QString window = ShownWindows(pid).constFirst();
  // From the site path field, which has the focus, to the first browse
  // button, pressed.
  QVERIFY(Xdotool({"windowactivate", "--sync", window}));
  QVERIFY(Xdotool({"key", "--clearmodifiers", "Tab", "Tab", "space"}));
  QTRY_COMPARE_WITH_TIMEOUT(ShownWindows(pid).size(), 2, 20000);
  QVERIFY(Xdotool({"key", "--clearmodifiers", "Escape"}));
  QTRY_COMPARE_WITH_TIMEOUT(ShownWindows(pid).size(), 1, 20000);
  QVERIFY(Xdotool({"windowactivate", "--sync", window}));
  QVERIFY(Xdotool({"key", "--clearmodifiers", "alt+F4"}));
  QVERIFY(program.waitForFinished(30000));
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.exitCode(), 0);
  QCOMPARE(Entries(home.path()), QStringList());
  QCOMPARE(Entries(config.path()), QStringList());
}

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

// The reasons a crawl gives are the window's language's, the transport's
// own words at most a detail after them, with what to do.
void MainWindowTest::anUnreachableSiteIsToldInRussian() {
  // A port bound and never listening: it refuses connections.
  const int closed = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  QVERIFY(closed >= 0 && ::bind(closed, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
          ::getsockname(closed, reinterpret_cast<sockaddr*>(&address), &size) == 0);
  const QString url = QString("http://127.0.0.1:%1/").arg(ntohs(address.sin_port));
  Show();
  TForm1& f = *form_;
  QString title, label;
  ModalDriver driver;
  driver.Then(TypeAddress(url, &title, &label)).CloseMessage();
  QVERIFY(Choose(SiteFieldMenu(f.Edit1), kCollectItem));
  QTRY_VERIFY(driver.Finished());
  QTRY_VERIFY(!f.Running());
  ::close(closed);
  QCOMPARE(driver.unexpected, 0);
  QCOMPARE(driver.messages.size(), 1);
  const QString text = driver.messages[0].text;
  QCOMPARE(text, "Не удалось собрать ссылки с сайта: не удаётся загрузить " + url +
                     ": не удалось загрузить robots.txt: нет соединения с сервером. Проверьте "
                     "адрес и подключение к сети.");
}

#include "main_window_test.moc"
