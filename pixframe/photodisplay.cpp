// MainWindow: the display's operations, reduced to the list state until the
// image view joins the window.
#include "photowindow.h"

#include "sync.h"

void MainWindow::ShowImage(int i) {
    m_currentIndex = i;
    if (i >= 0 && i < m_picList.size()) {
        SetShowMode(m_picList.at(i).origin ? 1 : 0);
        SetViewPosition(i);
        SetTitle(m_picList.at(i).name);
    }
}

void MainWindow::OnTurnPage(bool next) {
    Sync lock(&m_listMutex);
    if (m_picList.isEmpty())
        return;
    if (next) {
        if (m_currentIndex < m_picList.size() - 1)
            ShowImage(m_currentIndex + 1);
        else
            NotifyMessage(QStringLiteral("已是最后一张"), 1);
    } else {
        if (m_currentIndex > 0)
            ShowImage(m_currentIndex - 1);
        else
            NotifyMessage(QStringLiteral("已是第一张"), 1);
    }
}

void MainWindow::OnViewOrigin() {
    Sync lock(&m_listMutex);
    SetShowMode(1);
}

void MainWindow::OnScale(bool) {}
void MainWindow::OnAdjustWnd(bool) {}
void MainWindow::OnRotate(bool) {}
