#include "mywebengineview.h"

MyWebEngineView::MyWebEngineView(QWidget* parent) : QWebEngineView(parent) {}
