// MainWindow: construction, layout, window buttons and window states.
#include "docwindow.h"

#include "datacenter.h"
#include "hostlink.h"
#include "hostsupervisor.h"
#include "labelbutton.h"
#include "log.h"
#include "mywebengineview.h"
#include "previewthread.h"
#include "serviceconfig.h"
#include "tipwindow.h"
#include "webengineenv.h"
#include "webuseragent.h"
#include "windowstyle.h"

#include <QAction>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QNetworkProxyFactory>
#include <QResizeEvent>
#include <QScreen>
#include <QWebEngineProfile>

namespace {

// Shown both as the window title and as the title label's text.
const QString kTitle = QStringLiteral("kestu电脑版");
const QString kWindowStyle =
    QStringLiteral("#MainWindow{border:1px solid #555555;background-color: rgb(255, 255, 255);}");

// The strip by which the window is moved: 120 pixels in from the left edge
// to 180 from the right, rows 3 to 52.
constexpr TitleStrip kDocStrip{120, 3, 180, 52};

}   // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    // The host may connect as soon as the window exists.
    InitCommunicate();
    InitForm();
    // Before any web view or profile exists.
    WebEngineEnv::Prepare(ServiceConfig::Current().remoteDebugPort);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setMinimumSize(500, 400);
    // Size and position come from the primary screen; the children are placed by resizeEvent, not
    // here.
    InitGeometry();
    setWindowTitle(kTitle);
    setWindowIcon(QIcon(QStringLiteral(":/img/icns/win/app.ico")));

    m_windowStyle = new WindowStyle(this);
    m_windowStyle->activateOn(this);
    m_windowStyle->setTitleStrips({kDocStrip});
    // A double-click on the title strip does what the maximise button does.
    m_windowStyle->setDoubleClickAction([this] { MaxAndRestoreWnd(); });

    m_webView = new MyWebEngineView(this);
    m_webView->setObjectName(QStringLiteral("webView"));
    connect(m_webView, SIGNAL(loadStarted()), this, SLOT(onLoadStarted()));
    connect(m_webView, SIGNAL(loadFinished(bool)), this, SLOT(onLoadFinished(bool)));
    m_tipWindow = new CTipWindow(this, CTipWindow::Messages::PlainText);
    InitButtons();
    m_userAgent = GetUserAgent();
    setStyleSheet(kWindowStyle);
    InitWebEngine();

    // Escape pressed in the web view leaves full screen only; onExitFullScreen ignores it in any
    // other state.
    auto* esc = new QAction(this);
    esc->setShortcut(QKeySequence(Qt::Key_Escape));
    m_webView->addAction(esc);
    connect(esc, SIGNAL(triggered()), this, SLOT(onExitFullScreen()));

    m_hostSupervisor = new CHostSupervisor(this);
    connect(m_hostSupervisor, SIGNAL(hostGone()), this, SLOT(onHostGone()));
    // The supervisor's check runs from here on; when it reports the host gone, onHostGone is
    // called.
    m_hostSupervisor->StartAliveCheck();
    // Process-wide: requests made through Qt's network module stop following the system's proxy
    // settings.
    QNetworkProxyFactory::setUseSystemConfiguration(false);

    connect(m_webView, SIGNAL(renderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus, int)),
            this, SLOT(OnRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus, int)));
    m_clock.start();

    // Start-up records the window too; a window made without it (tests)
    // registers itself.
    IMainWindow* none = nullptr;
    // Sets g_mainWnd only while it is null, so a window recorded earlier keeps its place.
    g_mainWnd.compare_exchange_strong(none, this);
}

MainWindow::~MainWindow() {
    // Nothing may reach the window once it starts going.
    IMainWindow* self = this;
    // Cleared only if it still points at this window; another window recorded there is left alone.
    g_mainWnd.compare_exchange_strong(self, nullptr);
    // The host link is stopped only when one was made.
    if (m_communication)
        m_communication->Stop();
    // The profile outlives the window; its filter goes with the window.
    m_webView->page()->profile()->setUrlRequestInterceptor(nullptr);
    // The preview thread ends before the window goes (its request gives way
    // at once); it is never terminated.
    delete m_previewThread;
    m_previewThread = nullptr;
    m_docList.clear();
}

void MainWindow::InitForm() {
    // A name given before is kept; the default must match the #MainWindow selector of the style
    // sheets.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MainWindow"));
    // Replaced later in the constructor by kWindowStyle, which holds the same rules.
    setStyleSheet(QStringLiteral("#MainWindow\n{\nborder:1px solid #555555;\nbackground-color: rgb(255, 255, 255);\n}"));
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(central);

    m_title = new QLabel(central);
    m_title->setObjectName(QStringLiteral("title"));
    // Moved to (20, 5) by every resizeEvent.
    m_title->setGeometry(2, 18, 500, 22);
    QFont font = m_title->font();
    font.setPointSize(10);
    m_title->setFont(font);
    m_title->setStyleSheet(QStringLiteral("color: #555555;"));
    m_title->setText(kTitle);

    m_frame = new QFrame(central);
    m_frame->setObjectName(QStringLiteral("frame"));
    m_frame->setStyleSheet(QStringLiteral("border:1px solid #eeeeee;"));
    m_frame->setFrameShape(QFrame::HLine);
    m_frame->setFrameShadow(QFrame::Sunken);
}

void MainWindow::InitGeometry() {
    // Used when there is no primary screen, so the window then opens at 1400 by 768 at the origin.
    QRect avail(0, 0, 1400, 768);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        avail = screen->availableGeometry();
    // For example an available 1920 by 1040 gives 1400 by 768, moved to (260, 136); a screen
    // smaller than that is filled in that direction.
    const int width = qMin(1400, avail.width());
    const int height = qMin(768, avail.height());
    resize(width, height);
    // Centred by the available size, from the screen's origin.
    move((avail.width() - width) / 2, (avail.height() - height) / 2);
}

CLabelButton* MainWindow::AddButton(const char* objectName, const QString& normal, const QString& hover,
                                    const QString& pressed) {
    // Every button sends clicked to OnBtnClick, which tells the buttons apart by sender.
    auto* button = new CLabelButton(this, CLabelButton::Look::PaintedIcons, false);
    button->setObjectName(QLatin1String(objectName));
    SetButtonImages(button, normal, hover, pressed);
    connect(button, SIGNAL(clicked()), this, SLOT(OnBtnClick()));
    return button;
}

void MainWindow::SetButtonImages(CLabelButton* button, const QString& normal, const QString& hover,
                                 const QString& pressed) {
    // Images from the data center's icon caches, by name; none when disabled.
    button->SetPixName(normal, hover, pressed, QString());
}

void MainWindow::InitButtons() {
    // The previous and next buttons use one image for every state and start hidden.
    m_btnLeft = AddButton("btnLeft", QStringLiteral("left"), QStringLiteral("left"), QStringLiteral("left"));
    m_btnRight = AddButton("btnRight", QStringLiteral("right"), QStringLiteral("right"), QStringLiteral("right"));
    m_btnRefresh = AddButton("btnRefresh", QStringLiteral("top_refresh"), QStringLiteral("top_refresh_blue"),
                             QStringLiteral("top_refresh_blue"));
    m_btnMin = AddButton("btnMin", QStringLiteral("zuixiaohua_normal"), QStringLiteral("zuixiaohua_hover"),
                         QStringLiteral("zuixiaohua_press"));
    m_btnMax = AddButton("btnMax", QStringLiteral("zuidahua_normal"), QStringLiteral("zuidahua_hover"),
                         QStringLiteral("zuidahua_press"));
    m_btnClose = AddButton("btnClose", QStringLiteral("guanbi_normal"), QStringLiteral("guanbi_hover"),
                           QStringLiteral("guanbi_press"));
    m_btnLeft->hide();
    m_btnRight->hide();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    // Everything is placed from the right and bottom edges, so the strip follows the size: at 1400
    // by 768 the close button sits at x 1360, maximise at 1330, minimise at 1300, refresh at 1253,
    // and the web view fills 1390 by 731 from (5, 32), under the line at row 31.
    QMainWindow::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_title->move(20, 5);
    m_webView->setGeometry(5, 32, w - 10, h - 37);
    m_frame->setGeometry(1, 31, w - 2, 1);
    m_btnRefresh->setGeometry(w - 147, 9, 14, 14);
    m_btnClose->setGeometry(w - 40, 5, 22, 22);
    m_btnMax->setGeometry(w - 70, 5, 22, 22);
    m_btnMin->setGeometry(w - 100, 5, 22, 22);
    m_btnLeft->setGeometry(w - 215, 9, 14, 14);
    m_btnRight->setGeometry(w - 181, 9, 14, 14);
    // The tip strip is 330 by 35 in the bottom-right corner, 2 pixels in from the right edge.
    m_tipWindow->setGeometry(w - 332, h - 35, 330, 35);
    m_tipWindow->Resize();
}

void MainWindow::OnBtnClick() {
    // The buttons go through onMenuCommand, so refresh, maximise and minimise act the same from a
    // button as from a menu command.
    const QObject* button = sender();
    if (button == m_btnRefresh)
        onMenuCommand(2);
    else if (button == m_btnClose)
        close();
    else if (button == m_btnMax)
        onMenuCommand(5);
    else if (button == m_btnMin)
        onMenuCommand(4);
    // The previous and next buttons are hidden and do nothing.
}

void MainWindow::onMenuCommand(int command) {
    switch (command) {
    // With three documents at index 0, previous gives index 2; with an empty list the index
    // becomes -1 and OpenDoc shows nothing.
    case 0:   // previous document, the last after the first
        if (--m_docIndex < 0)
            m_docIndex = m_docList.size() - 1;
        OpenDoc(m_docIndex);
        break;
    // With an empty list the index becomes 0 and OpenDoc shows nothing, as there is no entry.
    case 1:   // next document, the first after the last
        if (++m_docIndex >= m_docList.size())
            m_docIndex = 0;
        OpenDoc(m_docIndex);
        break;
    case 2:
        Reload();
        break;
    case 4:
        // A window that is already minimised is not minimised again.
        if (!(windowState() & Qt::WindowMinimized))
            showMinimized();
        break;
    case 5:
        MaxAndRestoreWnd();
        break;
    default:
        break;
    }
}

void MainWindow::MaxAndRestoreWnd() {
    // Exact comparisons: full screen is also restored to normal, and any other state is maximised.
    if (windowState() == Qt::WindowMaximized || windowState() == Qt::WindowFullScreen) {
        showNormal();
        // The maximise button shows its zuidahua images in the normal state and the chuangkouhua
        // ones while maximised.
        SetButtonImages(m_btnMax, QStringLiteral("zuidahua_normal"), QStringLiteral("zuidahua_hover"),
                        QStringLiteral("zuidahua_press"));
    } else {
        setWindowState(Qt::WindowMaximized);
        SetButtonImages(m_btnMax, QStringLiteral("chuangkouhua_normal"), QStringLiteral("chuangkouhua_hover"),
                        QStringLiteral("chuangkouhua_press"));
    }
}

void MainWindow::onExitFullScreen() {
    if (windowState() != Qt::WindowFullScreen)
        return;
    // Back to the normal state, not to a maximised one the window may have had before full screen.
    setWindowState(Qt::WindowNoState);
    show();
}

void MainWindow::BringToTop() {
    // show keeps a maximised or full-screen state, which showNormal would undo; any other state,
    // minimised included, is restored to normal.
    if (windowState() == Qt::WindowFullScreen || windowState() == Qt::WindowMaximized)
        show();
    else
        showNormal();
    // Raised and activated in every case, so the window comes in front of the others.
    raise();
    activateWindow();
}

bool MainWindow::IsFullScreenState() const {
    return windowState() == Qt::WindowFullScreen;
}

void MainWindow::NotifyMessage(const QString& text, int type) {
    // Logged at level 1 with its type before it is shown.
    LogManager::GetInstance()->Msg(1, "tip %d: %s", type, text.toUtf8().constData());
    m_tipWindow->SetTip(text, type);
    m_tipWindow->ShowTip();
    // Emitted after the tip is set and shown, with the same text and type.
    emit tipShown(text, type);
}
