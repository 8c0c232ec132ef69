#include "Application.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include <utility>

#include "MessageBox.h"
#include "Unit1.h"
#include "tessarin/version.h"

namespace texts = tessarin::window::texts;
using tessarin::window::ErrorReportText;
using tessarin::window::RunReportingErrors;

namespace {

// Holds the main window open while a run or a collection is in progress. A
// close asked for meanwhile (the window's close button, a shortcut) is
// refused and left to the form's PendingClose; the window closes once the
// handler that ran the run has returned, with its completion message or
// error report answered.
class CloseAfterRun : public QObject {
 public:
  CloseAfterRun(TApplication& application, TForm1& form) : form_(form) {
    form_.installEventFilter(this);
    connect(&application, &TApplication::HandlerReturned, this, [this] {
      if (form_.Closing().Due()) form_.close();
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &form_ || event->type() != QEvent::Close || !form_.Running()) return false;
    form_.Closing().Ask();
    event->ignore();
    return true;
  }

 private:
  TForm1& form_;
};

// The program keeps no settings; Qt keeps its own, its file dialogs' history,
// folders and views, in a file of the user's it reads when a dialog is made
// and writes when one is destroyed. Pointed at a file that can hold no
// folder, they are neither read nor written: the dialogs remember what they
// do for the session only.
void KeepNoSettings() {
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
      QSettings::setPath(format, scope, QStringLiteral("/dev/null"));
    }
  }
}

// Qt's own translations, with the words the file dialogs' list shows for
// what is not a file (a folder, a drive, a link): Qt 6 asks for them under
// QAbstractFileIconProvider, where the translations installed may not have
// them yet, and finds them under QFileDialog, where they stood before.
class QtTranslations : public QTranslator {
 public:
  using QTranslator::QTranslator;

  [[nodiscard]] QString translate(const char* context, const char* source,
                                  const char* disambiguation, int n) const override {
    QString text = QTranslator::translate(context, source, disambiguation, n);
    if (text.isEmpty() && qstrcmp(context, "QAbstractFileIconProvider") == 0) {
      text = QTranslator::translate("QFileDialog", source, nullptr, n);
    }
    return text;
  }
};

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  KeepNoSettings();
  setApplicationName(QString::fromUtf16(texts::kCaption));
  setApplicationDisplayName(QString::fromUtf16(texts::kCaption));
  setApplicationVersion(QStringLiteral(TESSARIN_VERSION));
  setDesktopFileName(QStringLiteral("org.example.tessarin"));

  QIcon icon;
  for (int size : {16, 24, 32, 48, 256}) {
    icon.addFile(QStringLiteral(":/tessarin/icons/tessarin-%1.png").arg(size), QSize(size, size));
  }
  setWindowIcon(icon);

  // The window speaks Russian whatever the user's locale: Qt's own texts
  // (its dialogs, standard buttons and edit menus) through Qt's Russian
  // translations, where they are installed, and its widgets' formats (the
  // file dialog's dates and sizes) through the default QLocale. The C
  // locale the process runs under stays as it was: the core, which reads
  // the files and words the design's texts, asks no QLocale.
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  QLocale::setDefault(russian);
  auto* translator = new QtTranslations(this);
  if (translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installTranslator(translator);
  }
}

void TApplication::Dispatch(const std::function<void()>& handler) {
  RunReportingErrors(handler, ShowErrorReport);
  if (auto* application = qobject_cast<TApplication*>(QCoreApplication::instance())) {
    emit application->HandlerReturned();
  }
}

void TApplication::ShowErrorReport(std::string_view message) {
  const QString text = QString::fromStdU16String(
      ErrorReportText(QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()))
                          .toStdU16String()));
  TMessageBox box(QMessageBox::Critical, applicationDisplayName(), text, QMessageBox::Ok,
                  activeWindow());
  box.exec();
}

int TApplication::Run(TForm1& form) {
  // The window never closes during a run, so Qt's own quitting on the last
  // window closed ends the program only once the run is over.
  const CloseAfterRun close_after_run(*this, form);
  form.show();
  return exec();
}
