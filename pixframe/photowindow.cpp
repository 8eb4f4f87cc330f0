// MainWindow: construction, title, timers and end.
#include "photowindow.h"

#include "filethumbthread.h"
#include "hostlink.h"
#include "hostsupervisor.h"

#include <QIcon>
#include <QLabel>
#include <QTimerEvent>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainWindow"));
    setStyleSheet(QStringLiteral("#MainWindow\n{\nborder:1px solid #333333;\nbackground-color: #000000;\n}"));
    setWindowTitle(QStringLiteral("kestu图片查看器"));
    setWindowIcon(QIcon(QStringLiteral(":/img/icns/win/app.ico")));
    setMinimumSize(470, 350);
    resize(1024, 768);
    InitCommunicate();
    InitUI();
    InitVars();
}

MainWindow::~MainWindow() {
    StopFetching();
    m_link->Stop();
    Clean();
    // Threads that did not end within their bound are left, never deleted
    // while they run.
    for (CFileThumbThread* thread : qAsConst(m_oldThreads)) {
        if (thread->isFinished())
            delete thread;
    }
}

void MainWindow::InitUI() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(central);
    m_title = new QLabel(central);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setStyleSheet(QStringLiteral("color:#ffffff;"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setGeometry(100, 10, width() - 200, 20);
}

void MainWindow::InitVars() {
    m_cleanTimerId = startTimer(kCleanMs, Qt::CoarseTimer);
    m_hostSupervisor = new CHostSupervisor(this);
    connect(m_hostSupervisor, SIGNAL(hostGone()), this, SLOT(onHostGone()));
    m_hostSupervisor->StartAliveCheck();
}

void MainWindow::SetTitle(const QString& text) {
    m_title->setText(text);
}

QString MainWindow::Title() const {
    return m_title->text();
}

void MainWindow::OnExit() {
    close();
}

void MainWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_cleanTimerId)
        CleanThumbThread();
    QMainWindow::timerEvent(event);
}
