// The end of a viewer's windows with its main window, in one process with
// real widgets: a menu open in dialogs open in a message box open in a
// dialog, each in its own event loop, all end as the main window closes
// (their exec() return, the dialogs' with Rejected), after the viewer's
// first step of its end has run (its names given up: a window's end may
// wait, a dialog's last save, and nothing waits before the names are given
// up), the last opened first (nothing it opened is still shown while a
// window's end waits), and a dialog opened after that ends at once too;
// and a failed start ends the event loop with its code, which stays the
// viewer's code.
#include "log.h"
#include "viewerend.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {
// A dialog or box that notes, as it ends, the windows opened from within
// it that are still shown: what a dialog's end that waits (a last save)
// would leave drawn meanwhile.
template <class Dialog>
class Noting : public Dialog {
public:
    using Dialog::Dialog;
    QStringList shownAtItsEnd;
    QList<const QWidget*> outer;   // the main window and those it was opened in

    void done(int result) override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this && !outer.contains(w) && w->isVisible())
                shownAtItsEnd << w->windowTitle();
        Dialog::done(result);
    }
};
}   // namespace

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
    Noting<QDialog> dialog;
    dialog.setWindowTitle(QStringLiteral("dialog"));
    Noting<QMessageBox> box(QMessageBox::Information, QStringLiteral("box"), QStringLiteral("text"), QMessageBox::Ok);
    // Opened in the box, one in the other (the subtitle settings' colour
    // picker is one such).
    Noting<QDialog> inner[3];
    dialog.outer = {&main};
    box.outer = {&main, &dialog};
    for (int i = 0; i < 3; ++i) {
        inner[i].setWindowTitle(QStringLiteral("inner %1").arg(i));
        inner[i].outer = {&main, &dialog, &box};
        for (int j = 0; j < i; ++j)
            inner[i].outer << &inner[j];
    }
    QMenu menu;
    menu.setWindowTitle(QStringLiteral("menu"));
    menu.addAction(QStringLiteral("row"));
    QDialog later;
    later.setWindowTitle(QStringLiteral("later"));
    int dialogResult = -1;
    int boxResult = -1;
    int innerResults[3] = {-1, -1, -1};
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
            // Each inner dialog opens the next one, the last the menu.
            std::function<void(int)> open = [&](int i) {
                if (i == 3) {
                    QTimer::singleShot(0, &menu, [&] {
                        QTimer::singleShot(0, &main, [&] { main.close(); });
                        chosen = menu.exec(QPoint(10, 10));
                        menuReturned = true;
                    });
                    return;
                }
                QTimer::singleShot(0, &inner[i], [&, i] {
                    open(i + 1);
                    innerResults[i] = inner[i].exec();
                });
            };
            open(0);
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
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(innerResults[i], int(QDialog::Rejected));
        QVERIFY2(inner[i].shownAtItsEnd.isEmpty(),
                 qPrintable(inner[i].windowTitle() + QStringLiteral(" ended with ") + inner[i].shownAtItsEnd.join(", ") +
                            QStringLiteral(" shown")));
    }
    QVERIFY2(box.shownAtItsEnd.isEmpty(), qPrintable(QStringLiteral("box ended with ") + box.shownAtItsEnd.join(", ") +
                                                     QStringLiteral(" shown")));
    QVERIFY2(dialog.shownAtItsEnd.isEmpty(),
             qPrintable(QStringLiteral("dialog ended with ") + dialog.shownAtItsEnd.join(", ") +
                        QStringLiteral(" shown")));
    QCOMPARE(dialogResult, int(QDialog::Rejected));
    QCOMPARE(laterResult, int(QDialog::Rejected));
    QCOMPARE(firstSteps, 1);
    shownAtFirst.sort();
    QCOMPARE(shownAtFirst, (QStringList{QStringLiteral("box"), QStringLiteral("dialog"), QStringLiteral("inner 0"),
                                        QStringLiteral("inner 1"), QStringLiteral("inner 2"), QStringLiteral("menu")}));
    QVERIFY(!loopLeftAtFirst);
    QVERIFY(ViewerEnd::Ending());
    for (QWidget* w : {static_cast<QWidget*>(&dialog), static_cast<QWidget*>(&box), static_cast<QWidget*>(&inner[0]),
                       static_cast<QWidget*>(&inner[1]), static_cast<QWidget*>(&inner[2]),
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
