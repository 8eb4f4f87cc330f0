// The subtitle menu with the long lists a video can have, fetched from the
// stand-in service: opened by its button on a bar at the bottom of the
// screen, it stays on the screen with its upload and settings rows, holds
// no more widgets for 2000 subtitles than for a screenful, scrolls to the
// last subtitle, and a click there reaches the service as the choice.
#include "bottombar.h"
#include "common/clientfixture.h"
#include "datacenter.h"
#include "dirnode.h"
#include "filenode.h"
#include "labelbutton.h"
#include "menuwidget.h"
#include "playerexit.h"
#include "requester.h"
#include "standinservice.h"
#include "subtitle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>
#include <memory>

namespace {
// Far more than the bar, the rows on screen and their list need, far fewer
// than one per subtitle of a long list.
constexpr int kMostWidgets = 40;

QJsonArray SubtitleList(int count) {
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        list.append(QJsonObject{{"sid", QStringLiteral("s%1").arg(i)},
                                {"language", "chi"},
                                {"title", QStringLiteral("字幕 %1.srt").arg(i)},
                                {"url", QStringLiteral("{base}/subtitle/s%1.srt").arg(i)},
                                {"type", "srt"},
                                {"file_id", QStringLiteral("9%1").arg(i)},
                                {"sync_time", "0"}});
    }
    return list;
}

// What the open menu showed, gathered while it ran.
struct Seen {
    bool open = false;
    QRect screen;
    QRect menu;
    QMap<QString, QRect> rows;   // fixed rows by text, on the screen
    int widgets = 0;
    bool list = false;
    bool lastInView = false;
};
}   // namespace

class TestSubtitleMenu : public QObject {
    Q_OBJECT

    StandinService m_service;
    std::unique_ptr<QWidget> m_host;
    CBottomBar* m_bar = nullptr;

private slots:
    void initTestCase() {
        PlayerExit::SetEndProcess(false);
        Q_INIT_RESOURCE(kestu_images);
        const QJsonObject state{
            {"users", ClientFixture::Users()},
            {"files", QJsonArray{QJsonObject{{"id", "f45"}, {"pick", "pk45"}, {"sha1", "S45"}, {"parent", "d1"}},
                                 QJsonObject{{"id", "f2000"}, {"pick", "pk2000"}, {"sha1", "S2000"}, {"parent", "d1"}}}},
            {"subtitles", QJsonObject{{"pk45", QJsonObject{{"autoload", "s0"}, {"list", SubtitleList(45)}}},
                                      {"pk2000", QJsonObject{{"autoload", "s0"}, {"list", SubtitleList(2000)}}}}}};
        QVERIFY2(m_service.Start(state), qPrintable(m_service.Error()));
        QVERIFY(m_service.UseForClient());
        ClientFixture::Login();
        DataCenter::getInstance()->SetSubtitleService(Requester::getInstance());
        CDirNode dir;
        dir.SetId(QStringLiteral("d1"));
        for (const char* n : {"45", "2000"}) {
            CFileNode file;
            file.SetId(QStringLiteral("f") + QLatin1String(n));
            file.SetName(QStringLiteral("f%1.mp4").arg(QLatin1String(n)));
            file.SetPickCode(QStringLiteral("pk") + QLatin1String(n));
            dir.AppendChild(&file);
        }
        DataCenter::getInstance()->SetDir(dir);
    }

    void cleanup() {
        m_host.reset();
        m_bar = nullptr;
        DataCenter::getInstance()->SetCurrentId(QString());
    }

    void longList_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("45 subtitles") << 45;
        QTest::newRow("2000 subtitles") << 2000;
    }

    void longList() {
        QFETCH(int, count);
        const QString id = QStringLiteral("f%1").arg(count);
        DataCenter* dc = DataCenter::getInstance();
        dc->SetCurrentId(id);
        QList<Subtitle> list;
        QCOMPARE(Requester::getInstance()->GetSubtitle(QStringLiteral("pk%1").arg(count), list), 1);
        QCOMPARE(list.size(), count);
        QVERIFY(dc->SetSubtitle(id, list));

        // A player window along the bottom of the screen: the button is as
        // far from the top as it gets.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        m_host = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        m_host->setGeometry(screen.left() + 100, screen.bottom() + 1 - 200, 800, 200);
        m_bar = new CBottomBar(m_host.get());
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        m_bar->ArrangeControls();
        auto* button = m_bar->findChild<CLabelButton*>(QStringLiteral("zimuBtn"));
        QVERIFY(button && button->isVisible());
        QVERIFY(m_service.ClearRequests());

        Seen seen;
        QTimer::singleShot(100, this, [&] {
            QMenu* menu = m_bar->OpenMenu();
            if (!menu)
                return;
            seen.open = menu->isVisible();
            seen.screen = menu->screen()->availableGeometry();
            seen.menu = menu->geometry();
            for (CMenuWidget* row : menu->findChildren<CMenuWidget*>()) {
                if (!row->GetText().isEmpty())
                    seen.rows[row->GetText()] = QRect(row->mapToGlobal(QPoint(0, 0)), row->size());
            }
            seen.widgets = menu->findChildren<QWidget*>().size();
            // The subtitles scroll: wheel down to the last one, then click it.
            auto* view = menu->findChild<QAbstractItemView*>();
            seen.list = view != nullptr;
            if (view) {
                QWidget* area = view->viewport();
                const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, 0);
                const QPoint inside = area->rect().center();
                for (int i = 0; i < count && !area->rect().contains(view->visualRect(last)); ++i) {
                    QWheelEvent wheel(inside, area->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                                      Qt::NoModifier, Qt::NoScrollPhase, false);
                    QApplication::sendEvent(area, &wheel);
                }
                seen.lastInView = area->rect().contains(view->visualRect(last));
                const QPoint centre = view->visualRect(last).center();
                QTest::mouseMove(area, centre);
                QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, centre);
            }
            if (m_bar->OpenMenu())
                m_bar->OpenMenu()->close();
        });
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(!m_bar->OpenMenu());

        QVERIFY(seen.open);
        QVERIFY2(seen.screen.contains(seen.menu),
                 qPrintable(QStringLiteral("menu %1,%2 %3x%4 off the screen")
                                .arg(seen.menu.x())
                                .arg(seen.menu.y())
                                .arg(seen.menu.width())
                                .arg(seen.menu.height())));
        for (const char* text : {"上传本地字幕", "上传云盘字幕", "显示设置"}) {
            const QRect row = seen.rows.value(QString::fromUtf8(text));
            QVERIFY2(!row.isEmpty() && seen.screen.contains(row) && seen.menu.contains(row), text);
        }
        QVERIFY2(seen.widgets <= kMostWidgets, qPrintable(QString::number(seen.widgets)));
        QVERIFY(seen.list);
        QVERIFY(seen.lastInView);

        // The click on the last subtitle chose it, at the service too.
        QList<Subtitle> now;
        dc->GetSubtitle(now);
        QCOMPARE(now.size(), count);
        QVERIFY(now.last().autoLoad);
        QVERIFY(!now.first().autoLoad);
        const QJsonObject set = ClientFixture::Last(m_service, QStringLiteral("/pc/video/user_subtitle"));
        QCOMPARE(ClientFixture::Form(set, "sid"), QStringLiteral("s%1").arg(count - 1));
        QCOMPARE(ClientFixture::Form(set, "pickcode"), QStringLiteral("pk%1").arg(count));
    }
};

QTEST_MAIN(TestSubtitleMenu)
#include "tst_subtitlemenu.moc"
