// Drives the modal windows that the window under test opens: message boxes,
// dialogs and file dialogs, each answered by an action as it opens.
#ifndef TESSARIN_TESTS_GUI_MODAL_DRIVER_H_
#define TESSARIN_TESTS_GUI_MODAL_DRIVER_H_

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <utility>

#include "MessageBox.h"
#include "Unit1.h"

// Answers the modal windows that the code under test opens, one action per
// window, in the order given. A window that nothing expects is closed and
// counted, so that a test never hangs on it.
class ModalDriver : public QObject {
 public:
  using Action = std::function<void(QWidget*)>;

  struct Message {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QWidget* owner;
    int button_count;
    Qt::TextFormat format;
  };

  ModalDriver() {
    qApp->installEventFilter(this);
    connect(&timer_, &QTimer::timeout, this, &ModalDriver::Poll);
    timer_.start(5);
  }
  ~ModalDriver() override { qApp->removeEventFilter(this); }

  ModalDriver& Then(Action action) {
    actions_.push_back(std::move(action));
    return *this;
  }

  // Expects a message box: records it, lets `inspect` look at the program's
  // state while it is open, and closes it with Enter.
  ModalDriver& CloseMessage(std::function<void()> inspect = {}) {
    return Then([this, inspect](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (box == nullptr) {
        ++unexpected;
        modal->close();
        return;
      }
      // The program's own boxes are shown with breaks that let long words
      // wrap; the text is the one they were given.
      auto* ours = qobject_cast<TMessageBox*>(box);
      messages.push_back({box->windowTitle(), ours != nullptr ? ours->GivenText() : box->text(),
                          box->icon(), box->parentWidget(),
                          static_cast<int>(box->buttons().size()), box->textFormat()});
      if (inspect) inspect();
      QTest::keyClick(box, Qt::Key_Enter);
    });
  }

  [[nodiscard]] bool Finished() const { return actions_.empty(); }

  QList<Message> messages;
  int unexpected = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A window that is hidden may open again (the dialogs are reused) and
    // is then a new one to answer.
    if (event->type() == QEvent::Hide && watched == answered_) answered_ = nullptr;
    return false;
  }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == answered_) return;
    answered_ = modal;
    if (actions_.empty()) {
      ++unexpected;
      modal->close();
      return;
    }
    // Acted upon outside the timer's handler, so that a window the action
    // opens in turn is answered too.
    QTimer::singleShot(0, modal, [modal, action = actions_.takeFirst()] { action(modal); });
  }

  QTimer timer_;
  QList<Action> actions_;
  QPointer<QWidget> answered_;
};

// Runs `action` once, at the first moment the form handles events while a
// processing run is in progress.
inline void WhileRunning(TForm1& form, std::function<void()> action) {
  QTimer::singleShot(0, &form, [&form, action] {
    if (form.Running()) {
      action();
    } else {
      WhileRunning(form, action);
    }
  });
}

#endif  // TESSARIN_TESTS_GUI_MODAL_DRIVER_H_
