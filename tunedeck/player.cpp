#include "player.h"

#include "hostlink.h"
#include "hostsupervisor.h"
#include "labelimage.h"
#include "playerexit.h"
#include "windowplacement.h"

#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QTimer>

Player::Player(QWidget* parent) : QMainWindow(parent) {
    m_checkSoon = new QTimer(this);
    m_checkSoon->setSingleShot(true);
    m_checkSoon->setInterval(0);
    connect(m_checkSoon, &QTimer::timeout, this, &Player::CheckPlay);
    InitCommunicate();

    // The form: the logo, the feature name and the tip strip on the
    // central widget.
    setObjectName(QStringLiteral("PlayerClass"));
    setMouseTracking(false);
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);
    m_label = new CLabelImage(central);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setGeometry(20, 20, 21, 21);
    m_label->setScaledContents(true);
    m_label->setPixmap(QPixmap(QStringLiteral(":/img/wavlo.png")));
    m_labelLogo = new QLabel(central);
    m_labelLogo->setObjectName(QStringLiteral("labelLogo"));
    m_labelLogo->setGeometry(52, 20, 54, 21);
    QFont logoFont = m_labelLogo->font();
    logoFont.setPointSize(12);
    logoFont.setWeight(75);
    m_labelLogo->setFont(logoFont);
    m_labelLogo->setStyleSheet(QStringLiteral("font-weight:bold;\ncolor:#555555;"));
    m_labelLogo->setText(QStringLiteral("wavlo"));
    // The name takes the room it needs in its font, with a column clear
    // after its last stroke, where the form's 54 pixels are too few.
    m_labelLogo->ensurePolished();
    const QFontMetrics logoMetrics(m_labelLogo->font());
    const int logoWidth = qMax(logoMetrics.horizontalAdvance(m_labelLogo->text()),
                               logoMetrics.boundingRect(m_labelLogo->text()).right() + 2);
    m_labelLogo->resize(qMax(m_labelLogo->width(), logoWidth), m_labelLogo->height());
    m_labelTips = new QLabel(central);
    m_labelTips->setObjectName(QStringLiteral("labelTips"));
    // Every tip is rich text whose service and host texts are escaped.
    m_labelTips->setTextFormat(Qt::RichText);
    m_labelTips->setText(QStringLiteral("播放提示"));

    setWindowTitle(QStringLiteral("kestuwavlo播放器"));
    setWindowIcon(QIcon(QStringLiteral(":/img/icns/win/app.ico")));

    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setMinimumSize(600, 400);
    WindowPlacement::Apply(this, QSize(800, 600));

    InitUI();
    connect(m_labelTips, &QLabel::linkActivated, this, [this](const QString& link) { OnAppeal(link); });
    setFocus(Qt::OtherFocusReason);

    m_checkPlayID = startTimer(500, Qt::CoarseTimer);
    m_timerThd = startTimer(5000, Qt::CoarseTimer);
    // The host's lock is tested every 3 s; once it is free the window
    // closes, and with it the process.
    m_hostSupervisor = new CHostSupervisor(this);
    connect(m_hostSupervisor, &CHostSupervisor::hostGone, this, &QWidget::close);
    m_hostSupervisor->StartAliveCheck();

    // Start-up records the window too; a window made without it (tests)
    // registers itself.
    IMainWindow* none = nullptr;
    g_mainWnd.compare_exchange_strong(none, this);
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
    // Gone for the user at once: the window, the sound, and no key or
    // click is taken while playback stops. Nothing is saved; the process
    // ends here.
    setEnabled(false);
    hide();
    PlayerExit::Leave(this, m_pUrlThread, true);
    PlayerExit::EndProcess();
    m_closing = false;
    setEnabled(true);
    QMainWindow::closeEvent(event);
}

void Player::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    if (id == m_checkPlayID)
        CheckPlay();
    else if (id == m_timerThd)
        Housekeeping();
    else if (id == m_timerTip)
        OnHideTips();
    QMainWindow::timerEvent(event);
}
