// MainWindow: construction, layout, title, tip, keys, timers and end.
#include "photowindow.h"

#include "controlpanel.h"
#include "filethumbthread.h"
#include "hostlink.h"
#include "hostsupervisor.h"
#include "imageview.h"
#include "labelbutton.h"
#include "pictureloader.h"
#include "tipwindow.h"
#include "toolbarstate.h"
#include "windowstyle.h"

#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimerEvent>

// The window is sized to InitialSize of the primary screen's free area (1024x768 when there is no
// screen) and centred there. ShowLoading must come last, since it needs m_imageView, m_loader and
// m_toolbarState from InitUI.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainWindow"));
    setStyleSheet(QStringLiteral("#MainWindow\n{\nborder:1px solid #333333;\nbackground-color: #000000;\n}"));
    setWindowTitle(QStringLiteral("kestu图片查看器"));
    setWindowIcon(QIcon(QStringLiteral(":/img/icns/win/app.ico")));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setMinimumSize(470, 350);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    resize(InitialSize(available));
    // For example, a free area of 1920x1040 gives 1024x728 (0.7 of 1040 is 728), and the window
    // moves to (448, 156).
    move((available.width() - width()) / 2, (available.height() - height()) / 2);

    m_windowStyle = new WindowStyle(this);
    m_windowStyle->setTitleStrips({TitleStrip{10, 3, 110, 52}});
    m_windowStyle->setDoubleClickAction([this] { MaxAndRestoreWnd(); });
    m_windowStyle->activateOn(this);

    InitCommunicate();
    InitUI();
    InitVars();
    ShowLoading();
}

// The order counts: the retry timer stops first, so RetryTick cannot run; then the fetch threads
// are waited for, the host link stops, and the cache is wiped. Clean's own RetireFetching then
// finds no active thread.
MainWindow::~MainWindow() {
    StopTime();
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
    m_imageView = new CImageView(central);
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_title = new QLabel(central);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setStyleSheet(QStringLiteral("color:#ffffff;"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setTextFormat(Qt::PlainText);

    m_controlPanel = new CControlPanel(this);
    m_toolbarState = m_controlPanel->State();
    // Each entry holds the address of the member that receives the button made for it, so the loop
    // below fills m_close, m_max and m_min.
    const struct {
        CLabelButton** button;
        const char* name;
        const char* images;
    } buttons[] = {{&m_close, "close", "wihte_guanbi"}, {&m_max, "max", "wihte_zuidahua"}, {&m_min, "min", "wihte_zuixiaohua"}};
    for (const auto& def : buttons) {
        auto* button = new CLabelButton(central, CLabelButton::Look::Painted);
        button->setObjectName(QLatin1String(def.name));
        const QString images = QLatin1String(def.images);
        button->SetPixName(images + QLatin1String("_normal"), images + QLatin1String("_hover"),
                           images + QLatin1String("_press"), QString());
        *def.button = button;
    }
    m_tipWindow = new CTipWindow(this);
    m_loader = new CPictureLoader(this);
    connect(m_loader, &CPictureLoader::loaded, this, &MainWindow::OnPictureLoaded);
    ArrangeControls();

    for (CLabelButton* button : {m_close, m_max, m_min})
        connect(button, SIGNAL(clicked()), this, SLOT(OnBtnClick()));
    connect(this, SIGNAL(playMovie()), m_imageView, SLOT(OnPlayMovie()));
    connect(this, SIGNAL(shortcut(Qt::KeyboardModifiers, int)), this, SLOT(OnShortcut(Qt::KeyboardModifiers, int)));
    connect(m_tipWindow, &CTipWindow::appealRequested, this, &MainWindow::OnAppeal);
}

void MainWindow::InitVars() {
    // A coarse timer: every kCleanMs, timerEvent runs CleanThumbThread to delete the retired
    // threads that have finished.
    m_cleanTimerId = startTimer(kCleanMs, Qt::CoarseTimer);
    m_hostSupervisor = new CHostSupervisor(this);
    connect(m_hostSupervisor, SIGNAL(hostGone()), this, SLOT(onHostGone()));
    m_hostSupervisor->StartAliveCheck();
    // No picture of a list yet.
    m_toolbarState->SetListed(false);
}

void MainWindow::SetTitle(const QString& text) {
    m_title->setText(text);
}

QString MainWindow::Title() const {
    return m_title->text();
}

// The id and code arguments are ignored here; only the text and its type reach the tip.
void MainWindow::NotifyMessage(const QString& text, int type, const QString&, int) {
    m_tipWindow->SetTip(text, type);
    m_tipWindow->ShowTip();
}

void MainWindow::HideMessage() {
    m_tipWindow->HideTip();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // The key goes out through the shortcut signal to OnShortcut with the modifiers as they are at
    // that moment; the base keyPressEvent is not called.
    emit shortcut(QGuiApplication::keyboardModifiers(), event->key());
}

void MainWindow::OnShortcut(Qt::KeyboardModifiers modifiers, int key) {
    // The match is exact, so Ctrl+Shift with = or - does not scale the picture, while Up and Down
    // scale with any modifiers.
    const bool ctrlOnly = modifiers == Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Left:
        OnTurnPage(false);
        break;
    case Qt::Key_Right:
        OnTurnPage(true);
        break;
    case Qt::Key_Up:
        OnScale(true);
        break;
    case Qt::Key_Down:
        OnScale(false);
        break;
    case Qt::Key_Equal:
        if (ctrlOnly)
            OnScale(true);
        break;
    case Qt::Key_Minus:
        if (ctrlOnly)
            OnScale(false);
        break;
    default:
        break;
    }
}

void MainWindow::StartTime() {
    // The old timer is stopped first, so that only one retry timer exists and each start begins a
    // full kRetryMs period.
    StopTime();
    m_retryTimerId = startTimer(kRetryMs, Qt::CoarseTimer);
}

void MainWindow::StopTime() {
    // Zero means no retry timer is running; StopTime can therefore be called any number of times.
    if (m_retryTimerId != 0) {
        killTimer(m_retryTimerId);
        m_retryTimerId = 0;
    }
}

void MainWindow::OnExit() {
    close();
}

void MainWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_cleanTimerId)
        CleanThumbThread();
    else if (event->timerId() == m_retryTimerId)
        RetryTick();
    // The base handler is called for every timer, including the ones this window owns.
    QMainWindow::timerEvent(event);
}
