#include "siderbar.h"

#include "datacenter.h"

#include <QMouseEvent>

CSiderBar::CSiderBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CSiderBar"));
    setStyleSheet(QStringLiteral("background-color: #000000;\ncolor:#ffffff;"));
}

void CSiderBar::PlaySelectItem() {
    if (isVisible() && !m_selected.isEmpty())
        DataCenter::getInstance()->SetCurrentId(m_selected);
}

void CSiderBar::onNewData(QString id) {
    (void)id;
}

void CSiderBar::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && event->pos().x() < 10)
        emit clickAlbum();
}
