#include "Application.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include <utility>

#include "Unit1.h"

namespace {

// Holds the main window open while a run or a collection is in progress. A
// close asked for meanwhile (the window's close button, a shortcut) is
// refused and kept (a collection first asks whether to stop, and forgets the
// close unless told to); the window closes once the handler that ran the run
// has returned, with its completion message or error report answered.
class CloseAfterRun : public QObject {
 public:
  CloseAfterRun(TApplication& application, TForm1& form) : form_(form) {
    form_.installEventFilter(this);
    connect(&application, &TApplication::HandlerReturned, this, [this] {
      if (!form_.Running() && std::exchange(close_asked_, false)) form_.close();
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &form_ || event->type() != QEvent::Close || !form_.Running()) return false;
    close_asked_ = form_.CloseAfterRunning();
    event->ignore();
    return true;
  }

 private:
  TForm1& form_;
  bool close_asked_ = false;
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

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  KeepNoSettings();
  setApplicationName(QString::fromUtf16(ui_text::kCaption));
  setApplicationDisplayName(QString::fromUtf16(ui_text::kCaption));
  setApplicationVersion(QStringLiteral(TESSARIN_VERSION));
  setDesktopFileName(QStringLiteral("org.example.tessarin"));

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
