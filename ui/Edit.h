// The path fields.
#ifndef TESSARIN_UI_EDIT_H_
#define TESSARIN_UI_EDIT_H_

#include <QLineEdit>
#include <QString>

#include <functional>
#include <utility>

class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMenu;
class QMimeData;

// A single-line path field that also takes a local file dropped onto it
// from a file manager: the file's path replaces the field's text. Its
// context menu is Qt's standard one, followed by the items its owner adds.
class TEdit : public QLineEdit {
  Q_OBJECT
 public:
  // Adds items to a context menu.
  using MenuItems = std::function<void(QMenu& menu)>;

  explicit TEdit(QWidget* parent = nullptr);

  // Sets what the context menu adds after Qt's standard items.
  void SetMenuItems(MenuItems items) { menu_items_ = std::move(items); }
  // Returns a new context menu, owned by the caller: Qt's standard items,
  // then a separator and the items SetMenuItems gave.
  [[nodiscard]] QMenu* NewContextMenu();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  [[nodiscard]] QString DroppedPath(const QMimeData* data) const;

  MenuItems menu_items_;
};

#endif  // TESSARIN_UI_EDIT_H_
