// The photo viewer as a process: the viewers' shared process tests, with
// the photo record (commands in the folder key, nothing handled after
// "EXIT").
#include "viewerstartuptest.h"

#include <QtTest>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    ViewerStartupTest test(QStringLiteral("pixframe"), ViewerStartupTest::Record::Photo);
    return QTest::qExec(&test, argc, argv);
}
