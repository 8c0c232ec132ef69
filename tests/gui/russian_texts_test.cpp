// Tests that the window speaks Russian under any locale (ctest runs them
// under C.UTF-8): every text that its dialogs, menus and messages show,
// Qt's own included, is Russian but for the design's Latin names ("White
// List", "Black List", the program's name), URLs, file names and the names
// of keys.
#include <QtTest>

#include <QAbstractButton>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeView>

#include <unistd.h>

#include <chrono>
#include <limits>
#include <memory>
#include <thread>

#include "Application.h"
#include "FileColumns.h"
#include "Texts.h"
#include "Unit1.h"
#include "modal_driver.h"
#include "tessarin/web/fetch.h"
#include "window_cases.h"

namespace {

// The Latin words of the design's own texts.
const QStringList kDesignWords = {"White", "Black", "List", "Tessarin"};

// Returns the Latin words of `text` that are none of the design's. Words
// are what lies between white space, mnemonic marks (&), the brackets and
// quotes around them and the punctuation after them removed; what holds a
// digit or any of / \ . : * + @ names a file, a URL, a pattern, a code page
// or keys, and is no word. In a menu
// item, what follows a tab is its shortcut, the names of keys.
QStringList ForeignWords(QString text) {
  static const QRegularExpression kSpace(QStringLiteral("\\s+"));
  static const QRegularExpression kLatin(QStringLiteral("[A-Za-z]+"));
  static const QRegularExpression kNoWord(QStringLiteral("[0-9/\\\\.:*+@]"));
  static const QString kOpening = QStringLiteral("([{«\"'“„");
  static const QString kClosing = QStringLiteral(")]}»\"'”.,;:!?…");
  if (const qsizetype tab = text.indexOf('\t'); tab >= 0) text.truncate(tab);
  text.remove('&');
  QStringList foreign;
  for (QString token : text.split(kSpace, Qt::SkipEmptyParts)) {
    while (!token.isEmpty() && kOpening.contains(token.front())) token.remove(0, 1);
    while (!token.isEmpty() && kClosing.contains(token.back())) token.chop(1);
    if (token.contains(kNoWord)) continue;
    for (const QRegularExpressionMatch& word : kLatin.globalMatch(token)) {
      if (!kDesignWords.contains(word.captured())) foreign << word.captured();
    }
  }
  return foreign;
}

// The texts a window shows, each with where it is shown.
class ShownTexts {
 public:
  // Adds `text`, shown at `where`.
  void Add(const QString& where, const QString& text) {
    if (!text.isEmpty()) texts_.push_back({where, text});
  }

  // Adds the items of `menu` and of its submenus, and their tooltips where
  // the menu shows them.
  void AddMenu(const QString& where, const QMenu* menu) {
    for (const QAction* action : menu->actions()) {
      if (action->isSeparator() || !action->isVisible()) continue;
      Add(where, action->text());
      if (menu->toolTipsVisible()) Add(where + " tooltip", action->toolTip());
      if (action->menu() != nullptr) AddMenu(where + " > " + action->text(), action->menu());
    }
  }

  // Adds what `root` and its visible children show: titles, labels, the
  // texts of buttons and fields, combo box items, group box titles,
  // tooltips and "What's This?" texts, the actions of context menus made of
  // a widget's actions, and the headers and rows of item views (their file
  // names aside).
  void AddWidgets(QWidget* root) {
    Add(Name(root) + " title", root->windowTitle());
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
      if (!widget->isVisibleTo(root) && widget != root) continue;
      const QString where = Name(widget);
      Add(where + " tooltip", widget->toolTip());
      Add(where + " what's this", widget->whatsThis());
      if (widget->contextMenuPolicy() == Qt::ActionsContextMenu) {
        for (const QAction* action : widget->actions()) Add(where + " menu", action->text());
      }
      if (auto* label = qobject_cast<QLabel*>(widget)) Add(where, label->text());
      if (auto* button = qobject_cast<QAbstractButton*>(widget)) Add(where, button->text());
      if (auto* group = qobject_cast<QGroupBox*>(widget)) Add(where, group->title());
      if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        Add(where, edit->text());
        Add(where + " placeholder", edit->placeholderText());
      }
      if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        for (int i = 0; i < combo->count(); ++i) Add(where, combo->itemText(i));
      }
      // A header view shows the sections AddView adds, not its model's rows.
      auto* view = qobject_cast<QAbstractItemView*>(widget);
      if (view != nullptr && qobject_cast<QHeaderView*>(view) == nullptr) AddView(where, view);
    }
  }

  // Returns every Latin word that is none of the design's, with where and
  // in what text it is shown.
  [[nodiscard]] QStringList Foreign() const {
    QStringList found;
    for (const auto& [where, text] : texts_) {
      const QStringList words = ForeignWords(text);
      if (!words.isEmpty()) {
        found << QStringLiteral("%1: \"%2\" (%3)").arg(where, text, words.join(", "));
      }
    }
    return found;
  }

  // Returns how many texts were added.
  [[nodiscard]] qsizetype Count() const { return texts_.size(); }

 private:
  static QString Name(const QObject* object) {
    return QStringLiteral("%1 %2").arg(object->metaObject()->className(), object->objectName());
  }

  // Adds the visible header sections of `view` and its rows' texts and
  // tooltips, in the columns it shows. The file system's models give each
  // row's path (the file dialog's side bar, its URL) in FilePathRole: the
  // row's name there is a file name.
  void AddView(const QString& where, const QAbstractItemView* view) {
    const QAbstractItemModel* model = view->model();
    if (model == nullptr) return;
    const auto* tree = qobject_cast<const QTreeView*>(view);
    const auto* list = qobject_cast<const QListView*>(view);
    const auto shown = [&](int column) {
      if (tree != nullptr) return !tree->isColumnHidden(column);
      return list == nullptr || column == list->modelColumn();
    };
    if (tree != nullptr && !tree->isHeaderHidden()) {
      for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
        if (shown(column)) {
          Add(where + " header", model->headerData(column, Qt::Horizontal).toString());
        }
      }
    }
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
      for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
        if (!shown(column)) continue;
        const QModelIndex index = model->index(row, column, view->rootIndex());
        const QString text = index.data().toString();
        if (column != 0 || !IsFileName(index, text)) Add(where, text);
        Add(where + " tooltip", index.data(Qt::ToolTipRole).toString());
      }
    }
  }

  static bool IsFileName(const QModelIndex& index, const QString& text) {
    const QVariant path = index.data(QFileSystemModel::FilePathRole);
    const QString file = path.typeId() == QMetaType::QUrl ? path.toUrl().toLocalFile()
                                                          : path.toString();
    return !file.isEmpty() && (QFileInfo(file).fileName() == text || file == text);
  }

  struct Shown {
    QString where;
    QString text;
  };
  QList<Shown> texts_;
};

// Opens the context menu of `widget` as a right click at `at` does, adds
// its items to `texts` and closes it; a menu that runs its own event loop
// (the file dialog's) is read and closed from within that loop. Returns
// whether a menu opened.
bool AddContextMenu(ShownTexts& texts, const QString& where, QWidget* widget, QPoint at) {
  bool opened = false;
  const QObject in_this_call;  // ends the timer below when the call returns
  const auto read = [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || opened) return;
    opened = true;
    texts.AddMenu(where, menu);
    menu->close();
  };
  QTimer::singleShot(0, &in_this_call, read);
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
  QApplication::sendEvent(widget, &click);
  read();
  return opened;
}

// A fetcher whose requests never end: a collection with it runs until it
// is stopped.
class SilentFetcher final : public tessarin::web::Fetcher {
 public:
  void Start(std::uint64_t, const std::string&) override { ++running_; }
  std::vector<tessarin::web::Fetched> Wait(std::chrono::milliseconds timeout) override {
    std::this_thread::sleep_for(std::min(timeout, std::chrono::milliseconds(5)));
    return {};
  }
  [[nodiscard]] std::size_t Running() const override { return running_; }

 private:
  std::size_t running_ = 0;
};

}  // namespace

class RussianTextsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void foreignWords_data();
  void foreignWords();
  void messagesOfRunsAndSaves();
  void collectingAsksInRussian();
  void contextMenusOfTheFields();
  void fileSizes_data();
  void fileSizes();
  void fileDialogs();
  void standardButtonsWithoutQtsTranslations();

 private:
  QString WriteFile(const QString& name, const QByteArray& bytes);
  void Show();
  // Returns an action that adds what the modal window shows to `texts`,
  // then closes it as Escape does, or, in a message box, with `button`.
  ModalDriver::Action Read(ShownTexts& texts,
                           QMessageBox::StandardButton button = QMessageBox::NoButton);

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TForm1> form_;
};

void RussianTextsTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  // The code page of a UTF-8 locale, which falls back, so that a run tells
  // what it read lists as.
  form_ = std::make_unique<TForm1>(tessarin::CodePage::FromLocale("C.UTF-8", "UTF-8"));
}

void RussianTextsTest::cleanup() {
  form_.reset();
  dir_.reset();
}

QString RussianTextsTest::WriteFile(const QString& name, const QByteArray& bytes) {
  const QString path = dir_->filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
  return path;
}

void RussianTextsTest::Show() {
  form_->show();
  QApplication::setActiveWindow(form_.get());
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

ModalDriver::Action RussianTextsTest::Read(ShownTexts& texts,
                                           QMessageBox::StandardButton button) {
  return [&texts, button](QWidget* modal) {
    texts.AddWidgets(modal);
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box != nullptr) {
      // The boxes of the program's own break long words for wrapping.
      if (auto* ours = qobject_cast<TMessageBox*>(box)) texts.Add("message", ours->GivenText());
      texts.Add("message details", box->informativeText() + " " + box->detailedText());
    }
    if (box != nullptr && box->button(button) != nullptr) {
      box->button(button)->click();
    } else {
      QTest::keyClick(modal, Qt::Key_Escape);
    }
  };
}

// What the check counts as foreign, and what not.
void RussianTextsTest::foreignWords_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("foreign");
  QTest::newRow("Russian") << "Не удаётся открыть файл" << QStringList();
  QTest::newRow("English") << "Permission denied." << QStringList{"Permission", "denied"};
  QTest::newRow("mixed") << "Ошибка (Is a directory)" << QStringList{"Is", "a", "directory"};
  QTest::newRow("a mnemonic") << "&Cancel" << QStringList{"Cancel"};
  QTest::newRow("the design's names") << "Сохранить White List · Tessarin" << QStringList();
  QTest::newRow("paths, URLs, patterns, code pages")
      << "\"/tmp/a b/list.txt\" https://a.example/ (*.txt) windows-1251 U+FFFD" << QStringList();
  QTest::newRow("a shortcut") << "&Копировать\tCtrl+C" << QStringList();
  QTest::newRow("a key alone is a word outside a menu") << "Del" << QStringList{"Del"};
}

void RussianTextsTest::foreignWords() {
  QFETCH(QString, text);
  QFETCH(QStringList, foreign);
  QCOMPARE(ForeignWords(text), foreign);
}

// A refused run, a run that ends with notes on the code pages read, the
// details of its results, the failures to read and to save a list, each for
// a reason of its own, and the question before a file is replaced.
void RussianTextsTest::messagesOfRunsAndSaves() {
  Show();
  TForm1& f = *form_;
  const QString site = WriteFile("site.txt", "http://a.example/\r\n");
  const QString expected = WriteFile("expected.txt", "a.example\r\nпример.рф\r\n");
  const QString cp1251 = WriteFile("cp1251.txt", "http://\xEF\xF0\xE8\xEC\xE5\xF0.\xF0\xF4/\r\n");
  const QString stray_byte =
      WriteFile("stray.txt", "пример.рф\r\nпример.рф\r\nпример.рф\r\n\xFF\r\n");
  const QString folder = dir_->filePath("folder");
  QVERIFY(QDir(dir_->path()).mkdir("folder"));
  const QString loop = dir_->filePath("loop.txt");
  QVERIFY(QFile::link(loop, loop));
  const QString too_long = dir_->filePath(QString(300, 'n'));
  f.Memo1->SetLines(tessarin::LinkList(u"http://a.example\r\n"));

  ShownTexts texts;
  ModalDriver driver;
  const auto run = [&](const QString& site_path, const QString& expected_path) {
    driver.Then(Read(texts));
    f.Edit1->setText(site_path);
    f.Edit2->setText(expected_path);
    QTest::mouseClick(f.Button3, Qt::LeftButton);
    QTRY_VERIFY(driver.Finished());
  };
  run("", "");
  run(cp1251, stray_byte);
  // The details of the White List's entry and of the Black List's.
  for (TMemo* memo : {f.Memo1, f.Memo2}) {
    QVERIFY(memo->LineCount() >= 1);
    driver.Then(Read(texts));
    const std::unique_ptr<QMenu> menu(memo->NewContextMenu(0));
    for (QAction* item : menu->actions()) {
      if (item->text() == QString::fromUtf16(tessarin::window::texts::kLinkDetailsItem))
        item->trigger();
    }
    QTRY_VERIFY(driver.Finished());
  }
  run(dir_->filePath("missing.txt"), expected);
  run(site, folder);
  run(loop, expected);
  run(too_long, expected);
  for (const QString& target : {dir_->filePath("no folder/white.txt"), folder}) {
    driver.Then(Read(texts));
    f.SaveDialog1->SetNextFileName(target);
    QTest::mouseClick(f.Button4, Qt::LeftButton);
    QTRY_VERIFY(driver.Finished());
  }
  // Replacing a file asks first; Escape answers no.
  driver
      .Then([&](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name != nullptr);
        name->setText(site);
        QTest::keyClick(name, Qt::Key_Return);
      })
      .Then(Read(texts))
      .Then([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  QTest::mouseClick(f.Button4, Qt::LeftButton);
  QTRY_VERIFY(driver.Finished());

  QCOMPARE(driver.unexpected, 0);
  QVERIFY(texts.Count() >= 30);
  QVERIFY2(texts.Foreign().isEmpty(), qPrintable(texts.Foreign().join('\n')));
}

// The address dialog with its field's menu, the message on what is no
// address, and the question whether to stop a collection.
void RussianTextsTest::collectingAsksInRussian() {
  Show();
  TForm1& f = *form_;
  f.SetFetcherMaker([] { return std::make_unique<SilentFetcher>(); });
  const auto collect = [&f] {
    std::unique_ptr<QMenu> menu(f.Edit1->NewContextMenu());
    menu->actions().back()->trigger();
  };
  ShownTexts texts;
  ModalDriver driver;
  driver
      .Then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        QVERIFY(dialog != nullptr);
        auto* field = dialog->findChild<QLineEdit*>();
        texts.AddWidgets(dialog);
        QVERIFY(AddContextMenu(texts, "address field menu", field, field->rect().center()));
        dialog->setTextValue(QString::fromStdU16String(window_cases::kStartAddress[1].typed));
        dialog->accept();
      })
      .Then(Read(texts));
  collect();
  QTRY_VERIFY(driver.Finished());

  // The question whether to stop, asked on Escape, answered yes.
  driver
      .Then([](QWidget* modal) {
        auto* dialog = static_cast<QInputDialog*>(modal);
        dialog->setTextValue("a.example");
        dialog->accept();
      })
      .Then(Read(texts, QMessageBox::Yes))
      .Then(Read(texts));
  WhileRunning(f, [&f] {
    // Through the active window, as a key the user presses.
    QApplication::setActiveWindow(&f);
    QTest::keyClick(f.windowHandle(), Qt::Key_Escape);
  });
  collect();
  QTRY_VERIFY(driver.Finished());
  QTRY_VERIFY(!f.Running());

  QCOMPARE(driver.unexpected, 0);
  QVERIFY2(texts.Foreign().isEmpty(), qPrintable(texts.Foreign().join('\n')));
}

// The standard items of the path fields' and the result boxes' menus, and
// the items the window adds.
void RussianTextsTest::contextMenusOfTheFields() {
  Show();
  TForm1& f = *form_;
  ShownTexts texts;
  for (TEdit* edit : {f.Edit1, f.Edit2}) {
    edit->setText("text");
    edit->selectAll();
    QVERIFY(AddContextMenu(texts, "path field menu", edit, edit->rect().center()));
  }
  for (TMemo* memo : {f.Memo1, f.Memo2}) {
    QVERIFY(AddContextMenu(texts, "result box menu", memo->viewport(), QPoint(5, 5)));
  }
  QVERIFY(texts.Count() >= 4 * 7);
  QVERIFY2(texts.Foreign().isEmpty(), qPrintable(texts.Foreign().join('\n')));
}

// The sizes the file dialogs' list shows, at the bounds of their units.
void RussianTextsTest::fileSizes_data() {
  QTest::addColumn<qint64>("bytes");
  QTest::addColumn<QString>("text");
  QTest::newRow("none") << qint64{0} << "0 байт";
  QTest::newRow("bytes") << qint64{1023} << "1\u00A0023 байт";
  QTest::newRow("a kilobyte") << qint64{1024} << "1,00 КБ";
  QTest::newRow("kilobytes") << qint64{3000} << "2,93 КБ";
  QTest::newRow("a megabyte") << (qint64{1} << 20) << "1,00 МБ";
  QTest::newRow("gigabytes") << (qint64{5} << 30) + (qint64{1} << 29) << "5,50 ГБ";
  QTest::newRow("the largest") << std::numeric_limits<qint64>::max() << "8,00 ЭБ";
}

void RussianTextsTest::fileSizes() {
  QFETCH(qint64, bytes);
  QFETCH(QString, text);
  QCOMPARE(FileSizeText(bytes), text);
}

// Every file dialog of the window, in its detailed view of a folder with a
// list, a larger file and a folder: its labels, buttons, tooltips, combo
// boxes, the columns and rows of its file list, the menus of its file list,
// its side bar, its header and its name field, and the name it gives a new
// folder.
void RussianTextsTest::fileDialogs() {
  Show();
  TForm1& f = *form_;
  QVERIFY(!WriteFile("list.txt", "http://a.example/\r\n").isEmpty());
  QVERIFY(!WriteFile("large.txt", QByteArray(3000, 'a')).isEmpty());
  QVERIFY(QDir(dir_->path()).mkdir("folder"));
  ShownTexts texts;
  const auto read_dialog = [&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    QVERIFY(dialog != nullptr);
    const QString name = dialog->windowTitle();
    dialog->setViewMode(QFileDialog::Detail);
    dialog->setDirectory(dir_->path());
    auto* files = dialog->findChild<QTreeView*>("treeView");
    QVERIFY(files != nullptr);
    // Loaded once it lists every entry that its filter lets through.
    static const QRegularExpression kPatterns(QStringLiteral("\\(([^)]*)\\)"));
    QStringList patterns;
    for (const QString& filter : dialog->nameFilters()) {
      patterns << kPatterns.match(filter).captured(1).split(' ');
    }
    const qsizetype entries =
        QDir(dir_->path())
            .entryList(patterns, QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot)
            .size();
    QTRY_COMPARE(files->model()->rowCount(files->rootIndex()), entries);
    texts.AddWidgets(dialog);
    const QRect first = files->visualRect(files->model()->index(0, 0, files->rootIndex()));
    QVERIFY(AddContextMenu(texts, name + " file list menu", files->viewport(), first.center()));
    QVERIFY(AddContextMenu(texts, name + " file list menu, on no file", files->viewport(),
                           QPoint(first.center().x(), files->viewport()->height() - 2)));
    auto* sidebar = dialog->findChild<QListView*>("sidebar");
    QVERIFY(sidebar != nullptr);
    QVERIFY(AddContextMenu(texts, name + " side bar menu", sidebar->viewport(),
                           sidebar->visualRect(sidebar->model()->index(0, 0)).center()));
    auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(field != nullptr);
    QVERIFY(AddContextMenu(texts, name + " name field menu", field, field->rect().center()));
    const QStringList before = QDir(dir_->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QTest::mouseClick(dialog->findChild<QAbstractButton*>("newFolderButton"), Qt::LeftButton);
    QStringList made = QDir(dir_->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& old : before) made.removeOne(old);
    QCOMPARE(made.size(), 1);
    texts.Add(name + " new folder", made.front());
    dialog->reject();
  };
  ModalDriver driver;
  driver.Then(read_dialog).Then(read_dialog);
  QTest::mouseClick(f.Button1, Qt::LeftButton);
  QTest::mouseClick(f.Button4, Qt::LeftButton);
  QTRY_VERIFY(driver.Finished());
  for (TOpenDialog* dialog : {f.SaveDialog2, f.SaveDialog3}) {
    driver.Then(read_dialog);
    QVERIFY(!dialog->Execute());
    QVERIFY(driver.Finished());
  }
  QCOMPARE(driver.unexpected, 0);
  QVERIFY(texts.Count() >= 4 * 30);
  QVERIFY2(texts.Foreign().isEmpty(), qPrintable(texts.Foreign().join('\n')));
}

// Without Qt's own translations (not installed, or of another version), the
// buttons of the messages, the questions and the dialogs are Russian still,
// and so is the question before a file is replaced.
void RussianTextsTest::standardButtonsWithoutQtsTranslations() {
  QList<QTranslator*> removed;
  for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
    if (!translator->filePath().isEmpty() && QCoreApplication::removeTranslator(translator)) {
      removed << translator;
    }
  }
  QVERIFY(!removed.isEmpty());
  const auto reinstall = qScopeGuard([&removed] {
    for (QTranslator* translator : removed) QCoreApplication::installTranslator(translator);
  });
  QCOMPARE(QFileDialog::tr("&Open"), QStringLiteral("&Open"));
  // A window made without them, as at a start without them: one made before
  // would take Qt's own texts again on the change of language.
  form_ = std::make_unique<TForm1>(tessarin::CodePage("UTF-8"));
  Show();
  TForm1& f = *form_;
  f.SetFetcherMaker([] { return std::make_unique<SilentFetcher>(); });
  ShownTexts buttons;
  // Adds the buttons of the modal window's button boxes and the text of a
  // message box of the program's own, then closes it
  // with `button`, where it has that one, or as Escape does.
  const auto read = [&buttons](QMessageBox::StandardButton button = QMessageBox::NoButton) {
    return [&buttons, button](QWidget* modal) {
      for (const QDialogButtonBox* box : modal->findChildren<QDialogButtonBox*>()) {
        for (const QAbstractButton* shown : box->buttons()) buttons.Add("button", shown->text());
      }
      auto* message = qobject_cast<TMessageBox*>(modal);
      if (message != nullptr) buttons.Add("message", message->GivenText());
      if (message != nullptr && message->button(button) != nullptr) {
        message->button(button)->click();
      } else {
        QTest::keyClick(modal, Qt::Key_Escape);
      }
    };
  };
  ModalDriver driver;
  // A message, and each file dialog with the question before a file is
  // replaced.
  driver.Then(read());
  QTest::mouseClick(f.Button3, Qt::LeftButton);
  const QString existing = WriteFile("list.txt", "http://a.example/\r\n");
  driver.Then(read())
      .Then([&](QWidget* dialog) {
        buttons.Add("button", dialog->findChild<QDialogButtonBox*>()->buttons().front()->text());
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name != nullptr);
        name->setText(existing);
        QTest::keyClick(name, Qt::Key_Return);
      })
      .Then(read())
      .Then([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  QTest::mouseClick(f.Button1, Qt::LeftButton);
  QTest::mouseClick(f.Button4, Qt::LeftButton);
  QTRY_VERIFY(driver.Finished());
  // The address dialog, the question whether to stop and the message on
  // stopping.
  driver
      .Then(read())
      .Then([](QWidget* modal) {
        auto* dialog = static_cast<QInputDialog*>(modal);
        dialog->setTextValue("a.example");
        dialog->accept();
      })
      .Then(read(QMessageBox::Yes))
      .Then(read());
  const auto collect = [&f] {
    std::unique_ptr<QMenu> menu(f.Edit1->NewContextMenu());
    menu->actions().back()->trigger();
  };
  collect();
  WhileRunning(f, [&f] {
    QApplication::setActiveWindow(&f);
    QTest::keyClick(f.windowHandle(), Qt::Key_Escape);
  });
  collect();
  QTRY_VERIFY(driver.Finished());
  QTRY_VERIFY(!f.Running());

  QCOMPARE(driver.unexpected, 0);
  // 11 buttons and 4 messages.
  QVERIFY(buttons.Count() >= 15);
  QVERIFY2(buttons.Foreign().isEmpty(), qPrintable(buttons.Foreign().join('\n')));
}

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  RussianTextsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "russian_texts_test.moc"
