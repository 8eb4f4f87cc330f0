#include "player.h"

#include "hostlink.h"
#include "hostsupervisor.h"
#include "playerexit.h"
#include "windowplacement.h"

#include <QCloseEvent>
#include <QIcon>

Player::Player(QWidget* parent) : QMainWindow(parent) {
    InitCommunicate();

    setObjectName(QStringLiteral("PlayerClass"));
    setWindowTitle(QStringLiteral("kestuwavlo播放器"));
    setWindowIcon(QIcon(QStringLiteral(":/img/icns/win/app.ico")));
    setStyleSheet(QStringLiteral("#PlayerClass{background-color: #f8f9fd;border:1px solid #555555; }"));
    setCentralWidget(new QWidget(this));
    setMinimumSize(600, 400);
    WindowPlacement::Apply(this, QSize(800, 600));

    // The host's lock is tested every 3 s; once it is free the window
    // closes, and with it the process.
    m_hostSupervisor = new CHostSupervisor(this);
    connect(m_hostSupervisor, &CHostSupervisor::hostGone, this, &QWidget::close);
    m_hostSupervisor->StartAliveCheck();

    // Start-up records the window too; a window made without it (tests)
    // registers itself.
    IMainWindow* none = nullptr;
    g_mainWnd.compare_exchange_strong(none, this);
    setFocus(Qt::OtherFocusReason);
}

Player::~Player() {
    PlayerExit::Leave(this, m_pUrlThread, false);
    if (m_pComToMain)
        m_pComToMain->Stop();
}

void Player::closeEvent(QCloseEvent* event) {
    if (m_closing) {   // a close while the first one stops playback
        event->ignore();
        return;
    }
    m_closing = true;
    // The process ends here, in-process; nothing is saved.
    PlayerExit::Leave(this, m_pUrlThread, true);
    m_closing = false;
    QMainWindow::closeEvent(event);
}
