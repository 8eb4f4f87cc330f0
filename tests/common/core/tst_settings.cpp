// The settings file and the data folder, in the private XDG folders the
// test runner provides. The read-back runs in a child process so that the
// value must come from the file on disk. A full data folder leaves the file
// as it was.
#include "settingmanager.h"
#include "smallfs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {
// Set for the child process: the key whose value it prints.
const char* kChildEnv = "KESTU_SETTINGS_READ_KEY";

// Restores the environment and the application names a test changed.
struct PathsGuard {
    QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    QString org = QCoreApplication::organizationName();
    QString app = QCoreApplication::applicationName();
    ~PathsGuard() {
        qputenv("XDG_DATA_HOME", dataHome);
        QCoreApplication::setOrganizationName(org);
        QCoreApplication::setApplicationName(app);
    }
};
}   // namespace

class TestSettings : public QObject {
    Q_OBJECT

private:
    SettingManager* sm() { return SettingManager::getInstance(); }

    void values_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("line");
        QTest::newRow("size") << "subtitle_size" << QVariant(25) << "subtitle_size=25";
        QTest::newRow("colour") << "subtitle_color" << QVariant(quint32(0xffffffffu))
                                << "subtitle_color=4294967295";
    }

private slots:
    void initTestCase() {
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(QStringLiteral("cinedeck"));
    }

    void dataFolder() {
        const QString expected = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
                                 QStringLiteral("/cinedeck/User Data/");
        QCOMPARE(sm()->GetAppDataPath(), expected);
        QVERIFY(QDir(expected).exists());
    }

    void firstStartHasNoValue() {
        QVERIFY(!QFile::exists(sm()->GetAppDataPath() + "setting"));
        QVERIFY(!sm()->GetSettingValue("subtitle_size").isValid());
        QVERIFY(!sm()->GetSettingValue("subtitle_color").isValid());
    }

    // Each value is in the file as soon as it is set, and a new process
    // reads it back.
    void writesAtOnce_data() { values_data(); }
    void writesAtOnce() {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, line);
        sm()->SetSettingValue(key, value);

        QFile file(sm()->GetAppDataPath() + "setting");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(QString::fromUtf8(file.readAll()).split('\n').contains(line), qPrintable(line));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildEnv, key);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput().trimmed().toUInt(), value.toUInt());
    }

    // Only "kestu" directly followed by ".sh" loses the suffix, wherever it
    // stands in the path.
    void productWordRule_data() {
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("org");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "data" << "" << "cinedeck" << "data/cinedeck";
        QTest::newRow("organisation") << "data" << "kestu.sh" << "cinedeck" << "data/kestu/cinedeck";
        QTest::newRow("application") << "data" << "" << "kestu.sh" << "data/kestu";
        QTest::newRow("data home") << "kestu.sh/d" << "" << "cinedeck" << "kestu/d/cinedeck";
        QTest::newRow("other word") << "data" << "other.sh" << "cinedeck" << "data/other.sh/cinedeck";
        QTest::newRow("no suffix") << "data" << "kestu" << "kestu" << "data/kestu/kestu";
    }
    void productWordRule() {
        QFETCH(QString, dataHome);
        QFETCH(QString, org);
        QFETCH(QString, app);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        PathsGuard guard;
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(dataHome)));
        QCoreApplication::setOrganizationName(org);
        QCoreApplication::setApplicationName(app);

        const QString path = sm()->GetAppDataPath();
        QCOMPARE(path, root.filePath(expected) + QStringLiteral("/User Data/"));
        QVERIFY(QDir(path).exists());
    }

    // Settings changed while the data folder is full are not kept: the file
    // keeps the values it had, never an empty or cut file in their place.
    void fullDataFolderKeepsFile() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        SmallFs fs(root.filePath(QStringLiteral("data")), 256 * 1024);
        if (!fs.IsMounted())
            QSKIP(qPrintable(fs.Reason()));
        PathsGuard guard;
        qputenv("XDG_DATA_HOME", QFile::encodeName(fs.Path()));
        SettingManager::destroyInstance();   // a settings file in the new folder

        sm()->SetSettingValue(QStringLiteral("subtitle_size"), 25);
        QFile file(sm()->GetAppDataPath() + "setting");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        QVERIFY(before.contains("subtitle_size=25"));

        QVERIFY(fs.Fill());
        sm()->SetSettingValue(QStringLiteral("subtitle_size"), 30);
        sm()->SetSettingValue(QStringLiteral("subtitle_color"), quint32(0xff00ff00u));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        QCOMPARE(sm()->GetSettingValue(QStringLiteral("subtitle_size")).toInt(), 25);
        SettingManager::destroyInstance();   // nothing is left to write at the end either
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
    }
};

// The child process prints the value of one key, read the way the player
// reads it, and exits; otherwise the tests run.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString key = qEnvironmentVariable(kChildEnv);
    if (!key.isEmpty()) {
        QCoreApplication::setApplicationName(QStringLiteral("cinedeck"));
        const QVariant value = SettingManager::getInstance()->GetSettingValue(key);
        std::printf("%s\n", value.isValid() ? qPrintable(value.toString()) : "<invalid>");
        return 0;
    }
    TestSettings test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settings.moc"
