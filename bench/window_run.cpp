// Times one processing run in the real window: from the press of the
// processing button to the completion message, result boxes filled, and
// counts how often the progress bar was repainted on the way.
//
//   QT_QPA_PLATFORM=offscreen build-bench/bin/tessarin-window-run SITE EXPECTED [ENCODING]
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

#include "Application.h"
#include "Unit1.h"

namespace {

// Counts the paint events of one widget.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tessarin-window-run SITE_LIST EXPECTED_LIST [ENCODING]\n");
    return 2;
  }
  TApplication application(argc, argv);
  TForm1 form(argc > 3 ? tessarin::CodePage(argv[3]) : tessarin::CodePage::FromLocale());
  form.show();
  form.Edit1->setText(QString::fromLocal8Bit(argv[1]));
  form.Edit2->setText(QString::fromLocal8Bit(argv[2]));

  PaintCounter counter;
  form.ProgressBar1->installEventFilter(&counter);
  QElapsedTimer clock;
  qint64 done_ms = -1;
  // The completion message is modal: answer it as soon as it shows.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      if (done_ms < 0) done_ms = clock.elapsed();
      std::printf("message: %s\n", box->text().toUtf8().constData());
      box->accept();
    }
  });
  answer.start(5);

  clock.start();
  form.Button3->click();
  std::printf("run to completion message: %lld ms\n", static_cast<long long>(done_ms));
  std::printf("progress bar repaints: %d\n", counter.paints);
  std::printf("White List lines: %lld, Black List lines: %lld\n",
              static_cast<long long>(form.Memo1->Lines().Count()),
              static_cast<long long>(form.Memo2->Lines().Count()));
  return 0;
}
