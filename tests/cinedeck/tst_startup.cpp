// The video player as a process: the players' shared process tests.
#include "viewerstartuptest.h"

#include <QtTest>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    ViewerStartupTest test(QStringLiteral("cinedeck"));
    return QTest::qExec(&test, argc, argv);
}
