#include "Application.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <exception>

#include "Unit1.h"
#include "tessarin/errors.h"

QString ErrorReportText(const QString& message) {
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QString::fromUtf16(ui_text::kCaption));
  setApplicationDisplayName(QString::fromUtf16(ui_text::kCaption));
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
    // The core words every failure, running out of memory included.
    ShowErrorReport(QString::fromStdString(tessarin::ErrorMessage(error)));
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
