// The web view of the document viewer's windows. A page's request for a new
// window gets a hidden pop-up window (MyMainWindow) owned by the main
// window, around a view of this class.
#pragma once

#include <QWebEngineView>

class MyWebEngineView : public QWebEngineView {
    Q_OBJECT

public:
    explicit MyWebEngineView(QWidget* parent);

protected:
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType type) override;
};
