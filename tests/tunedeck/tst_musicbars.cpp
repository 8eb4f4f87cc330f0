// The music player's transport and title bars as widgets, with real mouse
// events on a host window that records the tips it is asked to show: the
// bar's layout by width, the play-mode cycle, previous and next in every
// mode, the speed menu, mute and restore, the progress slider with and
// without a song (a click on a long song seeking to the time under the
// pointer, the played part drawn from where the bar starts in either
// direction), the sliders' deaf wheel and keys, the error texts
// (escaped, with the appeal link only for code 2003), the title bar's
// buttons and the window's title strips.
#include "../common/barpixels.h"
#include "../common/widgetevents.h"
#include "bottombar.h"
#include "datacenter.h"
#include "songfolder.h"
#include "dirnode.h"
#include "filenode.h"
#include "labelbutton.h"
#include "labelimage.h"
#include "media.h"
#include "mediastate.h"
#include "menuwidget.h"
#include "musicwindow.h"
#include "myslider.h"
#include "playerror.h"
#include "playmode.h"
#include "supervisionrecord.h"
#include "topbar.h"
#include "windowstyle.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QWidgetAction>
#include <QtTest>
#include <memory>

namespace {
// The bars' window: records the tips and the layouts asked of it.
class Host : public QWidget, public IMusicWindow {
public:
    QStringList tips;
    int arranged = 0;
    void ShowPlayTip(QString tip, bool error) override {
        if (!tip.isEmpty() && error)
            tips << tip;
    }
    void ArrangeControls() override { ++arranged; }
};

QImage Image(const QString& path) {
    return QPixmap(path).toImage();
}

QImage Shown(const CLabelButton* button) {
    return button->pixmap(Qt::ReturnByValue).toImage();
}

}   // namespace

class TestMusicBars : public QObject {
    Q_OBJECT

    std::unique_ptr<Host> m_host;
    CBottomBar* m_bar = nullptr;

    CLabelButton* Button(const char* name) const { return m_bar->findChild<CLabelButton*>(QLatin1String(name)); }
    MySlider* Slider(const char* name) const { return m_bar->findChild<MySlider*>(QLatin1String(name)); }
    QLabel* Label(const char* name) const { return m_bar->findChild<QLabel*>(QLatin1String(name)); }
    void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }

private slots:
    void initTestCase() {
        Q_INIT_RESOURCE(kestu_images_music);
        DataCenter::getInstance()->SetOptions(DataCenter::Options::Music());
    }

    void init() {
        QString none;
        Media::GetInstance()->Seek(-1, none);   // no seek pending
        Media::GetInstance()->SetState(MEDIA_STATE_STOPPED);
        DataCenter* dc = DataCenter::getInstance();
        dc->SetPlayMode(PLAY_MODE_LIST_LOOP);
        dc->SetLastError(PLAY_ERROR_NONE, QString());
        dc->SetVolume(50);
        dc->SetSpeed(1.0f);
        SetSongFolder(5);
        dc->SetCurrentId(QStringLiteral("3"));
        m_host = std::make_unique<Host>();
        m_host->resize(800, 600);
        m_bar = new CBottomBar(m_host.get());
        m_bar->setGeometry(1, 600 - 87, 800 - 2, 86);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

    void cleanup() {
        m_host.reset();
        m_bar = nullptr;
    }

    void formAndLook() {
        QCOMPARE(m_bar->objectName(), QStringLiteral("CBottomBar"));
        QVERIFY(m_bar->styleSheet().contains(QStringLiteral("background-color: #f7f9fa;")));
        QCOMPARE(Label("time")->text(), QStringLiteral("00:00:00 / 00:00:00"));
        QCOMPARE(Slider("audioSlider")->value(), 50);
        QCOMPARE(Slider("audioSlider")->maximum(), 100);
        QCOMPARE(Button("speedBtn")->text(), QStringLiteral("x1.0"));
        QCOMPARE(Shown(Button("playBtn")), Image(":img/play.png"));
        QCOMPARE(Shown(Button("playModeBtn")), Image(":img/xunhuan.png"));
        QCOMPARE(Shown(Button("audioBtn")), Image(":img/audio.png"));
        // The cover is painted round: the corners stay clear.
        auto* head = m_bar->findChild<CLabelImage*>(QStringLiteral("head"));
        QImage cover(48, 48, QImage::Format_ARGB32_Premultiplied);
        cover.fill(Qt::transparent);
        head->render(&cover, QPoint(), QRegion(), QWidget::RenderFlags());
        QCOMPARE(cover.pixelColor(24, 24), Image(":img/music.png").pixelColor(24, 24));
        QCOMPARE(cover.pixelColor(1, 1).alpha(), 0);
        // Without a picture nothing is drawn, not even a text.
        head->setText(QStringLiteral("文字"));
        head->setPixmap(QPixmap());
        cover.fill(Qt::transparent);
        head->render(&cover, QPoint(), QRegion(), QWidget::RenderFlags());
        QImage clear(48, 48, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        QCOMPARE(cover, clear);
    }

    void layout_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("geometry");
        for (int w : {798, 1198}) {
            const QByteArray t = QByteArray::number(w);
            QTest::newRow(t + " previous") << w << "lastBtn" << QRect(38, 33, 20, 20);
            QTest::newRow(t + " play") << w << "playBtn" << QRect(75, 18, 50, 50);
            QTest::newRow(t + " next") << w << "nextBtn" << QRect(142, 33, 20, 20);
            QTest::newRow(t + " cover") << w << "head" << QRect(204, 18, 48, 48);
            QTest::newRow(t + " name") << w << "name" << QRect(277, 15, w - 525, 20);
            QTest::newRow(t + " progress") << w << "slider" << QRect(277, 38, w - 525, 12);
            QTest::newRow(t + " time") << w << "time" << QRect(280, 53, 145, 20);
            QTest::newRow(t + " speed") << w << "speedBtn" << QRect(w - 220, 33, 40, 20);
            QTest::newRow(t + " mode") << w << "playModeBtn" << QRect(w - 157, 33, 20, 20);
            QTest::newRow(t + " mute") << w << "audioBtn" << QRect(w - 117, 33, 20, 20);
            QTest::newRow(t + " volume") << w << "audioSlider" << QRect(w - 90, 38, 60, 12);
        }
    }
    void layout() {
        QFETCH(int, width);
        QFETCH(QString, control);
        QFETCH(QRect, geometry);
        m_bar->resize(width, 86);
        QWidget* w = m_bar->findChild<QWidget*>(control);
        QVERIFY(w);
        QCOMPARE(w->geometry(), geometry);
    }

    void statusFromSessionAndSong() {
        m_bar->RefreshStatus();
        QCOMPARE(Label("name")->text(), QStringLiteral("歌曲3.mp3"));
        Media::GetInstance()->SetState(MEDIA_STATE_PLAYING);
        m_bar->RefreshStatus();
        QCOMPARE(Shown(Button("playBtn")), Image(":img/pause.png"));
        // A click pauses; the next resumes.
        Click(Button("playBtn"));
        QCOMPARE(Media::GetInstance()->GetState(), int(MEDIA_STATE_PAUSED));
        QCOMPARE(Shown(Button("playBtn")), Image(":img/play.png"));
        Click(Button("playBtn"));
        QCOMPARE(Media::GetInstance()->GetState(), int(MEDIA_STATE_PLAYING));
        // A song name is text, never markup; an empty current id keeps it.
        DataCenter::getInstance()->SetCurrentId(QString());
        m_bar->RefreshStatus();
        QCOMPARE(Label("name")->text(), QStringLiteral("歌曲3.mp3"));
        QCOMPARE(Label("name")->textFormat(), Qt::PlainText);
        m_bar->ClearStatus();
        QCOMPARE(Label("name")->text(), QString());
        QCOMPARE(Slider("slider")->maximum(), 0);
    }

    // Mode button: list loop -> random -> single -> list loop; the next and
    // previous buttons follow the list in every mode, wrapping.
    void playModeCycle() {
        const struct {
            int mode;
            const char* image;
        } steps[] = {{PLAY_MODE_RANDOM, ":img/random.png"},
                     {PLAY_MODE_SINGLE, ":img/danqu.png"},
                     {PLAY_MODE_LIST_LOOP, ":img/xunhuan.png"}};
        DataCenter* dc = DataCenter::getInstance();
        for (const auto& step : steps) {
            Click(Button("playModeBtn"));
            QCOMPARE(dc->GetPlayMode(), step.mode);
            QCOMPARE(Shown(Button("playModeBtn")), Image(QLatin1String(step.image)));
            dc->SetCurrentId(QStringLiteral("5"));
            Click(Button("nextBtn"));
            QCOMPARE(dc->GetCurrentId(), QStringLiteral("1"));
            Click(Button("lastBtn"));
            QCOMPARE(dc->GetCurrentId(), QStringLiteral("5"));
            Click(Button("lastBtn"));
            QCOMPARE(dc->GetCurrentId(), QStringLiteral("4"));
        }
        // A mode the bar does not know is left alone.
        dc->SetPlayMode(7);
        Click(Button("playModeBtn"));
        QCOMPARE(dc->GetPlayMode(), 7);
        const QImage shown = Shown(Button("playModeBtn"));   // the list-loop face, hovered
        QVERIFY(shown == Image(":img/xunhuan_sel.png") || shown == Image(":img/xunhuan.png"));
    }

    void speedMenu_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("button");
        QTest::addColumn<float>("speed");
        QTest::newRow("0.5") << 0 << "x0.5" << 0.5f;
        QTest::newRow("0.75") << 1 << "x0.75" << 0.75f;
        QTest::newRow("1.0") << 2 << "x1.0" << 1.0f;
        QTest::newRow("1.75") << 5 << "x1.75" << 1.75f;
        QTest::newRow("2.0") << 6 << "x2.0" << 2.0f;
    }
    void speedMenu() {
        QFETCH(int, row);
        QFETCH(QString, button);
        QFETCH(float, speed);
        QStringList rows;
        QSize size;
        QString style;
        QPointer<QMenu> seen;
        QTimer::singleShot(100, this, [&] {
            seen = m_bar->findChild<QMenu*>(QStringLiteral("speedMenu"));
            if (!seen)
                return;
            size = seen->size();
            style = seen->styleSheet();
            for (QAction* a : seen->actions()) {
                auto* w = qobject_cast<CMenuWidget*>(qobject_cast<QWidgetAction*>(a)->defaultWidget());
                rows << w->GetText();
            }
            // Hovering a row turns it blue, leaving grey again.
            auto* hovered = qobject_cast<QWidgetAction*>(seen->actions().at(row))->defaultWidget();
            widgetevents::Enter(hovered);
            style += QLatin1Char('|') + hovered->styleSheet();
            widgetevents::Leave(hovered);
            style += QLatin1Char('|') + hovered->styleSheet();
            seen->actions().at(row)->trigger();
            seen->close();
        });
        Click(Button("speedBtn"));
        QVERIFY(!seen.isNull() || !rows.isEmpty());
        QCOMPARE(rows, (QStringList{"0.5", "0.75", "1.0", "1.25", "1.5", "1.75", "2.0"}));
        QCOMPARE(size, QSize(80, 170));
        QVERIFY(style.startsWith(QStringLiteral("#speedMenu{background-color:#ffffff; border:1px solid #555555;}")));
        QVERIFY(style.contains(QStringLiteral("|background:transparent; color:#2777f8;|")));
        QVERIFY(style.endsWith(QStringLiteral("|background:transparent; color:#5a5a5a;")));
        QCOMPARE(Button("speedBtn")->text(), button);
        QCOMPARE(DataCenter::getInstance()->GetSpeed(), speed);
        QVERIFY(!m_bar->findChild<QMenu*>());   // deleted after use
    }

    // Mute keeps the level in use; dragging to 0 and unmuting restores the
    // level before the last step.
    void muteAndRestore() {
        DataCenter* dc = DataCenter::getInstance();
        MySlider* volume = Slider("audioSlider");
        CLabelButton* mute = Button("audioBtn");
        Click(mute);
        QCOMPARE(volume->value(), 0);
        QCOMPARE(dc->GetVolume(), 0);
        QCOMPARE(dc->GetLastVomume(), 50);
        QCOMPARE(Shown(mute), Image(":img/mute.png"));
        Click(mute);
        QCOMPARE(volume->value(), 50);
        QCOMPARE(dc->GetVolume(), 50);
        QCOMPARE(Shown(mute), Image(":img/audio.png"));

        volume->setValue(30);
        volume->setValue(0);
        QCOMPARE(Shown(mute), Image(":img/audio.png"));   // a drag leaves the button alone
        Click(mute);
        QCOMPARE(volume->value(), 30);
        QCOMPARE(dc->GetVolume(), 30);
    }

    // 60 pixels, 0..100: the handle at 50 spans 27..31; a press at 50 puts
    // the handle's centre there (87), one on the handle does not jump.
    void volumeSliderPress() {
        MySlider* volume = Slider("audioSlider");
        QCOMPARE(volume->width(), 60);
        QCOMPARE(volume->HandleRect(), QRect(27, 0, 5, 12));
        QTest::mousePress(volume, Qt::LeftButton, Qt::NoModifier, QPoint(29, 6));
        QTest::mouseRelease(volume, Qt::LeftButton, Qt::NoModifier, QPoint(29, 6));
        QCOMPARE(volume->value(), 50);
        QTest::mousePress(volume, Qt::LeftButton, Qt::NoModifier, QPoint(50, 6));
        QTest::mouseRelease(volume, Qt::LeftButton, Qt::NoModifier, QPoint(50, 6));
        QCOMPARE(volume->value(), 87);
        QCOMPARE(DataCenter::getInstance()->GetVolume(), 87);
    }

    void wheelAndKeysMoveNothing_data() {
        QTest::addColumn<QString>("slider");
        QTest::newRow("progress") << "slider";
        QTest::newRow("volume") << "audioSlider";
    }
    void wheelAndKeysMoveNothing() {
        QFETCH(QString, slider);
        MySlider* s = m_bar->findChild<MySlider*>(slider);
        s->setRange(0, 100);
        s->setValue(40);
        QWheelEvent wheel(QPointF(5, 5), s->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(s, &wheel);
        for (int key : {Qt::Key_Right, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_End})
            QTest::keyClick(s, Qt::Key(key));
        QCOMPARE(s->value(), 40);
    }

    // Nothing playing: a press and release on the progress bar change no
    // state and seek nothing.
    void sliderWithNoSong() {
        MySlider* progress = Slider("slider");
        QTest::mousePress(progress, Qt::LeftButton, Qt::NoModifier, QPoint(100, 6));
        QCOMPARE(Media::GetInstance()->GetState(), int(MEDIA_STATE_STOPPED));
        QTest::mouseRelease(progress, Qt::LeftButton, Qt::NoModifier, QPoint(100, 6));
        QCOMPARE(Media::GetInstance()->GetState(), int(MEDIA_STATE_STOPPED));
        QCOMPARE(Media::GetInstance()->GetSeek(), qint64(-1));
        // The refresh still runs: an error stored now is shown.
        DataCenter::getInstance()->SetLastError(PLAY_ERROR_PLAY_INFO, QString());
        QTRY_COMPARE_WITH_TIMEOUT(m_host->tips.value(0), QStringLiteral("获取播放信息失败"), 5000);
    }

    // A song: the press holds playback and stops the refresh; the release
    // seeks to the slider's second and starts the refresh again.
    void sliderPressAndRelease() {
        Media::GetInstance()->SetState(MEDIA_STATE_PLAYING);
        MySlider* progress = Slider("slider");
        progress->setRange(0, 300);
        progress->setValue(30);
        QTest::mousePress(progress, Qt::LeftButton, Qt::NoModifier, QPoint(progress->width() / 3, 6));
        QCOMPARE(Media::GetInstance()->GetState(), int(MEDIA_STATE_PAUSED));
        const int target = progress->value();
        QVERIFY2(target >= 95 && target <= 105, qPrintable(QString::number(target)));
        QCOMPARE(Label("time")->text().left(8), QString::asprintf("00:%02d:%02d", target / 60, target % 60));
        // No tick while held: an error waits.
        DataCenter::getInstance()->SetLastError(PLAY_ERROR_PLAY_INFO, QString());
        QTest::qWait(2000);
        QVERIFY(m_host->tips.isEmpty());
        QTest::mouseRelease(progress, Qt::LeftButton, Qt::NoModifier, QPoint(progress->width() / 3, 6));
        QCOMPARE(Media::GetInstance()->GetState(), int(MEDIA_STATE_SEEKING));
        QCOMPARE(Media::GetInstance()->GetSeek(), qint64(target) * 1000 + Media::GetInstance()->GetVideoFirstPos());
        QTRY_VERIFY_WITH_TIMEOUT(!m_host->tips.isEmpty(), 5000);
    }

    // A 20 s song in the default window: a second spans 13.4 pixels of the
    // bar, more than the 5-pixel handle. A press beside the handle, left
    // or right of it, holds playback, and its release seeks to the second
    // whose handle is nearest the pointer; a drag seeks once, where it ends.
    void shortSongSeeksWhereClicked_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("release");
        QTest::addColumn<int>("second");
        // The handle of second s starts at trunc(13.4 * s).
        QTest::newRow("right of the handle") << 0 << 73 << 73 << 5;
        QTest::newRow("nearer the next handle") << 0 << 77 << 77 << 6;
        QTest::newRow("left of the handle") << 18 << 126 << 126 << 9;
        QTest::newRow("90 % of the bar") << 0 << 246 << 246 << 18;
        QTest::newRow("the end") << 3 << 272 << 272 << 20;
        QTest::newRow("dragged") << 0 << 73 << 200 << 15;
    }
    void shortSongSeeksWhereClicked() {
        QFETCH(int, value);
        QFETCH(int, press);
        QFETCH(int, release);
        QFETCH(int, second);
        Media* media = Media::GetInstance();
        media->SetState(MEDIA_STATE_PLAYING);
        MySlider* progress = Slider("slider");
        QCOMPARE(progress->width(), 273);
        progress->setRange(0, 20);
        progress->setValue(value);
        const int y = progress->height() / 2;
        QTest::mousePress(progress, Qt::LeftButton, Qt::NoModifier, QPoint(press, y));
        QCOMPARE(media->GetState(), int(MEDIA_STATE_PAUSED));
        if (release != press)
            QVERIFY(widgetevents::Move(progress, QPoint(release, y)));
        QCOMPARE(media->GetSeek(), qint64(-1));   // nothing sought while held
        QTest::mouseRelease(progress, Qt::LeftButton, Qt::NoModifier, QPoint(release, y));
        QCOMPARE(media->GetState(), int(MEDIA_STATE_SEEKING));
        QCOMPARE(media->GetSeek(), qint64(second) * 1000 + media->GetVideoFirstPos());
        QCOMPARE(progress->value(), second);
    }

    // A song of 2 hours in the default window: a second is far narrower
    // on the bar than the handle. A click beside the handle seeks to the
    // time under the pointer (the one whose handle has its centre there),
    // within the time of one pixel, laid out either way.
    void clickSeeksUnderPointer_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<bool>("rightToLeft");
        for (const bool rtl : {false, true}) {
            for (const int x : {50, 136, 250})
                QTest::newRow(QByteArray(rtl ? "right to left, " : "") + "at " + QByteArray::number(x)) << x << rtl;
        }
    }
    void clickSeeksUnderPointer() {
        QFETCH(int, x);
        QFETCH(bool, rightToLeft);
        m_host->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        Media* media = Media::GetInstance();
        media->SetState(MEDIA_STATE_PLAYING);
        MySlider* progress = Slider("slider");
        progress->setRange(0, 7200);
        progress->setValue(rightToLeft ? 7200 : 0);   // the handle far from the click
        QTest::mouseClick(progress, Qt::LeftButton, Qt::NoModifier, QPoint(x, progress->height() / 2));
        QCOMPARE(media->GetState(), int(MEDIA_STATE_SEEKING));
        const double sought = double(media->GetSeek() - media->GetVideoFirstPos()) / 1000;
        const double shown = barpixels::TimeAt(progress, x);
        QVERIFY2(qAbs(sought - shown) <= barpixels::PixelTime(progress),
                 qPrintable(QStringLiteral("%1 s sought, %2 s under the pointer").arg(sought).arg(shown)));
    }

    // Laid out either way (right to left: the player started with
    // -reverse), the played part of the bar runs from the end the bar
    // starts at to the handle, as long as the time played: read from the
    // window's pixels.
    void playedPartFromWhereTheBarStarts_data() {
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("rightToLeft");
        for (const int percent : {11, 81}) {
            QTest::newRow(QByteArray::number(percent) + " %") << percent << false;
            QTest::newRow(QByteArray::number(percent) + " %, right to left") << percent << true;
        }
    }
    void playedPartFromWhereTheBarStarts() {
        QFETCH(int, percent);
        QFETCH(bool, rightToLeft);
        m_host->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        MySlider* progress = Slider("slider");
        progress->setRange(0, 1200);
        progress->setValue(1200 * percent / 100);
        const QImage shot = m_host->grab().toImage();
        // Played: dark slate; the rest is light grey.
        const barpixels::Fill fill = barpixels::PlayedPart(shot, progress, progress->mapTo(m_host.get(), QPoint()),
                                                           [](const QColor& c) { return c.lightness() < 128; });
        const int track = progress->width() - progress->HandleRect().width();
        const QString seen = QStringLiteral("%1 of %2 columns played").arg(fill.columns).arg(track);
        QVERIFY2(fill.beforeHandle, qPrintable(seen));
        QVERIFY2(qAbs(fill.columns - track * percent / 100) <= 3, qPrintable(seen));
    }

    void errorText_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        const QString hostile = QStringLiteral("<b>x</b><a href=\"http://evil\">y</a>");
        const QString escaped = hostile.toHtmlEscaped();
        QTest::newRow("2 empty") << 2 << "" << "获取播放信息失败";
        QTest::newRow("2 text") << 2 << "服务忙" << "服务忙";
        QTest::newRow("3 empty") << 3 << "" << "视频转码中，请稍候";
        QTest::newRow("3 server") << 3 << "转码中" << "转码中";
        QTest::newRow("6 empty") << 6 << "" << "播放失败";
        QTest::newRow("6 hostile") << 6 << hostile << escaped;
        QTest::newRow("7 empty") << 7 << "" << "视频含违规内容！";
        QTest::newRow("7 code 2002") << 7 << "违规@@@2002@@@12@@@S12@@@A1@@@L1" << "违规";
        QTest::newRow("7 short record") << 7 << "违规@@@2003@@@12" << "违规";
        QTest::newRow("other code") << 9 << "别的" << "别的";
    }
    void errorText() {
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        DataCenter::getInstance()->SetLastError(code, message);
        m_bar->HandleError();
        QCOMPARE(m_host->tips, QStringList{shown});
        // The error stays until playback moves on: shown again by the tick.
        QTRY_VERIFY_WITH_TIMEOUT(m_host->tips.size() >= 2, 5000);
        QString still;
        QCOMPARE(DataCenter::getInstance()->GetLastError(still), code);
    }

    // Code 2003: the message, then the appeal link whose fields are
    // escaped query items (no field can add one of its own).
    void appealLink() {
        SupervisionRecord record;
        record.message = QStringLiteral("含<违规>内容");
        record.code = 2003;
        record.fileId = QStringLiteral("12&x=1");
        record.sha1 = QStringLiteral("S\"12");
        record.appealIds = QStringLiteral("A 1");
        record.label = QStringLiteral("标签");
        DataCenter::getInstance()->SetLastError(PLAY_ERROR_FORBIDDEN, record.Build());
        m_bar->HandleError();
        QCOMPARE(m_host->tips.size(), 1);
        const QString tip = m_host->tips.first();
        QVERIFY(tip.startsWith(QStringLiteral("含&lt;违规&gt;内容<a href=\"")));
        QVERIFY(tip.endsWith(QStringLiteral("\">申诉</a>")));
        QVERIFY(tip.contains(QStringLiteral("style=\"color:rgb(0,0,128);text-decoration:none;\"")));
        const int start = tip.indexOf(QStringLiteral("href=\"")) + 6;
        QString href = tip.mid(start, tip.indexOf(QLatin1Char('"'), start) - start);
        href.replace(QStringLiteral("&amp;"), QStringLiteral("&")).replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        const QUrlQuery query(href.mid(1));
        QCOMPARE(query.queryItemValue("file_id", QUrl::FullyDecoded), record.fileId);
        QCOMPARE(query.queryItemValue("sha1", QUrl::FullyDecoded), record.sha1);
        QCOMPARE(query.queryItemValue("appeal_unique_ids", QUrl::FullyDecoded), record.appealIds);
        QCOMPARE(query.queryItemValue("label", QUrl::FullyDecoded), record.label);
        QVERIFY(!query.hasQueryItem("x"));
    }

    // Title bar: the buttons by width, maximise and restore by button and by
    // a double-click in either title strip, minimise and close.
    void topBar() {
        auto* top = new CTopBar(m_host.get());
        QCOMPARE(top->objectName(), QStringLiteral("CTopBar"));
        top->setGeometry(150, 1, 800 - 152, 45);
        top->show();
        auto* close = top->findChild<CLabelButton*>(QStringLiteral("closeBtn"));
        auto* max = top->findChild<CLabelButton*>(QStringLiteral("maxBtn"));
        auto* min = top->findChild<CLabelButton*>(QStringLiteral("minBtn"));
        QCOMPARE(close->geometry(), QRect(648 - 40, 14, 22, 22));
        QCOMPARE(max->geometry(), QRect(648 - 70, 14, 22, 22));
        QCOMPARE(min->geometry(), QRect(648 - 100, 14, 22, 22));
        const QImage maxFace = Shown(max);
        QCOMPARE(maxFace, Image(CLabelButton::GetPixmapBasedRatio(":img/wnd/zuidahua_normal.png")));
        const QImage restoreFace = Image(CLabelButton::GetPixmapBasedRatio(":img/wnd/chuangkouhua_normal.png"));
        QVERIFY(!restoreFace.isNull());

        Click(max);
        QVERIFY(m_host->windowState() & Qt::WindowMaximized);
        QCOMPARE(Shown(max), restoreFace);
        Click(max);
        QVERIFY(!(m_host->windowState() & Qt::WindowMaximized));
        QCOMPARE(Shown(max), maxFace);
        QCOMPARE(m_host->arranged, 1);

        // The strips: along the top edge (rows 3..22, 10 px in), and the
        // wider band below it away from the edges.
        WindowStyle* style = top->MakeWindowStyle(m_host.get());
        QVERIFY(style);
        const auto doubleClick = [&](const QPoint& local) {
            QMouseEvent event(QEvent::MouseButtonDblClick, local, m_host->mapToGlobal(local), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_host.get(), &event);
        };
        doubleClick(QPoint(12, 10));
        QVERIFY(m_host->windowState() & Qt::WindowMaximized);
        QCOMPARE(Shown(max), restoreFace);
        doubleClick(QPoint(12, 10));
        QVERIFY(!(m_host->windowState() & Qt::WindowMaximized));
        doubleClick(QPoint(200, 40));   // strip B only
        QVERIFY(m_host->windowState() & Qt::WindowMaximized);
        doubleClick(QPoint(200, 40));
        doubleClick(QPoint(5, 300));   // the song list: nothing
        QVERIFY(!(m_host->windowState() & Qt::WindowMaximized));

        Click(min);
        QVERIFY(m_host->windowState() & Qt::WindowMinimized);
        m_host->showNormal();
        Click(close);
        QVERIFY(!m_host->isVisible());
    }
};

QTEST_MAIN(TestMusicBars)
#include "tst_musicbars.moc"
