// A name this process made in the shared temporary folder is removed only
// while the file it made still stands at it: not once another file stands
// there (a newer instance's, after the folder was cleaned), not once its
// change time says it is no longer as made, and not when a newer instance
// replaces it at the very moment of the removal.
#include "madename.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// Makes a new file at `path`, as a newer instance makes its lock file;
// its descriptor (kept open, as the instance keeps it), or -1.
int Make(const QByteArray& path) {
    return ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
}

// The inode standing at `path`, 0 for none.
ino_t InodeAt(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 ? st.st_ino : 0;
}
}   // namespace

class TestMadeName : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QStringList Entries() const { return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void cleanup() {
        for (const QString& name : Entries())
            QFile::remove(m_dir.filePath(name));
    }

    void removedOnlyWhileMade_data();
    void removedOnlyWhileMade();
    void newerFileAtTheMomentOfRemoval();
};

void TestMadeName::removedOnlyWhileMade_data() {
    QTest::addColumn<QString>("since");   // what happened at the name since it was noted
    QTest::addColumn<bool>("removed");
    QTest::newRow("nothing") << "" << true;
    QTest::newRow("removed by a cleaner") << "gone" << false;
    QTest::newRow("a newer instance's file") << "newer" << false;
    QTest::newRow("its mode changed") << "chmod" << false;
    QTest::newRow("given up before") << "twice" << false;
}

void TestMadeName::removedOnlyWhileMade() {
    QFETCH(QString, since);
    QFETCH(bool, removed);
    const QString path = m_dir.filePath(QStringLiteral("name"));
    const QByteArray native = QFile::encodeName(path);
    const int made = Make(native);
    QVERIFY(made >= 0);
    MadeName name;
    name.Note(path);
    int newer = -1;
    if (since == QLatin1String("gone") || since == QLatin1String("newer"))
        QCOMPARE(::unlink(native.constData()), 0);
    if (since == QLatin1String("newer"))
        QVERIFY((newer = Make(native)) >= 0);
    if (since == QLatin1String("chmod"))
        QCOMPARE(::chmod(native.constData(), 0644), 0);
    const ino_t before = InodeAt(native);
    if (since == QLatin1String("twice")) {
        name.RemoveIfMade();
        QVERIFY((newer = Make(native)) >= 0);   // the next instance's
    }
    const ino_t standing = InodeAt(native);
    name.RemoveIfMade();
    if (removed)
        QCOMPARE(InodeAt(native), ino_t(0));
    else
        QCOMPARE(InodeAt(native), since == QLatin1String("twice") ? standing : before);
    // Nothing of the removal is left beside the name.
    QCOMPARE(Entries(), InodeAt(native) ? QStringList{QStringLiteral("name")} : QStringList());
    ::close(made);
    if (newer >= 0)
        ::close(newer);
}

// A newer instance removes the file (the folder cleaned) and makes its own
// at some moment while the file is given up, over and over at moments
// spread around the removal: the newer file always stays, whenever it came.
void TestMadeName::newerFileAtTheMomentOfRemoval() {
    const QString path = m_dir.filePath(QStringLiteral("name"));
    const QByteArray native = QFile::encodeName(path);
    // The removal's look and its move are microseconds apart: a removal that
    // looked and then removed by name lost the newer file about once in 200
    // rounds here.
    constexpr int kRounds = 4000;
    int newerMade = 0;
    for (int round = 0; round < kRounds; ++round) {
        const int made = Make(native);
        QVERIFY(made >= 0);
        MadeName name;
        name.Note(path);
        std::atomic<bool> ready{false};
        std::atomic<bool> go{false};
        ino_t newer = 0;
        int newerFd = -1;
        // Who waits a little after the start, and how long, changes from
        // round to round.
        const int lead = round % 400 - 200;
        std::thread racer([&] {
            ready = true;
            while (!go.load()) {
            }
            for (volatile int spin = 0; spin < lead * 20; spin = spin + 1) {
            }
            struct stat st {};
            if (::unlink(native.constData()) == 0 && (newerFd = Make(native)) >= 0 && ::fstat(newerFd, &st) == 0)
                newer = st.st_ino;
        });
        while (!ready.load()) {
        }
        go = true;
        for (volatile int spin = 0; spin < -lead * 20; spin = spin + 1) {
        }
        name.RemoveIfMade();
        racer.join();
        const ino_t standing = InodeAt(native);
        ::close(made);
        if (newerFd >= 0)
            ::close(newerFd);
        if (newer) {
            ++newerMade;
            QVERIFY2(standing == newer, qPrintable(QStringLiteral("round %1: the newer file was removed").arg(round)));
        } else {
            QVERIFY2(standing == 0, qPrintable(QStringLiteral("round %1: the file made was kept").arg(round)));
        }
        QCOMPARE(Entries(), standing ? QStringList{QStringLiteral("name")} : QStringList());
        ::unlink(native.constData());
    }
    qInfo("a newer file came in %d of %d rounds", newerMade, kRounds);
}

QTEST_GUILESS_MAIN(TestMadeName)
#include "tst_madename.moc"
