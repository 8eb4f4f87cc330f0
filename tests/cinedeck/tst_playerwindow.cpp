// The player window in this process with the stand-in host as its peer and
// the stand-in service behind the client: host commands and their tips,
// the account-state notices, the definition kept across a URL renewal, a
// local file that wins over a pending cloud open, play addresses that are
// no http(s) address refused as failed opens, a media host whose
// certificate no trusted authority signed refused as a failed open, key
// repeats, the keys typed while the side list has the keyboard focus, a
// subtitle whose first cue starts at 0 ms shown from the start, a click on
// the progress bar of a short clip playing it from there, and in full
// screen the bars shown as soon as the pointer reaches them (and kept shown
// under it by a new layout), a click on the progress bar there seeking at
// once.
#include "bottombar.h"
#include "common/clientfixture.h"
#include "common/listfixture.h"
#include "datacenter.h"
#include "dirnode.h"
#include "endtoendkit.h"
#include "engineglobals.h"
#include "engineinit.h"
#include "engineoutputinit.h"
#include "filenode.h"
#include "hostileaddresses.h"
#include "lineprocess.h"
#include "lyrics.h"
#include "lyricwnd.h"
#include "media.h"
#include "mediastate.h"
#include "myslider.h"
#include "player.h"
#include "playerexit.h"
#include "playlistview.h"
#include "requester.h"
#include "siderbar.h"
#include "standinservice.h"
#include "stderrcapture.h"
#include "threadmanager.h"
#include "topbar.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {
// How long the window may take for what needs the stand-in service or host
// (an open, a tip after a command) on a machine loaded many times over.
constexpr int kServiceWaitMs = 30000;

QString Field(const QString& line, const char* key) {
    return LineProcess::Fields(line).value(QLatin1String(key));
}

// A play parameter's text offering definitions 1 and 2 at `url`.
QString PlayTextOf(const QString& url) {
    return QString::fromUtf8(QJsonDocument(QJsonObject{
        {"user_def", 2},
        {"file_name", QStringLiteral("影片.mp4")},
        {"video_url", QJsonArray{QJsonObject{{"url", url}, {"definition", 1}, {"title", "标清"}},
                                 QJsonObject{{"url", url}, {"definition", 2}, {"title", "高清"}}}}})
                                 .toJson(QJsonDocument::Compact));
}

// The same for `media` of the service (no URL for an empty name).
QString PlayText(const QString& base, const QString& media) {
    return PlayTextOf(media.isEmpty() ? QString() : base + QLatin1String("/media/") + media);
}

// The seconds the media session shows once a seek other than `before` has
// been carried out, watched from a thread of its own every few
// milliseconds: the highest, and the first further on than the time since
// `click` allows (`second`, where the click sought, plus two seconds, plus
// the whole seconds gone by). The window's thread, where the test runs,
// may be held for seconds on a loaded machine (its first OpenGL set-up),
// while the last seconds of a short clip play out, its end is reported
// and the window closes the session and moves on to the next file.
class PositionWatch {
public:
    PositionWatch(qint64 before, int second, const QElapsedTimer& click)
        : m_before(before), m_second(second), m_click(click), m_thread([this] { Run(); }) {}
    ~PositionWatch() {
        m_stop = true;
        m_thread.join();
    }
    int Highest() const { return m_highest.load(); }
    // Empty while no second shown was too far on.
    QString Fault() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_fault;
    }

private:
    void Run() {
        Media* media = Media::GetInstance();
        bool sought = false;
        while (!m_stop) {
            if (!sought) {
                qint64 executed = -1;
                int serial = 0;
                media->GetExecutedSeek(executed, serial);
                sought = executed != m_before;
            }
            if (sought) {
                int current = -1, total = 0;
                media->GetProgress(current, total);
                const qint64 allowed = m_second + 2 + m_click.elapsed() / 1000;
                if (current > allowed) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (m_fault.isEmpty())
                        m_fault = QStringLiteral("%1 s shown, %2 s allowed").arg(current).arg(allowed);
                }
                if (current > m_highest.load())
                    m_highest = current;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    const qint64 m_before;
    const int m_second;
    const QElapsedTimer m_click;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_highest{-1};
    mutable std::mutex m_mutex;
    QString m_fault;
    std::thread m_thread;   // last: it starts once the rest is set
};
}   // namespace

class TestPlayerWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<LineProcess> m_host;
    std::unique_ptr<Player> m_window;
    StandinService m_service;
    QTemporaryDir m_dir;
    bool m_haveMedia = false;

    // A command record; every record carries the login too.
    QString SendCommand(const QString& id) {
        m_host->Write(QStringLiteral(R"(send {"parent":"d1","id":"%1","user":"%2","cookie":"%3"})")
                          .arg(id, ClientFixture::kUser, ClientFixture::kCookie));
        return m_host->WaitResult(QStringLiteral("SENT"));
    }
    // A folder d1 with f1 (pick pk1), f2 (pick pk2) and so on to f<n>.
    static void Folder(int n = 2) {
        CDirNode dir;
        dir.SetId(QStringLiteral("d1"));
        for (int i = 1; i <= n; ++i) {
            CFileNode file;
            file.SetId(QStringLiteral("f%1").arg(i));
            file.SetName(QStringLiteral("f%1.mp4").arg(i));
            file.SetPickCode(QStringLiteral("pk%1").arg(i));
            file.SetHash(QStringLiteral("S%1").arg(i));
            dir.AppendChild(&file);
        }
        DataCenter::getInstance()->SetDir(dir);
    }

    // The window made full screen; false where the window system does not
    // (it keeps its size).
    bool EnterFullScreen() {
        m_window->ShowFullWindow();
        return QTest::qWaitFor(
            [this] {
                return m_window->IsFullScreenState() && m_window->geometry() == m_window->screen()->geometry();
            },
            kServiceWaitMs);
    }
    // The pointer moved to `at` in the window as the user's moves: the
    // window sees the move, and the window system's pointer is there.
    void MovePointer(const QPoint& at) {
        QCursor::setPos(m_window->mapToGlobal(at));
        QTest::mouseMove(m_window->windowHandle(), at);
    }

    // The window shown, playing the clip of 20 s as file f1 of the folder;
    // its progress bar, or null when the clip does not play.
    MySlider* ShowClipPlaying() {
        Folder();
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        DataCenter* dc = DataCenter::getInstance();
        dc->SetCurrentId(QStringLiteral("f1"));
        dc->SetParam(QStringLiteral("f1"), m_service.EncodeParam(PlayText(m_service.Base(), QStringLiteral("clip.mp4"))));
        auto* slider = m_window->findChild<MySlider*>(QStringLiteral("slider"));
        const bool playing = slider && QTest::qWaitFor(
                                           [slider] {
                                               return Media::GetInstance()->GetState() == MEDIA_STATE_PLAYING &&
                                                      slider->maximum() == 20;
                                           },
                                           kServiceWaitMs);
        return playing ? slider : nullptr;
    }

private slots:
    void initTestCase() {
        PlayerExit::SetEndProcess(false);
        EngineInit();
        EngineOutputInit();
        m_host = StartLockedStandin();
        QVERIFY(m_host);
        m_haveMedia = !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() &&
                      MakeRedBlueClip(m_dir.filePath(QStringLiteral("clip.mp4")));
        QJsonObject state{{"users", ClientFixture::Users()},
                          {"files", QJsonArray{QJsonObject{{"id", "f1"}, {"pick", "pk1"}, {"sha1", "S1"}, {"parent", "d1"}},
                                               QJsonObject{{"id", "f2"}, {"pick", "pk2"}, {"sha1", "S2"}, {"parent", "d1"}}}}};
        QVERIFY2(m_service.Start(state, m_dir.path(), true), qPrintable(m_service.Error()));
        QVERIFY(m_service.UseForClient());
        ClientFixture::Login();
    }

    void init() {
        Player::s_clockSkewSecs = 0;
        DataCenter::getInstance()->SetCurrentId(QString());
        DataCenter::getInstance()->SetLogoutInfor(CLogoutInfor());
        DataCenter::getInstance()->SetUserAbnormalData(CUserAbnoramlInfor());
        m_window = std::make_unique<Player>();
        m_host->Write(QStringLiteral("connect cinedeck"));
        QVERIFY(!m_host->WaitResult(QStringLiteral("CONNECTED")).isEmpty());
    }

    void cleanup() {
        m_window.reset();
        Media::GetInstance()->Close();
        QVERIFY(m_service.Reset());
    }

    void cleanupTestCase() {
        m_host.reset();
    }

    void uploadCommand_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("tip");
        QTest::newRow("subtitle id") << "UPLOADSUCCESS@s1" << "字幕文件上传并加载成功";
        QTest::newRow("no id") << "UPLOADSUCCESS@" << "字幕文件上传失败";
        QTest::newRow("two ids") << "UPLOADSUCCESS@s1@s2" << "字幕文件上传失败";
    }

    // The upload command shows its tip and is not acknowledged.
    void uploadCommand() {
        QFETCH(QString, id);
        QFETCH(QString, tip);
        const int acks = m_host->LinesOf(QStringLiteral("MAININFOR")).size();
        QVERIFY(!SendCommand(id).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_window->TipLabel()->text(), QStringLiteral("    ") + tip, kServiceWaitMs);
        QVERIFY(m_window->TipLabel()->isVisibleTo(m_window.get()));
        SendCommand(QStringLiteral("UPLOADSUCCESS@@"));   // a barrier: also no acknowledgement
        QTest::qWait(300);
        QCOMPARE(m_host->LinesOf(QStringLiteral("MAININFOR")).size(), acks);
    }

    // A subtitle uploaded for the file playing is attached to it and the
    // list reloaded; a list that cannot be fetched gives the failure tip.
    void uploadAttachesToPlayingFile() {
        QVERIFY(!m_service.Admin(QStringLiteral("state"), "POST",
                                QJsonObject{{"subtitles", QJsonObject{{"pk1", QJsonObject{{"autoload", ""},
                                    {"list", QJsonArray{QJsonObject{{"sid", "s9"}, {"title", "简体"}, {"type", "srt"},
                                                                    {"url", "{base}/subtitle/a.srt"}}}}}}}}})
                     .isEmpty());
        Folder();
        DataCenter* dc = DataCenter::getInstance();
        dc->SetCurrentId(QStringLiteral("f1"));
        // No URL: nothing opens, so no other tip comes in between.
        dc->SetParam(QStringLiteral("f1"), m_service.EncodeParam(PlayText(m_service.Base(), QString())));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->PlayingId(), QStringLiteral("f1"), kServiceWaitMs);
        m_service.ClearRequests();
        QVERIFY(!SendCommand(QStringLiteral("UPLOADSUCCESS@s9")).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_window->TipLabel()->text(), QStringLiteral("    字幕文件上传并加载成功"),
                                  kServiceWaitMs);
        const QJsonArray attach = m_service.Requests(QStringLiteral("/pc/video/user_subtitle"));
        QCOMPARE(attach.size(), 1);
        QList<Subtitle> list;
        dc->GetSubtitle(list);
        QCOMPARE(list.size(), 1);
        QVERIFY(list.first().autoLoad);

        QVERIFY(m_service.Script(QJsonObject{{"path", "/pc/video/subtitle"}, {"status", 500}, {"body", "x"}}));
        QVERIFY(!SendCommand(QStringLiteral("UPLOADSUCCESS@s9")).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_window->TipLabel()->text(), QStringLiteral("    字幕加载失败"), kServiceWaitMs);
    }

    // Both account states at once: one notice of each kind, then the
    // window closes a second later.
    void accountNoticesOnceThenClose() {
        const int before = m_host->LinesOf(QStringLiteral("MAININFOR")).size();
        CUserAbnoramlInfor abnormal;
        abnormal.abnormal = true;
        abnormal.url = QStringLiteral("https://web.kestu.example/appeal");
        CLogoutInfor logout;
        logout.m_status = true;
        logout.m_message = QStringLiteral("请重新登录");
        DataCenter::getInstance()->SetUserAbnormalData(abnormal);
        DataCenter::getInstance()->SetLogoutInfor(logout);
        const QString second = m_host->WaitLine(QStringLiteral("MAININFOR"), 5000, before + 2);
        QVERIFY(!second.isEmpty());
        const QStringList lines = m_host->LinesOf(QStringLiteral("MAININFOR")).mid(before);
        QCOMPARE(Field(lines.at(0), "operate"), QStringLiteral("5"));
        QCOMPARE(Field(lines.at(0), "ids"), abnormal.url);
        QCOMPARE(Field(lines.at(1), "operate"), QStringLiteral("6"));
        QCOMPARE(Field(lines.at(1), "ids"), logout.m_message);
        QCOMPARE(Field(lines.at(1), "parent"), QStringLiteral("player"));
        QVERIFY(getMainWindow() == m_window.get());
        QTRY_VERIFY_WITH_TIMEOUT(getMainWindow() == nullptr, 3000);   // closed
        QTest::qWait(700);
        QCOMPARE(m_host->LinesOf(QStringLiteral("MAININFOR")).size(), before + 2);
    }

    // The URLs of the definition the user chose expire: the renewed play
    // parameter starts that definition again, not the user's default.
    void definitionSurvivesRenewal() {
        Folder();
        DataCenter* dc = DataCenter::getInstance();
        const QString param = m_service.EncodeParam(PlayText(m_service.Base(), QStringLiteral("none.mp4")));
        QVERIFY(!param.isEmpty());
        dc->SetCurrentId(QStringLiteral("f1"));
        dc->SetParam(QStringLiteral("f1"), param);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->PlayingId(), QStringLiteral("f1"), kServiceWaitMs);
        QCOMPARE(m_window->SelectedDefinition(), 2);
        QCOMPARE(m_window->DefinitionTitles().value(1), QStringLiteral("标清"));
        m_window->onChangeDisplay(1);
        QCOMPARE(m_window->SelectedDefinition(), 1);

        Player::s_clockSkewSecs = 14300;   // the URLs are now too old
        m_window->onChangeDisplay(1);
        QCOMPARE(m_window->PlayingId(), QString());
        Player::s_clockSkewSecs = 0;
        dc->SetParam(QStringLiteral("f1"), QString());   // as the play-URL thread renews it
        dc->SetParam(QStringLiteral("f1"), param);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->PlayingId(), QStringLiteral("f1"), kServiceWaitMs);
        QCOMPARE(m_window->SelectedDefinition(), 1);

        // Another file is a fresh start at the user's default.
        dc->SetCurrentId(QStringLiteral("f2"));
        dc->SetParam(QStringLiteral("f2"), param);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->PlayingId(), QStringLiteral("f2"), kServiceWaitMs);
        QCOMPARE(m_window->SelectedDefinition(), 2);
    }

    // A clip of 20 s in the window's first size, where a second spans more
    // of the progress bar than its 11-pixel handle: a click through the
    // window at 25 %, 50 % and 90 % of the clip on the bar, 0.4 s into the
    // second there (right of where that second's handle stands), plays the
    // clip from that second on.
    void barClickPlaysFromThere_data() {
        QTest::addColumn<int>("percent");
        QTest::newRow("25 %") << 25;
        QTest::newRow("50 %") << 50;
        QTest::newRow("90 %") << 90;
    }
    void barClickPlaysFromThere() {
        if (!m_haveMedia)
            QSKIP("needs the ffmpeg command");
        QFETCH(int, percent);
        MySlider* slider = ShowClipPlaying();
        QVERIFY(slider);
        Media* media = Media::GetInstance();
        const double secondWidth = double(slider->width() - 11) / 20;
        QVERIFY2(secondWidth > 11, qPrintable(QString::number(secondWidth)));
        const int second = 20 * percent / 100;
        const QPoint at(int((second + 0.4) * secondWidth), slider->height() / 2);
        int ignored = 0;
        qint64 before = -1;
        media->GetExecutedSeek(before, ignored);
        QElapsedTimer sinceClick;
        sinceClick.start();
        const PositionWatch watch(before, second, sinceClick);
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, slider->mapTo(m_window.get(), at));
        const qint64 target = second * 1000 + media->GetVideoFirstPos();
        qint64 executed = -1;
        QTRY_VERIFY_WITH_TIMEOUT((media->GetExecutedSeek(executed, ignored), executed != before), kServiceWaitMs);
        QCOMPARE(executed, target);
        // Playback goes on from there (at 90 %, possibly to the clip's end
        // before this thread looks again): never further on than the time
        // since the click allows (a loaded machine may show the first second
        // after the seek late, never early).
        QTRY_VERIFY2_WITH_TIMEOUT(watch.Highest() > second,
                                  qPrintable(QStringLiteral("at most %1 s shown, state %2")
                                                 .arg(watch.Highest())
                                                 .arg(media->GetState())),
                                  kServiceWaitMs);
        QVERIFY2(watch.Fault().isEmpty(), qPrintable(watch.Fault()));
    }

    // In full screen the bars hide. The pointer brought down to the
    // progress bar shows the bottom bar at once: a click there 0.15 s later
    // seeks to the second clicked, as in a window, every time (eight
    // rounds, each after the bar hid again). The title bar, too, shows as
    // soon as the pointer reaches the top.
    void fullScreenClickSeeks() {
        if (!m_haveMedia)
            QSKIP("needs the ffmpeg command");
        // Full screen first, then the clip: the picture's first OpenGL
        // set-up, which the offscreen platform makes while it handles the
        // window system's pending events, is kept from meeting the resize to
        // full screen (a repaint within the paint, which fails).
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        if (!EnterFullScreen())
            QSKIP("the window system makes no window full screen (an X server without a window manager)");
        auto* bar = m_window->findChild<CBottomBar*>();
        QVERIFY(bar && bar->isHidden());
        MySlider* slider = ShowClipPlaying();
        QVERIFY(slider);
        // Its open laid the window out for the picture.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->OpenedFileId(), QStringLiteral("f1"), kServiceWaitMs);
        Media* media = Media::GetInstance();
        QWindow* window = m_window->windowHandle();
        QStringList missed;
        for (int round = 0; round < 8; ++round) {
            MovePointer(m_window->rect().center());
            QTRY_VERIFY_WITH_TIMEOUT(bar->isHidden(), kServiceWaitMs);
            const double secondWidth = double(slider->width() - 11) / 20;
            const int second = 2 + 2 * round;
            const QPoint at = slider->mapTo(m_window.get(), QPoint(int((second + 0.4) * secondWidth), slider->height() / 2));
            QVERIFY(at.y() >= m_window->height() - 60);
            int ignored = 0;
            qint64 before = -1;
            media->GetExecutedSeek(before, ignored);
            MovePointer(at);
            QTest::qWait(150);
            QSignalSpy released(slider, &QSlider::sliderReleased);
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
            if (released.count() != 1) {
                missed << QString::number(second);
                if (media->GetState() == MEDIA_STATE_PAUSED)   // the click went to the picture
                    media->Resume();
                continue;
            }
            const qint64 target = second * 1000 + media->GetVideoFirstPos();
            qint64 executed = -1;
            QTRY_VERIFY_WITH_TIMEOUT((media->GetExecutedSeek(executed, ignored), executed != before), kServiceWaitMs);
            QCOMPARE(executed, target);
        }
        QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("%1 of 8 clicks sought; lost at second %2")
                                                  .arg(8 - missed.size())
                                                  .arg(missed.join(QStringLiteral(", ")))));
        auto* top = m_window->findChild<CTopBar*>();
        QVERIFY(top);
        MovePointer(m_window->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(top->isHidden(), kServiceWaitMs);
        MovePointer(QPoint(m_window->width() / 2, 20));
        QVERIFY(top->isVisible());
    }

    // In full screen a new layout of the window (a resize; the open of a
    // video, which lays the window out for its picture) leaves the bar the
    // pointer is on shown and on top: a click there still reaches it.
    void fullScreenLayoutKeepsBarUnderPointer() {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        if (!EnterFullScreen())
            QSKIP("the window system makes no window full screen (an X server without a window manager)");
        auto* bar = m_window->findChild<CBottomBar*>();
        auto* slider = m_window->findChild<MySlider*>(QStringLiteral("slider"));
        QVERIFY(bar && slider);
        const QPoint at = slider->mapTo(m_window.get(), slider->rect().center());
        MovePointer(at);
        QVERIFY(bar->isVisible());
        m_window->ArrangeControls();
        QVERIFY(bar->isVisible());
        QCOMPARE(m_window->childAt(at), slider);
        // Away from it, a layout hides it at once.
        MovePointer(m_window->rect().center());
        m_window->ArrangeControls();
        QVERIFY(bar->isHidden());
    }

    // A local file opened while a cloud file is about to be opened stays
    // open; the cloud open never replaces it.
    void localFileWinsOverCloudOpen() {
        if (!m_haveMedia)
            QSKIP("needs the ffmpeg command");
        Folder();
        DataCenter* dc = DataCenter::getInstance();
        dc->SetCurrentId(QStringLiteral("f1"));
        dc->SetParam(QStringLiteral("f1"), m_service.EncodeParam(PlayText(m_service.Base(), QStringLiteral("clip.mp4"))));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->PlayingId(), QStringLiteral("f1"), kServiceWaitMs);
        // The cloud open waits 200 ms for its timer: on a machine so loaded
        // that the test's own wait outlasted it, the open has begun (its
        // thread runs, or has asked already), and only its result is then
        // left to refuse.
        const bool begun = !ThreadManager::GetInstance()->IsFinished(THREAD_OPEN) ||
                           !m_service.Requests(QStringLiteral("/media/clip.mp4")).isEmpty();
        const QString local = m_dir.filePath(QStringLiteral("clip.mp4"));
        m_window->OpenLocalFile(local);
        QCOMPARE(Media::GetInstance()->GetUrl(), local);
        QTest::qWait(2000);   // well past the open timer
        QCOMPARE(Media::GetInstance()->GetUrl(), local);
        if (!begun)
            QVERIFY(m_service.Requests(QStringLiteral("/media/clip.mp4")).isEmpty());
        QCOMPARE(dc->GetCurrentId(), QString());
        QCOMPARE(dc->GetCurrentName(), QStringLiteral("clip.mp4"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("clip.mp4"));

        m_window->OpenLocalFile(m_dir.filePath(QStringLiteral("clip.MP4")));
        QCOMPARE(m_window->TipLabel()->text(), QStringLiteral("    不支持该文件格式"));
    }

    // The subtitle chosen for the video starts at 0 ms, as many do: its
    // first cue shows over the picture from the start.
    void subtitleFromTheStart() {
        if (!m_haveMedia)
            QSKIP("needs the ffmpeg command");
        const QJsonObject subtitle{{"sid", "s1"},   {"language", "chi"}, {"title", QStringLiteral("简体")},
                                   {"type", "srt"}, {"file_id", "901"},  {"url", "{base}/subtitle/start.srt"}};
        // Ten seconds: the transport bar's refresh surely comes within them.
        const QString text = QStringLiteral("1\n00:00:00,000 --> 00:00:10,000\n从头开始\n\n"
                                            "2\n00:00:12,000 --> 00:00:13,000\n第二句\n");
        QVERIFY(!m_service
                     .Admin(QStringLiteral("state"), "POST",
                            QJsonObject{{"subtitles", QJsonObject{{"pk1", QJsonObject{{"autoload", "s1"},
                                                                                     {"list", QJsonArray{subtitle}}}}}},
                                        {"subtitle_files", QJsonObject{{"start.srt", text}}}})
                     .isEmpty());
        // As the program's start-up does; for this test only.
        DataCenter::getInstance()->SetSubtitleStore(Lyrics::getInstance());
        DataCenter::getInstance()->SetSubtitleService(Requester::getInstance());
        const auto unset = qScopeGuard([] {
            DataCenter::getInstance()->SetSubtitleStore(nullptr);
            DataCenter::getInstance()->SetSubtitleService(nullptr);
            Lyrics::getInstance()->Reset();
        });
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        Folder();
        DataCenter* dc = DataCenter::getInstance();
        dc->SetCurrentId(QStringLiteral("f1"));
        dc->SetParam(QStringLiteral("f1"), m_service.EncodeParam(PlayText(m_service.Base(), QStringLiteral("clip.mp4"))));
        auto* overlay = m_window->findChild<CLyricWnd*>();
        QVERIFY(overlay);
        QTRY_COMPARE_WITH_TIMEOUT(overlay->text(), QStringLiteral("从头开始"), kServiceWaitMs);
    }

    void refusedPlayAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("refusedUpFront");
        for (const HostileAddresses::Row& row :
             HostileAddresses::Rows(m_dir.filePath(QStringLiteral("clip.mp4")), m_service.Base()))
            QTest::newRow(qPrintable(row.name)) << row.address << row.refusedUpFront;
    }

    // The service's play address is opened only when it is an http(s)
    // address: anything else (each of them would play the local clip) is a
    // failed open with its usual tip, and nothing plays.
    void refusedPlayAddresses() {
        if (!m_haveMedia)
            QSKIP("needs the ffmpeg command");
        QFETCH(QString, address);
        QFETCH(bool, refusedUpFront);
        QVERIFY(m_service.Script(HostileAddresses::RedirectScript(m_dir.filePath(QStringLiteral("clip.mp4")))));
        Folder();
        StderrCapture log;
        DataCenter* dc = DataCenter::getInstance();
        dc->SetCurrentId(QStringLiteral("f1"));
        dc->SetParam(QStringLiteral("f1"), m_service.EncodeParam(PlayTextOf(address)));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->TipLabel()->text(), QStringLiteral("    媒体打开失败"), 60000);
        QVERIFY(!Media::GetInstance()->GetOpenFlag());
        QCOMPARE(g_W, 0);
        const QString text = log.Text();
        QVERIFY2(text.contains(QStringLiteral("[Media]address refused")) == refusedUpFront, qPrintable(text));
    }

    void mediaHostChecked_data() {
        QTest::addColumn<bool>("trusted");   // its authority named in ca_file
        QTest::newRow("authority not trusted") << false;
        QTest::newRow("authority in ca_file") << true;
    }

    // A media host over https whose certificate is signed by the service's
    // own authority: without that authority in the configuration's ca_file,
    // its open fails with the usual tip, the log says why and nothing of it
    // is decoded; with it, the video plays.
    void mediaHostChecked() {
        if (!m_haveMedia)
            QSKIP("needs the ffmpeg command");
        QFETCH(bool, trusted);
        const auto restore = qScopeGuard([this] { m_service.UseForClient(); });
        QVERIFY(m_service.UseForClient({QStringLiteral("ca_file=") + (trusted ? m_service.CaFile() : QString())}));
        Folder();
        StderrCapture log;
        DataCenter* dc = DataCenter::getInstance();
        dc->SetCurrentId(QStringLiteral("f1"));
        dc->SetParam(QStringLiteral("f1"),
                     m_service.EncodeParam(PlayText(m_service.TlsBase(), QStringLiteral("clip.mp4"))));
        Media* media = Media::GetInstance();
        if (trusted) {
            QTRY_VERIFY_WITH_TIMEOUT(media->GetOpenFlag() && media->GetState() == MEDIA_STATE_PLAYING, 60000);
            QVERIFY(g_W > 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_window->TipLabel()->text(), QStringLiteral("    媒体打开失败"), 60000);
        QVERIFY(!media->GetOpenFlag());
        QCOMPARE(g_W, 0);
        const QString text = log.Text();
        QVERIFY2(text.contains(QStringLiteral("Peer certificate failed verification")), qPrintable(text.right(3000)));
    }

    // Holding Up or Down repeats presses and releases: only the real
    // release plays the selected entry.
    void repeatedReleaseDoesNotPlay() {
        Folder();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->SiderBar()->onNewData(QString());
        m_window->onClickAlbum();   // the side list shows
        m_window->SiderBar()->SelecItem(QStringLiteral("f2"));
        QKeyEvent repeated(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(m_window.get(), &repeated);
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QString());
        QKeyEvent real(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), false);
        QApplication::sendEvent(m_window.get(), &real);
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("f2"));
    }

    // A click on a row of the side list gives the list the keyboard focus,
    // and so does a wheel turn on it. The window's keys still act, typed to
    // whatever has the focus, and each acts once: Space pauses and plays, a
    // letter changes the speed, Alt+Up and Alt+Down the volume, a plain Down
    // moves the selection one row and its release plays that entry,
    // Ctrl+Up goes to the file before.
    void keysAfterClickInSideList() {
        if (!m_haveMedia)
            QSKIP("needs the ffmpeg command");
        Folder(60);   // more than the list shows: it scrolls
        DataCenter* dc = DataCenter::getInstance();
        dc->SetSpeed(1.0f);
        dc->SetVolume(40);
        const QString param = m_service.EncodeParam(PlayText(m_service.Base(), QStringLiteral("clip.mp4")));
        QVERIFY(!param.isEmpty());
        for (const char* id : {"f2", "f3"})
            dc->SetParam(QLatin1String(id), param);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_window->SiderBar()->onNewData(QString());
        QTest::keyClick(m_window.get(), Qt::Key_F6);   // the side list shows
        CPlayListView* list = m_window->SiderBar()->PlayList();
        QVERIFY(list->isVisible());
        QVERIFY(!list->ScrollBar()->isHidden());

        ListFixture::ClickRow(*list, 1);
        QCOMPARE(QApplication::focusWidget(), list->ListWidget());
        QCOMPARE(dc->GetCurrentId(), QStringLiteral("f2"));
        Media* media = Media::GetInstance();
        QTRY_COMPARE_WITH_TIMEOUT(media->GetState(), int(MEDIA_STATE_PLAYING), 30000);
        const auto type = [](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            QTest::keyClick(focus, key, mods);
        };

        type(Qt::Key_Space);
        QCOMPARE(media->GetState(), int(MEDIA_STATE_PAUSED));
        type(Qt::Key_Space);
        QCOMPARE(media->GetState(), int(MEDIA_STATE_PLAYING));
        type(Qt::Key_A);
        QCOMPARE(dc->GetSpeed(), 1.1f);
        type(Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(dc->GetVolume(), 50);
        type(Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(dc->GetVolume(), 40);
        QCOMPARE(list->SelectedIds(), QStringList{QStringLiteral("f2")});
        QCOMPARE(dc->GetCurrentId(), QStringLiteral("f2"));
        QCOMPARE(QApplication::focusWidget(), list->ListWidget());   // still

        // Down moves the selection one row (not two), and its release
        // plays the entry.
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(list->SelectedIds(), QStringList{QStringLiteral("f3")});
        QCOMPARE(dc->GetCurrentId(), QStringLiteral("f2"));
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(dc->GetCurrentId(), QStringLiteral("f3"));

        // A wheel turn on the list takes the focus too.
        m_window->setFocus();
        QCOMPARE(QApplication::focusWidget(), m_window.get());
        QVERIFY(ListFixture::Wheel(*list, -120));
        QCOMPARE(QApplication::focusWidget(), list->ListWidget());
        type(Qt::Key_S);
        QCOMPARE(dc->GetSpeed(), 1.0f);
        type(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(dc->GetCurrentId(), QStringLiteral("f2"));
        type(Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(dc->GetCurrentId(), QStringLiteral("f3"));
    }
};

QTEST_MAIN(TestPlayerWindow)
#include "tst_playerwindow.moc"
