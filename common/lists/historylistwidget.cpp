/*
 * Holds the panel's own list of history nodes and hands the list view either all of them or, with
 * the switch on, those not watched to end (ShowFiltered). The view's historyDeleted signal removes
 * the matching nodes from that list, refreshes the view and only then deletes them. Pressing an
 * entry hands a copy of its node to the data center and closes the panel. An event filter on the
 * panel itself closes it when its window loses activation, unless the view's confirmation box is
 * open.
 */
#include "historylistwidget.h"

#include "checkbutton.h"
#include "datacenter.h"
#include "filenode.h"
#include "historylistview.h"
#include "styledbackground.h"

#include <QEvent>
#include <QLabel>

namespace {
// A node that is no CFileNode never counts as watched to the end, so the filter never hides it.
bool WatchedToEnd(const CNode* node) {
    const auto* file = qobject_cast<const CFileNode*>(node);
    return file && file->GetWatchEnd();
}
}   // namespace

CHistoryListWidget::CHistoryListWidget(QWidget* parent) : QWidget(parent) {
    setFixedSize(280, 328);
    lb_ = new QLabel(QStringLiteral("过滤已看完"), this);
    lb_->setStyleSheet(QStringLiteral("color:white"));
    ckFilterWatchEnd_ = new CheckButton(this);
    ckFilterWatchEnd_->SetCheckImage(QStringLiteral("Open"));
    ckFilterWatchEnd_->SetUncheckImage(QStringLiteral("Off"));
    ckFilterWatchEnd_->setCheck(false);
    // In list mode only the 64 px row height decides how many rows fit.
    listView_ = new CHistoryListView(this, 20, 64);
    listView_->SetSpace(0);

    Resize();
    // The filter is installed on the panel itself so that eventFilter sees the panel's own
    // WindowDeactivate.
    installEventFilter(this);
    connect(listView_, SIGNAL(itemSelected(QString)), this, SLOT(OnItemSelected(QString)));
    connect(ckFilterWatchEnd_, SIGNAL(clicked()), this, SLOT(OnFilterClick()));
    connect(listView_, SIGNAL(historyDeleted(QString)), this, SLOT(OnHistoryDeleted(QString)));
}

CHistoryListWidget::~CHistoryListWidget() {
    // The list goes first: it points into the nodes.
    delete listView_;
    listView_ = nullptr;
    // Deleted after the list view, so no row or view list still points at these nodes.
    qDeleteAll(data_);
}

void CHistoryListWidget::Resize() {
    const int w = width();
    const int h = height();
    // The label and the switch sit right-aligned in the top 40 px, the list below them; at the
    // fixed width 280 the label starts at x=156 and the switch at x=236.
    lb_->setGeometry(w - 124, 10, 70, 20);
    ckFilterWatchEnd_->setGeometry(w - 44, 10, 34, 20);
    listView_->setGeometry(0, 40, w, h - 40);
    listView_->Resize();
}

void CHistoryListWidget::setData(QList<CNode*> list) {
    const QList<CNode*> old = data_;
    data_ = list;
    // The view is switched to the new nodes, scrolled to the top with its selection cleared,
    // before any old node is deleted; OnFilterClick then narrows what it shows.
    listView_->SetData(data_, true);
    listView_->Resize();
    OnFilterClick();
    // The list now points into the new nodes only.
    for (CNode* node : old) {
        // Nodes handed in again in the new list are kept.
        if (!data_.contains(node))
            delete node;
    }
}

// data_ is kept, so a later press on the filter switch shows the entries again.
void CHistoryListWidget::clearData() {
    listView_->SetData({}, false);
    listView_->Resize();
}

void CHistoryListWidget::OnFilterClick() {
    ShowFiltered(true);
}

void CHistoryListWidget::ShowFiltered(bool reset) {
    const bool hideEnded = ckFilterWatchEnd_->isChecked();
    QList<CNode*> shown;
    for (CNode* node : qAsConst(data_)) {
        if (!hideEnded || !WatchedToEnd(node))
            shown.append(node);
    }
    // `reset` true goes back to the top and clears the selection; false keeps the scroll position.
    listView_->SetData(shown, reset);
    listView_->Resize();
}

void CHistoryListWidget::OnHistoryDeleted(QString pickcode) {
    QList<CNode*> gone;
    // Every node with that pick code leaves, duplicates included.
    for (auto it = data_.begin(); it != data_.end();) {
        if ((*it)->GetPickCode() == pickcode) {
            gone.append(*it);
            it = data_.erase(it);
        } else {
            ++it;
        }
    }
    if (gone.isEmpty())
        return;
    // Deleted only after the view has the new list, since until then it still points at them.
    ShowFiltered(false);   // the entry leaves at once; the list stays where it was
    qDeleteAll(gone);
}

void CHistoryListWidget::OnItemSelected(QString id) {
    CFileNode* copy = nullptr;
    // An unknown id hands a null node to the data center; otherwise a CFileNode copy is made so
    // the data center's node outlives the panel's, which a new list or the panel's end deletes.
    if (const CNode* node = listView_->GetItemData(id)) {
        copy = new CFileNode;
        if (const auto* file = qobject_cast<const CFileNode*>(node))
            copy->Equal(*file);
        else
            copy->Equal(*node);
    }
    DataCenter* center = DataCenter::getInstance();
    center->SetHistoryNode(copy);   // the data center owns the copy
    center->SetCurrentId(id);
    close();
}

bool CHistoryListWidget::eventFilter(QObject* watched, QEvent* event) {
    // The confirmation box takes the activation while it is open, which must not close the panel;
    // the event is consumed when the panel closes.
    if (watched == this && event->type() == QEvent::WindowDeactivate && !listView_->IsConfirming()) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CHistoryListWidget::paintEvent(QPaintEvent*) {
    PaintStyledBackground(this);
}
