// The web view of the document viewer's windows, on a page that gives the
// web channel to service documents only (DocWebPage). A page's request for
// a new window gets a hidden pop-up window (MyMainWindow) owned by the main
// window, around a view of this class.
#pragma once

#include <QWebEngineView>

class DocWebPage;

class MyWebEngineView : public QWebEngineView {
    Q_OBJECT

public:
    explicit MyWebEngineView(QWidget* parent);

    DocWebPage* Page() const { return m_page; }

protected:
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType type) override;

private:
    DocWebPage* m_page = nullptr;
};
