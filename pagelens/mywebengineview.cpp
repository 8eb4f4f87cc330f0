/*
 * Each view installs its own DocWebPage and answers a page's window request with a new hidden
 * pop-up around another view of this class.
 */
#include "mywebengineview.h"

#include "docwebpage.h"
#include "mainwindow.h"
#include "mymainwindow.h"

namespace {

const QString kTitle = QStringLiteral("kestu电脑版");

}   // namespace

MyWebEngineView::MyWebEngineView(QWidget* parent) : QWebEngineView(parent) {
    m_page = new DocWebPage(this);
    setPage(m_page);
}

QWebEngineView* MyWebEngineView::createWindow(QWebEnginePage::WebWindowType type) {
    (void)type;
    // Pop-ups of pop-ups belong to the main window too.
    QWidget* owner = dynamic_cast<QWidget*>(getMainWindow());
    // Without a main window, the pop-up is owned by this view's top-level window.
    if (!owner)
        owner = window();
    auto* popup = new MyMainWindow(owner);
    auto* view = new MyWebEngineView(popup);
    popup->setWindowTitle(kTitle);
    popup->SetWebView(view);
    popup->setCentralWidget(view);
    popup->resize(1400, 600);
    return view;
}
