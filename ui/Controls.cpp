#include "Controls.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSizeGrip>
#include <QTextDocument>
#include <QUrl>
#include <qdrawutil.h>

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// A view of the characters of `text`, nothing copied.
std::u16string_view ToUtf16(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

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
  setPlainText(QString::fromStdU16String(shown_.Text()));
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

// --- TProgressBar ----------------------------------------------------------

void TProgressBar::SetPosition(int position) {
  if (position < minimum() || position > maximum()) return;
  // The drawn bar catches up when its filled part would change, and at
  // either end, so that an empty or a full bar is exactly that.
  const int drawn = value();
  if (position != drawn && (Drawn(position) != Drawn(drawn) || position == minimum() ||
                            position == maximum())) {
    const QSignalBlocker quiet(this);  // valueChanged is emitted below, once per move
    setValue(position);
  }
  if (std::exchange(position_, position) != position) emit valueChanged(position);
}

// The length of the filled part, in pixels, at `value`.
qint64 TProgressBar::Drawn(int value) const {
  const qint64 range = qint64(maximum()) - minimum();
  return range <= 0 ? 0 : (qint64(value) - minimum()) * width() / range;
}

// --- TOpenDialog, TSaveDialog ----------------------------------------------

TOpenDialog::TOpenDialog(QWidget* parent) : QFileDialog(parent) {
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::AnyFile);
}

bool TOpenDialog::Execute() {
  if (next_file_name_) {
    SetFileName(*std::exchange(next_file_name_, std::nullopt));
    return true;
  }
  if (exec() != QDialog::Accepted || selectedFiles().isEmpty()) return false;
  SetFileName(selectedFiles().constFirst());
  return true;
}

void TOpenDialog::SetFileName(const QString& path) {
  file_name_ = path;
  selectFile(path);
}

TSaveDialog::TSaveDialog(QWidget* parent) : TOpenDialog(parent) {
  setAcceptMode(QFileDialog::AcceptSave);
}
