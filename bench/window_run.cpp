// Times one processing run in the real window: from the press of the
// processing button to the completion message, result boxes filled, counts
// how often the progress bar was repainted on the way, and finds the longest
// time the window went without handling its events: a timer due every 5 ms
// finds the longest wait between two of its turns, and asks for a repaint of
// the whole window every 50 ms (as often as a user would bring it about by
// moving or uncovering it; more would time the repaints).
//
//   QT_QPA_PLATFORM=offscreen build-bench/bin/tessarin-window-run SITE EXPECTED [ENCODING]
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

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
  PaintCounter window_paints;
  form.installEventFilter(&window_paints);
  QElapsedTimer clock;
  qint64 done_ms = -1;

  // The longest stretch between two turns of the event loop before the
  // completion message, and every stretch of more than 100 ms.
  constexpr qint64 kLongGapMs = 100;
  qint64 last_turn_ms = 0;
  qint64 longest_gap_ms = 0;
  std::vector<std::pair<qint64, qint64>> long_gaps;
  const auto note_turn = [&](qint64 now) {
    if (now - last_turn_ms > kLongGapMs) long_gaps.emplace_back(last_turn_ms, now);
    longest_gap_ms = std::max(longest_gap_ms, now - last_turn_ms);
    last_turn_ms = now;
  };

  // The completion message is modal: answer it as soon as it shows.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      if (done_ms < 0) {
        done_ms = clock.elapsed();
        note_turn(done_ms);
      }
      std::printf("message: %s\n", box->text().toUtf8().constData());
      box->accept();
    }
  });
  answer.start(5);
  QTimer turns;
  qint64 repainted_ms = 0;
  QObject::connect(&turns, &QTimer::timeout, [&] {
    if (done_ms >= 0) return;
    const qint64 now = clock.elapsed();
    note_turn(now);
    if (now - repainted_ms >= 50) {
      repainted_ms = now;
      form.update();
    }
  });
  turns.start(5);

  clock.start();
  form.Button3->click();
  std::printf("run to completion message: %lld ms\n", static_cast<long long>(done_ms));
  std::printf("progress bar repaints: %d\n", counter.paints);
  std::printf("longest time without handling events: %lld ms\n",
              static_cast<long long>(longest_gap_ms));
  std::printf("window repaints: %d\n", window_paints.paints);
  for (const auto& [from, to] : long_gaps) {
    std::printf("  no events handled from %lld to %lld ms\n", static_cast<long long>(from),
                static_cast<long long>(to));
  }
  std::printf("White List lines: %lld, Black List lines: %lld\n",
              static_cast<long long>(form.Memo1->Lines().Count()),
              static_cast<long long>(form.Memo2->Lines().Count()));
  return 0;
}
