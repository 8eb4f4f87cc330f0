// MainWindow: the frame. Layout of the title, window buttons, picture,
// toolbar and tip; maximise and restore; the window buttons; the tip's
// appeal link.
#include "photowindow.h"

#include "appeal.h"
#include "controlpanel.h"
#include "imageview.h"
#include "labelbutton.h"
#include "serviceconfig.h"
#include "tipwindow.h"

#include <QEvent>
#include <QLabel>

QSize MainWindow::InitialSize(const QSize& available) {
    // A side larger than 0.7 of the screen's becomes that share, cut to
    // whole pixels.
    const auto side = [](int wanted, int screen) {
        const double limit = 0.7 * screen;
        return wanted > limit ? static_cast<int>(limit) : wanted;
    };
    return QSize(side(1024, available.width()), side(768, available.height()));
}

void MainWindow::ArrangeControls() {
    const int w = width();
    const int h = height();
    m_controlPanel->setGeometry((w - 440) / 2, h - 100, 440, 40);
    m_title->setGeometry(100, 10, w - 200, 20);
    m_imageView->setGeometry(1, 40, w - 2, h - 41);
    m_close->setGeometry(w - 40, 13, 22, 22);
    m_max->setGeometry(w - 70, 13, 22, 22);
    m_min->setGeometry(w - 100, 13, 22, 22);
    m_tipWindow->setGeometry(w - 332, h - 35, 330, 35);
    m_tipWindow->Resize();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    ArrangeControls();
    UpdateMaxButton();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A window that already had the screen's size gets no resize.
    if (event->type() == QEvent::WindowStateChange)
        UpdateMaxButton();
}

bool MainWindow::MaximisedOrFullScreen() const {
    const Qt::WindowStates state = windowState() & ~Qt::WindowActive;
    return state == Qt::WindowMaximized || state == Qt::WindowFullScreen;
}

void MainWindow::UpdateMaxButton() {
    const QString images = MaximisedOrFullScreen() ? QStringLiteral("wihte_chuangkouhua") : QStringLiteral("wihte_zuidahua");
    m_max->SetPixName(images + QLatin1String("_normal"), images + QLatin1String("_hover"),
                      images + QLatin1String("_press"), QString());
}

void MainWindow::MaxAndRestoreWnd() {
    if (MaximisedOrFullScreen()) {
        showNormal();
        ArrangeControls();
    } else {
        setWindowState(Qt::WindowMaximized);
    }
    UpdateMaxButton();
}

void MainWindow::OnBtnClick() {
    const QObject* button = sender();
    if (button == m_close)
        close();
    else if (button == m_max)
        MaxAndRestoreWnd();
    else if (button == m_min)
        showMinimized();
}

void MainWindow::OnAppeal(const QString& fields) {
    OpenUrl(Appeal::Url(ServiceConfig::Current().webBase, fields));
}
