#include "startupmessage.h"

#include <QApplication>
#include <QMessageBox>

void ShowStartupMessage(const QString& text) {
    // Returns without showing anything when the instance is a QCoreApplication or is absent.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), text, QMessageBox::Ok);
    box.exec();
}
