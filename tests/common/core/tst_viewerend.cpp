// The end of a viewer's windows with its main window, in one process with
// real widgets: a menu open in a message box open in a dialog, each in
// its own event loop, all end as the main window closes (their exec()
// return, the dialogs' with Rejected), after the viewer's first step of
// its end has run (its names given up: a window's end may wait, a dialog's
// last save, and nothing waits before the names are given up), and a
// dialog opened after that ends at once too; and a failed start ends the
// event loop with its code, which stays the viewer's code.
#include "log.h"
#include "viewerend.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

class TestViewerEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void windowsEndWithTheMainWindow();
    // Last: the application is told to quit, which no later test survives.
    void failedStartKeepsItsCode();
};

void TestViewerEnd::initTestCase() {
    LogManager::GetInstance()->SetLevel(4);
}

void TestViewerEnd::windowsEndWithTheMainWindow() {
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    main.show();
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("dialog"));
    QMessageBox box(QMessageBox::Information, QStringLiteral("box"), QStringLiteral("text"), QMessageBox::Ok);
    QMenu menu;
    menu.setWindowTitle(QStringLiteral("menu"));
    menu.addAction(QStringLiteral("row"));
    QDialog later;
    later.setWindowTitle(QStringLiteral("later"));
    int dialogResult = -1;
    int boxResult = -1;
    int laterResult = -1;
    bool menuReturned = false;
    // The windows still shown, and the loops not left yet, when the first
    // step runs.
    QStringList shownAtFirst;
    bool loopLeftAtFirst = true;
    int firstSteps = 0;
    ViewerEnd::Watch(&main, [&] {
        ++firstSteps;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &main && w->isVisible())
                shownAtFirst << w->windowTitle();
        loopLeftAtFirst = menuReturned || boxResult != -1 || dialogResult != -1;
    });

    QAction* chosen = menu.actions().first();
    bool done = false;
    // Each opens the next from within its own loop; once the menu shows,
    // the main window closes (as a signal or the host's "EXIT" closes it).
    QTimer::singleShot(0, &dialog, [&] {
        QTimer::singleShot(0, &box, [&] {
            QTimer::singleShot(0, &menu, [&] {
                QTimer::singleShot(0, &main, [&] { main.close(); });
                chosen = menu.exec(QPoint(10, 10));
                menuReturned = true;
            });
            boxResult = box.exec();
        });
        dialogResult = dialog.exec();
        // Code that goes on after the dialog and opens the next one.
        laterResult = later.exec();
        done = true;
    });
    QVERIFY(QTest::qWaitFor([&] { return done; }, 20000));

    QVERIFY(menuReturned);
    QCOMPARE(chosen, nullptr);
    QCOMPARE(boxResult, int(QDialog::Rejected));
    QCOMPARE(dialogResult, int(QDialog::Rejected));
    QCOMPARE(laterResult, int(QDialog::Rejected));
    QCOMPARE(firstSteps, 1);
    shownAtFirst.sort();
    QCOMPARE(shownAtFirst, (QStringList{QStringLiteral("box"), QStringLiteral("dialog"), QStringLiteral("menu")}));
    QVERIFY(!loopLeftAtFirst);
    QVERIFY(ViewerEnd::Ending());
    for (QWidget* w : {static_cast<QWidget*>(&dialog), static_cast<QWidget*>(&box),
                       static_cast<QWidget*>(&menu), static_cast<QWidget*>(&later)})
        QVERIFY2(!w->isVisible(), qPrintable(w->windowTitle()));
    // A second close is no second end.
    main.show();
    main.close();
    QCOMPARE(firstSteps, 1);
}

void TestViewerEnd::failedStartKeepsItsCode() {
    QCOMPARE(ViewerEnd::Code(0), 0);
    ViewerEnd::Fail(0);   // a failure is never code 0
    QEventLoop loop;
    QCOMPARE(loop.exec(), 1);
    QCOMPARE(ViewerEnd::Code(0), 1);
    QCOMPARE(ViewerEnd::Code(3), 1);
}

QTEST_MAIN(TestViewerEnd)
#include "tst_viewerend.moc"
