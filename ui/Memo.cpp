#include "Memo.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>

#include <future>
#include <utility>

#include "QtText.h"
#include "WorkBeside.h"

using tessarin::window::AwaitHandlingEvents;
using tessarin::window::StartBeside;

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

TMemo* NewMemo(QWidget* parent) {
  auto* memo = new TMemo(parent);
  parent->layout()->addWidget(memo);
  return memo;
}
