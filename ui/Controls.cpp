#include "Controls.h"

#include "FileColumns.h"
#include "LongWords.h"
#include "Texts.h"
#include "WorkBeside.h"

#include <QCompleter>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDateTime>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSizeGrip>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QThread>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include <algorithm>
#include <array>
#include <future>
#include <string_view>
#include <utility>

namespace {

// A view of the characters of `text`, nothing copied.
std::u16string_view ToUtf16(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// The room for a status bar panel's text inside the panel's frame: the bevel
// and a margin take 3 pixels on each side.
QRect TextRect(const QRect& frame) { return frame.adjusted(3, 1, -3, -1); }

// Where the characters of `word` start, as Qt draws them: whole graphemes (a
// combining mark stays with its letter, a surrogate pair together, a joined
// sequence whole).
std::vector<std::size_t> GraphemeStarts(std::u16string_view word) {
  const QString text = QString::fromUtf16(word.data(), static_cast<qsizetype>(word.size()));
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  std::vector<std::size_t> starts;
  for (qsizetype at = 0; at >= 0 && at < text.size(); at = graphemes.toNextBoundary()) {
    starts.push_back(static_cast<std::size_t>(at));
  }
  return starts;
}

// Breaks in the long words of a message: a zero-width space between each two
// characters of a word longer than 40, where Qt's box would cut it at its
// right edge; the box then wraps such a word where it needs.
const LongWordBreaks kMessageBreaks{
    .longest_word = 40, .every = 1, .mark = u'\u200B', .character_starts = GraphemeStarts};

// The list headings are placed for Tahoma at 8 points, whose tallest glyphs
// start this many pixels below a label's top: the Black List heading,
// designed 3 pixels above its panel, shows them from the panel's first row.
constexpr int kDesignedGlyphTop = 3;

// How far below the top of `label` its tallest glyph starts.
int GlyphTop(const QLabel* label) {
  const QFontMetrics metrics = label->fontMetrics();
  return metrics.ascent() + metrics.tightBoundingRect(label->text()).top();
}

}  // namespace

// --- TMemo ---------------------------------------------------------------

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
  // One line of the box is one line of its list: never wrap.
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setTabChangesFocus(true);
  // Edits give blocks new revisions only while undo is on (ShownLine).
  setUndoRedoEnabled(true);
}

namespace {

// Returns a document holding the text of `lines` in `font`, never wrapping
// a line, made on the calling thread and handed to the window's thread
// `owner`; nothing of it can be undone. Each line's layout object is made
// here too, where the box would otherwise make them all on the window's
// thread.
std::unique_ptr<QTextDocument> NewDocument(const tessarin::LinkList& lines, QThread* owner,
                                           const QFont& font) {
  auto document = std::make_unique<QTextDocument>();
  document->setUndoRedoEnabled(false);
  document->setDefaultFont(font);
  QTextOption option = document->defaultTextOption();
  option.setWrapMode(QTextOption::NoWrap);
  document->setDefaultTextOption(option);
  document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
  document->setPlainText(QString::fromStdU16String(lines.Text()));
  for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
    block.layout();
  }
  document->setUndoRedoEnabled(true);
  document->moveToThread(owner);
  return document;
}

}  // namespace

void TMemo::SetLines(tessarin::LinkList lines) {
  // The text is made before anything changes: when there is no memory for
  // it, the box keeps what it held, and so does shown_.
  std::unique_ptr<QTextDocument> text = NewDocument(lines, thread(), font());
  Adopt(std::move(text), std::move(lines));
}

void TMemo::SetLinesOfBoth(TMemo& first, tessarin::LinkList first_lines, TMemo& second,
                           tessarin::LinkList second_lines,
                           const std::function<void()>& handle_events) {
  QThread* const owner = first.thread();
  const QFont first_font = first.font();
  const QFont second_font = second.font();
  // Should either document fail (no memory), both boxes keep what they held.
  auto first_text = StartBeside([&] { return NewDocument(first_lines, owner, first_font); });
  auto second_text = StartBeside([&] { return NewDocument(second_lines, owner, second_font); });
  std::unique_ptr<QTextDocument> first_document = AwaitHandlingEvents(first_text, handle_events);
  std::unique_ptr<QTextDocument> second_document =
      AwaitHandlingEvents(second_text, handle_events);
  first.Adopt(std::move(first_document), std::move(first_lines));
  handle_events();
  second.Adopt(std::move(second_document), std::move(second_lines));
}

void TMemo::Adopt(std::unique_ptr<QTextDocument> text, tessarin::LinkList lines) {
  // The box owns its document, and drops the one it had.
  text->setParent(this);
  setDocument(text.release());
  shown_ = std::move(lines);
  shown_revision_ = document()->revision();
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

tessarin::LinkList::Index TMemo::LineCount() const {
  return document()->isModified() ? Lines().Count() : shown_.Count();
}

std::optional<std::u16string> TMemo::ShownLine(int line) const {
  // Typing or deleting in a block, and starting a new one, give it the
  // document's next revision; undoing gives it back the one it had.
  const QTextBlock block = document()->findBlockByNumber(line);
  if (!block.isValid() || block.revision() > shown_revision_) return std::nullopt;
  return block.text().toStdU16String();
}

bool TMemo::IsListLine(int line) const {
  const QTextDocument* text = document();
  if (line < 0 || line >= text->blockCount()) return false;
  return line < text->blockCount() - 1 || !text->lastBlock().text().isEmpty();
}

QMenu* TMemo::NewContextMenu(int line) {
  QMenu* menu = createStandardContextMenu();
  if (menu_items_) {
    menu->addSeparator();
    menu_items_(*menu, line);
  }
  return menu;
}

int TMemo::LineAt(QPoint pos) const {
  const QTextBlock block = cursorForPosition(pos).block();
  const QRectF shown = blockBoundingGeometry(block).translated(contentOffset());
  return pos.y() < shown.bottom() ? block.blockNumber() : -1;
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
  const int line = event->reason() == QContextMenuEvent::Mouse ? LineAt(event->pos())
                                                               : textCursor().blockNumber();
  QMenu* menu = NewContextMenu(line);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_F10 || event->modifiers() != Qt::ShiftModifier) {
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  // Where the Menu key opens it: at the middle of the text cursor.
  const QPoint at = cursorRect().center();
  QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
  contextMenuEvent(&menu);
}

// --- TEdit ---------------------------------------------------------------

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

QMenu* TEdit::NewContextMenu() {
  QMenu* menu = createStandardContextMenu();
  if (menu_items_) {
    menu->addSeparator();
    menu_items_(*menu);
  }
  return menu;
}

void TEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = NewContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

QString TEdit::DroppedPath(const QMimeData* data) const {
  if (isReadOnly() || !data->hasUrls()) return {};
  // An empty "text/uri-list" counts as URLs, yet holds none.
  const QList<QUrl> urls = data->urls();
  if (urls.isEmpty() || !urls.constFirst().isLocalFile()) return {};
  return urls.constFirst().toLocalFile();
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

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent), grip_(new QSizeGrip(this)) {}

void TStatusBar::SetPanelWidth(int panel, int width) {
  panels_.at(panel).width = width;
  update();
}

void TStatusBar::SetPanelText(int panel, const QString& text) {
  panels_.at(panel).text = text;
  update();
}

QString TStatusBar::ShownText(int panel) const {
  const QRect frame = PanelFrame(panel);
  return frame.isEmpty() ? QString() : Elided(panels_.at(panel).text, frame);
}

bool TStatusBar::ShowsWhole(const QString& text, int width) const {
  return Elided(text, QRect(0, 0, width - 2, height())) == text;
}

// The sunken frame of `panel` at the bar's present width, 2 pixels short of
// the next panel; empty when the panel has no room for it.
QRect TStatusBar::PanelFrame(int panel) const {
  int left = 0;
  for (int i = 0; i < panel; ++i) left += std::max(panels_[i].width, 0);
  const int width = panel == kPanelCount - 1 ? this->width() - left : panels_.at(panel).width;
  return {left, 0, width - 2, height()};
}

// `text` as it fits inside the panel `frame`.
QString TStatusBar::Elided(const QString& text, const QRect& frame) const {
  return fontMetrics().elidedText(text, Qt::ElideRight, TextRect(frame).width());
}

void TStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (int i = 0; i < kPanelCount; ++i) {
    const QRect frame = PanelFrame(i);
    if (frame.isEmpty()) continue;
    qDrawShadePanel(&painter, frame, palette(), /*sunken=*/true, 1);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(TextRect(frame), Qt::AlignLeft | Qt::AlignVCenter, ShownText(i));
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
  setProxyModel(new TFileColumns(this));
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::AnyFile);
  setLabelText(QFileDialog::Accept, QString::fromUtf16(ui_text::kOpen));
  setLabelText(QFileDialog::Reject, QString::fromUtf16(ui_text::kCancel));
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

// Return pressed in the file name's completion list reaches the name field,
// which accepts the dialog, before the list has closed; Qt then leaves the
// list open, and with it the popup's hold on the pointer and the keyboard,
// over the main window. Every completion list of the dialog closes with it,
// and forgets its prefix, so that no folder that loads later opens it again.
void TOpenDialog::done(int result) {
  QFileDialog::done(result);
  for (const QLineEdit* field : findChildren<QLineEdit*>()) {
    QCompleter* completer = field->completer();
    if (completer == nullptr) continue;
    completer->setCompletionPrefix(QString());
    if (completer->popup() != nullptr) completer->popup()->hide();
  }
}

void TOpenDialog::showEvent(QShowEvent* event) {
  if (!std::exchange(shown_before_, true)) ShowColumnsWhole();
  QFileDialog::showEvent(event);
}

// Widens the file list's type and date columns to the texts they show for
// list files and their dates in the user's language (Qt sizes them for
// "mp3Folder" and "10/29/81 02:02PM"), and the dialog until all its columns
// show.
void TOpenDialog::ShowColumnsWhole() {
  auto* files = findChild<QTreeView*>(QStringLiteral("treeView"));
  if (files == nullptr) return;
  ensurePolished();
  layout()->activate();
  const QFontMetrics metrics = files->fontMetrics();
  // The room the list's delegate and the header's sort arrow leave beside
  // a text.
  const int padding =
      2 * (files->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, files) + 1) +
      2 * metrics.averageCharWidth();
  const auto width_of = [&](const QString& text) {
    return metrics.horizontalAdvance(text) + padding;
  };
  // What the list shows for the files its filters let through, and folders.
  const QMimeDatabase types;
  int type_width = 0;
  for (const char* type : {"text/plain", "text/csv", "inode/directory"}) {
    type_width = std::max(type_width,
                          width_of(types.mimeTypeForName(QString::fromLatin1(type)).comment()));
  }
  // The widest digits, in the list's own format.
  const int date_width = width_of(FileTimeText(QDateTime(QDate(2088, 12, 28), QTime(20, 58))));

  QHeaderView* header = files->header();
  constexpr int kTypeColumn = 2;
  constexpr int kDateColumn = 3;
  header->resizeSection(kTypeColumn, std::max(header->sectionSize(kTypeColumn), type_width));
  header->resizeSection(kDateColumn, std::max(header->sectionSize(kDateColumn), date_width));
  const int needed = header->length();
  const int shown = files->width() - 2 * files->frameWidth() -
                    files->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, files);
  const int room = screen()->availableGeometry().width() - frameGeometry().width();
  if (needed > shown) resize(width() + std::min(needed - shown, std::max(0, room)), height());
}

TSaveDialog::TSaveDialog(QWidget* parent) : TOpenDialog(parent) {
  setAcceptMode(QFileDialog::AcceptSave);
  setLabelText(QFileDialog::Accept, QString::fromUtf16(ui_text::kSave));
  // Asked in accept(), under a title that fits.
  setOption(QFileDialog::DontConfirmOverwrite);
}

void TSaveDialog::accept() {
  // The name Qt's own accept goes on with; a folder it opens instead.
  const QStringList chosen = selectedFiles();
  if (!chosen.isEmpty()) {
    const QFileInfo file(chosen.constFirst());
    if (file.exists() && !file.isDir()) {
      TMessageBox question(
          QMessageBox::Warning, QString::fromUtf16(ui_text::kCaption),
          QString::fromUtf16(ui_text::kReplaceFile).arg(file.fileName()),
          QMessageBox::Yes | QMessageBox::No, this);
      question.setDefaultButton(QMessageBox::No);
      if (question.exec() != QMessageBox::Yes) return;
    }
  }
  QFileDialog::accept();
}

// --- TMessageBox ----------------------------------------------------------

TMessageBox::TMessageBox(Icon icon, const QString& title, const QString& text,
                         StandardButtons buttons, QWidget* owner)
    : QMessageBox(icon, title, QString(), buttons, owner), given_text_(text) {
  setTextFormat(Qt::PlainText);
  setText(QString::fromStdU16String(WithBreaksInLongWords(ToUtf16(text), kMessageBreaks)));
  // Named here, so that they are Russian without Qt's translations too.
  const std::pair<StandardButton, const char16_t*> kNames[] = {
      {Ok, ui_text::kOk}, {Cancel, ui_text::kCancel}, {Yes, ui_text::kYes}, {No, ui_text::kNo}};
  for (const auto& [standard, name] : kNames) {
    if (QAbstractButton* shown = button(standard)) shown->setText(QString::fromUtf16(name));
  }
}

// ---- Building a window from the controls ----

QLabel* NewLabel(const QString& text, QWidget* parent, QPoint at) {
  auto* label = new QLabel(text, parent);
  label->move(at);
  label->adjustSize();
  return label;
}

QLabel* NewHeading(const QString& text, QWidget* panel, QPoint at) {
  QLabel* label = NewLabel(text, panel, at);
  label->move(at.x(), at.y() + std::max(0, kDesignedGlyphTop - GlyphTop(label)));
  return label;
}

TLabel* NewLinkLabel(const QString& text, QWidget* parent, QFont font) {
  auto* label = new TLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  font.setUnderline(true);
  // Every property its own: the label keeps this font in the status bar,
  // whose font may be narrowed for the counts.
  font.setResolveMask(QFont::AllPropertiesResolved);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::blue);
  label->setPalette(palette);
  label->setCursor(Qt::PointingHandCursor);
  return label;
}

QWidget* NewPanel(QWidget* parent, int border) {
  auto* panel = new QWidget(parent);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(border, border, border, border);
  layout->setSpacing(0);
  return panel;
}

TMemo* NewMemo(QWidget* parent) {
  auto* memo = new TMemo(parent);
  parent->layout()->addWidget(memo);
  return memo;
}

QPushButton* NewButton(const QString& text, QWidget* parent, QRect geometry,
                       const QString& image) {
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

void NarrowFontUntil(QWidget* widget, const std::function<bool()>& fits) {
  QFont font = widget->font();
  for (int stretch = 95; stretch >= 75 && !fits(); stretch -= 5) {
    font.setStretch(stretch);
    widget->setFont(font);
  }
}

void FitCaption(QPushButton* button) {
  NarrowFontUntil(button, [button] { return button->sizeHint().width() <= button->width(); });
}
