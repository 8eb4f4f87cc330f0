/*
 * Specialises CListView for the history pop-up with its own transparent style, a list filling the
 * whole view and CHistoryItem rows. ShowItem fills the rows through UpdateList. Each row's delete
 * button leads to OnDelete, which runs a modal confirmation, asks the requester to remove the
 * history entry and, if the box was ticked, to delete the file, then emits historyDeleted so that
 * the owner drops the node.
 */
#include "historylistview.h"

#include "historyitem.h"
#include "labelbutton.h"
#include "log.h"
#include "mymessagebox.h"
#include "requester.h"

#include <QListWidget>
#include <QPointer>
#include <QScrollBar>

namespace {
const char* const kHistoryStyle =
    "QListWidget::Item{background-color:rgba(0, 0, 0, 0);border:none;}"
    "QListWidget::Item:hover{background-color:#246f8396;}QListWidget::Item:selected{background-color:#246f8396;}"
    "QListWidget{outline:0px; background-color:rgba(0, 0, 0, 0);border:none;}";
}   // namespace

CHistoryListView::CHistoryListView(QWidget* parent, int width, int height) : CListView(parent, width, height) {
    m_listWidget->setStyleSheet(QString::fromLatin1(kHistoryStyle));
}

// Unlike the base layout, the list covers the whole view and the 4 px scroll bar lies over its
// right edge.
void CHistoryListView::Resize() {
    const int w = width();
    const int h = height();
    m_listWidget->setGeometry(0, 0, w, h);
    m_scrollBar->setGeometry(w - 4, 1, 4, qMax(0, h - 2));
    UpdateDisplay();
}

void CHistoryListView::NewItem() {
    auto* row = new CHistoryItem(m_listWidget, m_itemWidth, m_itemHeight, m_mode);
    // Every row's button goes to the same slot; OnDelete tells the rows apart through sender().
    connect(row->DeleteButton(), SIGNAL(clicked()), this, SLOT(OnDelete()));
    m_visibleItems.append(row);
}

void CHistoryListView::ShowItem() {
    UpdateList();
}

void CHistoryListView::OnDelete() {
    const auto* button = qobject_cast<const CDeleteBtn*>(sender());
    // A second click while the box is open is ignored: exec runs a nested event loop that still
    // delivers clicks.
    if (!button || m_confirming)
        return;
    // Taken before the box runs: while it is open the rows may be refilled
    // with other entries or removed.
    const QString pickcode = button->pickcode;
    const QString fid = button->fid;

    MyMessageBox box(this, QStringLiteral("删除提示"), QStringLiteral("确定删除选中记录？"));
    box.setCheck(QStringLiteral("同时删除源文件"));
    m_confirming = true;
    // The view, and the pop-up window, may be destroyed while the box runs; after that no member
    // may be touched, so the slot returns at once.
    const QPointer<CHistoryListView> alive(this);
    const QPointer<QWidget> popup(window());
    const bool wasShown = popup->isVisible();
    const int result = box.exec();
    if (!alive)
        return;
    m_confirming = false;
    // Qt closes a Qt::Popup window when a modal box opens: the pop-up comes
    // back as it was, and takes the focus back from the box.
    if (popup && wasShown) {
        if (!popup->isVisible())
            popup->show();
        popup->activateWindow();
    }
    // A cancelled box, or a row without a pick code, changes nothing.
    if (result != QDialog::Accepted || pickcode.isEmpty())
        return;

    const bool removed = Requester::getInstance()->DeleteHistory(pickcode) == 0;
    ClearSelection();
    // The file is deleted only on the ticked box and a known id; its failure is only logged and
    // does not hold back historyDeleted.
    if (box.isChecked() && !fid.isEmpty()) {
        QString message;
        if (!Requester::getInstance()->DeleteFiles(QStringList{fid}, message))
            LogManager::GetInstance()->Msg(3, "history: moving the file to the recycle bin failed");
    }
    // Emitted last and only when the history removal returned 0: the owner's slot deletes the node
    // and refills the rows.
    if (removed)
        emit historyDeleted(pickcode);
    else
        LogManager::GetInstance()->Msg(3, "history: removing an entry failed");
}
