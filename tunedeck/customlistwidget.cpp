/*
 * A QListWidget whose mouse handlers emit drag and edge-scroll signals and whose key handler sends
 * Up, Down and Enter to the main window instead of to the list. A press sets m_bDrag. A move while
 * it is set reports the song id under the pointer and whether the pointer is near an edge. A
 * release or any key press clears it.
 */
#include "customlistwidget.h"

#include "mainwindow.h"

#include <QKeyEvent>
#include <QMouseEvent>

CustomListWidget::CustomListWidget(QWidget* parent) : QListWidget(parent) {}

void CustomListWidget::mousePressEvent(QMouseEvent* event) {
    // A press on empty space asks for the selection to be cleared before QListWidget handles the
    // press.
    if (!itemAt(event->pos()))
        emit cleanSelection();
    m_bDrag = true;
    emit dragEnter();
    QListWidget::mousePressEvent(event);
}

void CustomListWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!m_bDrag) {
        emit endScroll();
        return;
    }
    if (QListWidgetItem* item = itemAt(event->pos())) {
        // Only a drag with no modifier held reports the song under the pointer.
        if (event->modifiers() == Qt::NoModifier)
            emit dragMove(item->data(Qt::UserRole).toString());
    }
    // Near the bottom or top edge (and up to 500 pixels beyond it) the list
    // would scroll.
    const QRect r = geometry();
    const QPoint p = event->pos();
    const bool inColumns = p.x() >= r.left() && p.x() <= r.right();
    if (inColumns && p.y() >= r.bottom() - 10 && p.y() <= r.bottom() + 489)
        emit beginScroll(true);
    else if (inColumns && p.y() >= r.top() - 500 && p.y() <= r.top() + 9)
        emit beginScroll(false);
    else
        emit endScroll();
}

void CustomListWidget::mouseReleaseEvent(QMouseEvent* event) {
    m_bDrag = false;
    emit dragLeave();
    emit endScroll();
    QListWidget::mouseReleaseEvent(event);
}

void CustomListWidget::keyPressEvent(QKeyEvent* event) {
    m_bDrag = false;
    IMainWindow* wnd = getMainWindow();
    switch (event->key()) {
    case Qt::Key_Up:
        if (wnd)
            wnd->HandleUp();
        break;
    case Qt::Key_Down:
        if (wnd)
            wnd->HandleDown();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (wnd)
            wnd->PlayItem();
        break;
    default:
        break;
    }
    // Every key is accepted here, so none reaches QListWidget or the parent.
    event->accept();
}
