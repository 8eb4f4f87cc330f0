// The web view of the document viewer's windows.
#pragma once

#include <QWebEngineView>

class MyWebEngineView : public QWebEngineView {
    Q_OBJECT

public:
    explicit MyWebEngineView(QWidget* parent);
};
