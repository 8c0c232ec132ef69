// The result boxes, which show the White List and the Black List.
#ifndef TESSARIN_UI_MEMO_H_
#define TESSARIN_UI_MEMO_H_

#include <QPlainTextEdit>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "tessarin/link_list.h"

class QContextMenuEvent;
class QKeyEvent;
class QMenu;

// A multi-line text box whose lines are a LinkList. It shows the list it is
// given and hands it back exactly; once the user has edited the box, it hands
// back what the box holds, read without the losses of toPlainText (U+00A0,
// U+2028 and the like stay as they are). Its context menu is Qt's standard
// one, followed by the items its owner adds (SetMenuItems); the Menu key and
// Shift+F10 open it at the text cursor.
class TMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  // Adds items to a context menu opened on line `line` (from 0; -1 when it
  // was opened on no line).
  using MenuItems = std::function<void(QMenu& menu, int line)>;

  explicit TMemo(QWidget* parent = nullptr);

  // Replaces the whole content with `lines`, in one go.
  void SetLines(tessarin::LinkList lines);
  // Fills two boxes as SetLines does, their texts made on two threads of
  // their own while the window's thread calls `handle_events` every few
  // milliseconds (AwaitHandlingEvents): most of filling a box is making one
  // text block per line, which a document not yet shown can do away from
  // the window's thread. Showing a document then walks its blocks once on
  // the window's thread, which Qt leaves no way around; events are handled
  // between the two boxes.
  static void SetLinesOfBoth(TMemo& first, tessarin::LinkList first_lines, TMemo& second,
                             tessarin::LinkList second_lines,
                             const std::function<void()>& handle_events);
  // Returns the content as a list, CR LF between lines, a final empty line
  // kept.
  [[nodiscard]] tessarin::LinkList Lines() const;
  // Returns the number of lines in Lines(); without a copy while the box
  // holds what it was given.
  [[nodiscard]] tessarin::LinkList::Index LineCount() const;

  // Returns line `line` (from 0) as the last SetLines put it there; nothing
  // when there is no such line, or the user has typed or changed it since.
  [[nodiscard]] std::optional<std::u16string> ShownLine(int line) const;
  // Returns whether line `line` (from 0; -1 for none) is a line of Lines():
  // not the empty rest of the box after a final line break.
  [[nodiscard]] bool IsListLine(int line) const;

  // Sets what the context menu adds after Qt's standard items.
  void SetMenuItems(MenuItems items) { menu_items_ = std::move(items); }
  // Returns a new context menu for line `line`, owned by the caller: Qt's
  // standard items, then a separator and the items SetMenuItems gave.
  [[nodiscard]] QMenu* NewContextMenu(int line);

 protected:
  // Opens the context menu for the line under the pointer, or, opened from
  // the keyboard, for the text cursor's line.
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Opens the context menu on Shift+F10, as the Menu key does, for keyboards
  // without that key.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Returns the line under `pos`, a point of the viewport; -1 below the last.
  [[nodiscard]] int LineAt(QPoint pos) const;
  // Shows `text`, a document made by NewDocument, as the text of `lines`.
  void Adopt(std::unique_ptr<QTextDocument> text, tessarin::LinkList lines);

  tessarin::LinkList shown_;  // valid while the document is unmodified
  // The document's revision once SetLines had filled it: a block of a later
  // revision has been edited since.
  int shown_revision_ = 0;
  MenuItems menu_items_;
};

// A result box, added to the layout of `parent` (a panel).
TMemo* NewMemo(QWidget* parent);

#endif  // TESSARIN_UI_MEMO_H_
