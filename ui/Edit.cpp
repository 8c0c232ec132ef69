#include "Edit.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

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
