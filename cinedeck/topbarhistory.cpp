// The title bar's recently-watched panel: each opening loads the watch
// history on a detached thread, which hands the list to the GUI thread by
// the queued onLoadHistoryFinish. The guard below is shared by the bar and
// its loaders: it tells a loader whether the bar still exists and holds
// the lists on their way, so that none is lost or used after the bar goes.
#include "topbar.h"

#include "historylistwidget.h"
#include "log.h"
#include "node.h"
#include "requester.h"
#include "textlabel.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {
std::atomic<int> s_runningLoads{0};
}   // namespace

struct CTopBar::HistoryGuard {
    std::mutex mutex;
    CTopBar* bar = nullptr;              // null once the bar is going
    QList<QList<CNode*>> inFlight;       // emitted, not yet taken by the bar

    // Hands `list` to the bar, or frees it when the bar is gone.
    void Deliver(QList<CNode*> list) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!bar) {
            qDeleteAll(list);
            return;
        }
        // Under the lock, so the bar cannot go while the signal is queued.
        inFlight.append(list);
        emit bar->onLoadHistoryFinish(list);
    }

    // The bar takes a delivered list over.
    void Take(const QList<CNode*>& list) {
        std::lock_guard<std::mutex> lock(mutex);
        inFlight.removeOne(list);
    }

    // The bar goes: no more deliveries, and lists still queued to it die
    // with it (their events are dropped unread).
    void Detach() {
        std::lock_guard<std::mutex> lock(mutex);
        bar = nullptr;
        for (const QList<CNode*>& list : qAsConst(inFlight))
            qDeleteAll(list);
        inFlight.clear();
    }
};

CTopBar::~CTopBar() {
    if (m_guard)
        m_guard->Detach();
}

CHistoryListWidget* CTopBar::HistoryPanel() const {
    return pHistory;
}

int CTopBar::RunningHistoryLoads() {
    return s_runningLoads.load();
}

void CTopBar::OnRecentBtnClick() {
    if (pHistory && pHistory->isVisible()) {
        // Forgotten panels go at once with their nodes; the next opening
        // makes a new one.
        pHistory->close();
        pHistory->deleteLater();
        pHistory = nullptr;
        return;
    }
    LoadHistory();
}

void CTopBar::LoadHistory() {
    if (!m_guard) {
        m_guard = std::make_shared<HistoryGuard>();
        m_guard->bar = this;
    }
    ++s_runningLoads;
    std::thread([guard = m_guard]() mutable {
        QList<CNode*> list;
        const int rc = Requester::getInstance()->LoadHisotryList(list);
        if (list.isEmpty()) {
            LogManager::GetInstance()->Msg(1, "history: nothing to show (result %d)", rc);
        } else {
            guard->Deliver(list);
        }
        guard.reset();
        --s_runningLoads;
    }).detach();
}

void CTopBar::LoadHistoryFinish(QList<CNode*> list) {
    if (m_guard)
        m_guard->Take(list);
    if (list.isEmpty())
        return;
    if (!pHistory) {
        pHistory = new CHistoryListWidget(this);
    } else if (pHistory->isVisible()) {
        qDeleteAll(list);   // a later result while the panel is open
        return;
    }
    pHistory->setAttribute(Qt::WA_TranslucentBackground);
    pHistory->setWindowFlags(Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint | Qt::Popup);
    pHistory->setStyleSheet(
        QStringLiteral("background-color:rgba(0, 0, 0, 230); margin:0px; padding:0px; border-radius:5px"));
    pHistory->setData(list);   // the panel owns the nodes from here on
    const QPoint at = m_pRecentBtn->mapToGlobal(QPoint(0, m_pRecentBtn->height() - 1));
    pHistory->setGeometry(QRect(at, QSize(kPanelWidth, kPanelHeight)));
    pHistory->show();
}
