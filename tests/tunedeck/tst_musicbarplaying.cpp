// The transport bar while a song really plays (the stand-in service's URL,
// the shared engine, no sound server needed): the progress slider and time
// follow the song; an error shown stays on every tick while the second
// does not change and is cleared once playback moves on; an error the bar
// has not shown (one named after another song) is never wiped by that.
#include "bottombar.h"
#include "datacenter.h"
#include "dirnode.h"
#include "filenode.h"
#include "lineprocess.h"
#include "media.h"
#include "mediastate.h"
#include "musicengine.h"
#include "myslider.h"
#include "player.h"
#include "playerexit.h"
#include "playerror.h"
#include "standinservice.h"
#include "tunedecktestsongs.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QtTest>

namespace {
const QString kCookie = QStringLiteral("UID=1001_A1");
}   // namespace

class TestMusicBarPlaying : public QObject {
    Q_OBJECT

    QTemporaryDir m_media;
    StandinService m_service;
    std::unique_ptr<LineProcess> m_host;
    std::unique_ptr<Player> m_window;

    int Second() {
        int current = 0, total = 0;
        Media::GetInstance()->GetProgress(current, total);
        return current;
    }

private slots:
    void initTestCase() {
        PlayerExit::SetEndProcess(false);
        QVERIFY(TunedeckTestSongs::MakeTone(m_media.filePath("a.ogg"), "ogg", 440, 60));
        QJsonObject music{{"pka", QJsonObject{{"url", "{base}/media/a.ogg"}}}};
        QVERIFY2(m_service.Start({{"users", QJsonArray{QJsonObject{{"user_id", "1001"}, {"cookie", kCookie}}}},
                                  {"music", music}},
                                 m_media.path()),
                 qPrintable(m_service.Error()));
        QVERIFY(m_service.UseForClient({"timeout_ms=20000"}));
        MusicEngineInit();
        CLoginInfor login;
        login.m_userId = QStringLiteral("1001");
        login.m_cookie.insert(QStringLiteral("cookie"), kCookie);
        DataCenter::getInstance()->SetLoginInfor(login);
        m_host = StartLockedStandin(QProcessEnvironment::systemEnvironment(), 600000);
        QVERIFY(m_host);
        m_window = std::make_unique<Player>();
        m_window->show();

        CDirNode dir;
        dir.SetId(QStringLiteral("songs"));
        for (const char* id : {"a", "b"}) {
            CFileNode file;
            file.SetId(QLatin1String(id));
            file.SetName(QLatin1String(id) + QStringLiteral(".ogg"));
            file.SetPickCode(QStringLiteral("pk") + QLatin1String(id));
            dir.AppendChild(&file);
        }
        dir.SetTotal(2);
        DataCenter::getInstance()->SetDir(dir);
        m_window->StartThread(QStringLiteral("a"), QStringLiteral("songs"));
        QTRY_VERIFY_WITH_TIMEOUT(Media::GetInstance()->GetState() == MEDIA_STATE_PLAYING && Second() >= 1, 30000);
    }

    void cleanupTestCase() {
        m_window.reset();
        m_host.reset();
    }

    void progressFollowsTheSong() {
        auto* slider = m_window->BottomBar()->findChild<MySlider*>(QStringLiteral("slider"));
        auto* time = m_window->BottomBar()->findChild<QLabel*>(QStringLiteral("time"));
        QTRY_VERIFY_WITH_TIMEOUT(slider->maximum() >= 59 && slider->maximum() <= 60, 5000);
        const int before = slider->value();
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() > before, 10000);
        QVERIFY(time->text().endsWith(QStringLiteral(" / 00:01:00")) || time->text().endsWith(" / 00:00:59"));
        QCOMPARE(m_window->BottomBar()->findChild<QLabel*>(QStringLiteral("name"))->text(), QStringLiteral("a.ogg"));
    }

    // Paused: the error of the playing song shows on every tick and stays;
    // playing on clears it.
    void errorClearedWhenPlaybackMoves() {
        Media::GetInstance()->Pause();
        QTest::qWait(1000);
        DataCenter* dc = DataCenter::getInstance();
        dc->SetLastError(PLAY_ERROR_LOAD, QStringLiteral("卡住了"), QStringLiteral("a"));
        QLabel* tip = m_window->TipLabel();
        QTRY_VERIFY_WITH_TIMEOUT(tip->isVisible() && tip->text() == QStringLiteral("卡住了"), 5000);
        QTest::qWait(2500);
        QString message;
        QCOMPARE(dc->GetLastError(message), int(PLAY_ERROR_LOAD));
        Media::GetInstance()->Resume();
        QTRY_COMPARE_WITH_TIMEOUT(dc->GetLastError(message), int(PLAY_ERROR_NONE), 10000);
    }

    // An error of another song is not shown, so moving playback leaves it.
    void unshownErrorStays() {
        DataCenter* dc = DataCenter::getInstance();
        m_window->HidePlayTip();
        dc->SetLastError(PLAY_ERROR_LOAD, QStringLiteral("别的歌"), QStringLiteral("b"));
        const int second = Second();
        QTRY_VERIFY_WITH_TIMEOUT(Second() >= second + 2, 10000);
        QTest::qWait(1000);
        QString message, fileId;
        QCOMPARE(dc->GetLastError(message, fileId), int(PLAY_ERROR_LOAD));
        QCOMPARE(fileId, QStringLiteral("b"));
        QVERIFY(m_window->TipLabel()->isHidden());
        dc->SetLastError(PLAY_ERROR_NONE, QString());
    }
};

QTEST_MAIN(TestMusicBarPlaying)
#include "tst_musicbarplaying.moc"
