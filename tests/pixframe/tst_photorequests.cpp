// The photo viewer's toolbar and requests to the host, with the stand-in
// host as the real peer over the local socket, the stand-in service behind
// the fetch thread and real clicks on the toolbar and the message box: zoom,
// rotation, fit and 1:1 on the picture shown and the zoom keys, "原图"
// fetching the original; the download record and its tip, the remove box's recycle
// days, the removal by id in list and folder and the picture shown after
// it, the end of the viewer after the last picture, the appeal link as an
// open-URL request with an escaped address, and what a record held for an
// absent host becomes: written when the host comes back in time (the
// removal applied only then, by id, to the list as it is then: pages
// turned meanwhile keep the picture shown), else a failure tip and nothing
// changed. Every request names the picture on the view: with ids the host
// lists twice, after a removal that changes the rendition to fetch, and
// when a new list comes while the box is open (the box stays modal to the
// window and nothing of the new list is removed). Download, remove and
// "原图" are usable only while the picture shown is a place of the list
// (the host's current picture outside it, or the first picture of a list
// whose pages are still to come, until a further page lists it).
#include "appeal.h"
#include "appid.h"
#include "common/widgetevents.h"
#include "controlpanel.h"
#include "filethumbthread.h"
#include "imageview.h"
#include "labelbutton.h"
#include "lineprocess.h"
#include "mymessagebox.h"
#include "nodebuild.h"
#include "photofixture.h"
#include "photowindow.h"
#include "picturereader.h"
#include "requester.h"
#include "serviceconfig.h"
#include "thumbcache.h"
#include "tipwindow.h"
#include "toolbarstate.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QTimer>
#include <QUrlQuery>
#include <QWindow>
#include <functional>
#include <QtTest>

using namespace PhotoFixture;
using namespace widgetevents;

namespace {

const QString kDownloaded = QStringLiteral("已添加到下载列表");
const QString kRemoved = QStringLiteral("删除成功");
const QString kDownloadFailed = QStringLiteral("未能连接kestu，下载任务未添加");
const QString kRemoveFailed = QStringLiteral("未能连接kestu，文件未删除");
const QString kRemoveGone = QStringLiteral("该图片已不在当前列表中，未删除");

MyMessageBox* OpenBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<MyMessageBox*>(w);
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

}   // namespace

class TestPhotoRequests : public QObject {
    Q_OBJECT

    Service m_service;
    std::unique_ptr<LineProcess> m_host;
    std::unique_ptr<MainWindow> m_window;
    QString m_boxTip;   // the tip line of the last remove box

    QJsonObject Entry(int i, qint64 size = 5000000) const {
        const Picture& p = m_service.At(i);
        return {{"id", p.id}, {"name", p.id + ".png"}, {"sha1", p.hash}, {"pick", p.pick}, {"size", size}};
    }
    // A new list of the service's pictures `pictures`, the first current.
    void NewList(const QString& folder, const QList<int>& pictures, int extendedRecycle = 0) {
        QJsonArray files;
        for (int i : pictures)
            files << Entry(i);
        NewListOf(folder, files, extendedRecycle);
    }
    // A new list of these entries, the first current.
    void NewListOf(const QString& folder, const QJsonArray& files, int extendedRecycle = 0) {
        const QJsonObject description{{"user", kUser},          {"cookie", kCookie},
                                      {"parent", folder},        {"extendedRecycle", extendedRecycle},
                                      {"current", files.first()}, {"files", files}};
        const int before = Requests(4).size();
        m_host->Write(QStringLiteral("send ") + Inline(description));
        QTRY_COMPARE_WITH_TIMEOUT(Requests(4).size(), before + 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->CurrentIndex(), 0, 15000);
        QCOMPARE(m_window->FolderKey(), folder);
        Settle();
    }
    // The shown picture's fetch has been reported: no late report moves
    // the window back to an earlier picture.
    void Settle() {
        const int i = m_window->CurrentIndex();
        const QString id = m_window->Pictures().at(i).id;
        // Its preview, or its original when the file is small.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_window->CacheFile(id, 0)).size() > 0 ||
                                     QFileInfo(m_window->CacheFile(id, 1)).size() > 0,
                                 20000);
        QTest::qWait(300);
        QCOMPARE(m_window->CurrentIndex(), i);
    }
    int AllRequests() { return m_host->LinesOf(QStringLiteral("MAININFOR")).size(); }
    // The host's lines of records with operate code `operate`.
    QStringList Requests(int operate) {
        QStringList out;
        for (const QString& line : m_host->LinesOf(QStringLiteral("MAININFOR")))
            if (LineProcess::Fields(line).value(QStringLiteral("operate")) == QString::number(operate))
                out << line;
        return out;
    }
    CLabelButton* Tool(const char* name) { return m_window->ControlPanel()->Button(QLatin1String(name)); }
    void Click(QWidget* w, Qt::MouseButton button = Qt::LeftButton) {
        const QPoint centre(w->width() / 2, w->height() / 2);
        Enter(w);
        QTest::mouseClick(w, button, {}, centre);
    }
    // Clicks "remove" and answers the box by a click on confirm or cancel,
    // after `whileOpen` ran with the box open.
    void Remove(bool confirm, const std::function<void(MyMessageBox*)>& whileOpen = {}) {
        m_boxTip.clear();
        bool answered = false;
        QTimer::singleShot(0, this, [&] {
            QVERIFY(QTest::qWaitFor([] { return OpenBox() != nullptr; }, 10000));
            MyMessageBox* box = OpenBox();
            if (whileOpen)
                whileOpen(box);
            m_boxTip = box->TipLabel()->isHidden() ? QString() : box->TipLabel()->text();
            QCOMPARE(box->windowTitle(), QStringLiteral("信息提示"));
            QCOMPARE(box->MessageLabel()->text(), QStringLiteral("确认要删除选中的文件到回收站？"));
            Click(confirm ? box->ConfirmButton() : box->CancelButton());
            answered = true;
        });
        Click(Tool("remove"));
        QVERIFY(answered);
        QVERIFY(!OpenBox());
    }
    QString TipText() { return m_window->TipWindow()->Label()->text(); }
    void Turn(int steps) {
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(m_window.get(), Qt::Key_Right);
        Settle();
    }

private slots:
    void initTestCase() {
        Requester::SetOptions(Requester::Options::Photo());
        CThumbCache::SetPictureCheck(&CPictureReader::IsPicture);
        NodeBuild::Use(NodeBuild::Photo());
        QVERIFY2(m_service.Start(4), qPrintable(m_service->Error()));
        m_host = StartLockedStandin(QProcessEnvironment::systemEnvironment(), 300000);
        QVERIFY(m_host);
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_host->Write(QStringLiteral("connect pixframe"));
        QVERIFY(!m_host->WaitLine(QStringLiteral("CONNECTED")).isEmpty());
    }
    void cleanupTestCase() {
        m_window.reset();
        m_host.reset();
    }

    void toolbarOnTheView();
    void download();
    void removeBox_data();
    void removeBox();
    void removalShowsNeighbour_data();
    void removalShowsNeighbour();
    void removingTheLastPictureEnds();
    void appealLink();
    void heldRequests_data();
    void heldRequests();
    void heldRemovalWhilePagesTurn();
    void idsListedTwice();
    void removalChangesTheRendition();
    void newListWhileTheBoxIsOpen();
    void pictureOutsideTheList_data();
    void pictureOutsideTheList();
};

void TestPhotoRequests::toolbarOnTheView() {
    NewList(QStringLiteral("d0"), {0, 1});
    CImageView* view = m_window->ImageView();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->Waiting() && view->ImageSize() == QSize(8, 6), 20000);
    // A picture smaller than the view starts at its natural size; the fit
    // button is offered.
    QVERIFY(!view->FitToWindow());
    QVERIFY(Tool("adjustwnd")->isVisible());
    QVERIFY(Tool("originsize")->isHidden());

    const struct {
        const char* action;   // a button, or a key with modifiers
        int percent;
    } zoom[] = {{"larger", 110}, {"larger", 120}, {"smaller", 110}, {"smaller", 100},
                {"Up", 110},     {"Down", 100},   {"Ctrl+=", 110},  {"Ctrl+-", 100},
                {"=", 100},      {"Ctrl+Shift+=", 100}, {"Shift+Up", 110}, {"Ctrl+-", 100}};
    for (const auto& step : zoom) {
        const QString action = QLatin1String(step.action);
        if (Tool(step.action)) {
            Click(Tool(step.action));
        } else {
            const QKeySequence keys(action);
            const int combined = keys[0];
            QTest::keyClick(m_window.get(), static_cast<Qt::Key>(combined & ~Qt::KeyboardModifierMask),
                            Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
        }
        QVERIFY2(view->Percent() == step.percent, qPrintable(action + QStringLiteral(" gave %1").arg(view->Percent())));
    }

    Click(Tool("right"));
    QCOMPARE(view->ImageSize(), QSize(6, 8));
    QCOMPARE(view->Angle(), 90.0f);
    Click(Tool("left"));
    Click(Tool("left"));
    QCOMPARE(view->ImageSize(), QSize(6, 8));
    QCOMPARE(view->Angle(), -90.0f);

    Click(Tool("adjustwnd"));
    QVERIFY(view->FitToWindow());
    QVERIFY(Tool("originsize")->isVisible());
    Click(Tool("originsize"));
    QVERIFY(!view->FitToWindow());
    QVERIFY(Tool("adjustwnd")->isVisible());

    // "原图": the original rendition is fetched and shown; the button stays
    // disabled while it is.
    QVERIFY(m_service->ClearRequests());
    Click(Tool("origin"));
    QVERIFY(!Tool("origin")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->Waiting() && view->ImageSize() == QSize(32, 24), 20000);
    QCOMPARE(m_window->ShowMode(), 1);
    QVERIFY(!Tool("origin")->isEnabled());
    QCOMPARE(m_service->Requests(m_service.ThumbPath(0, 1)).size(), 1);
    // The next picture shows as a preview again, "原图" usable once it is
    // on the view (the toolbar is in its loading state while it decodes).
    Turn(1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->Waiting() && !m_window->Decoding() && view->ImageSize() == QSize(8, 6),
                             20000);
    QCOMPARE(m_window->ShowMode(), 0);
    QVERIFY(Tool("origin")->isEnabled());
}

void TestPhotoRequests::download() {
    NewList(QStringLiteral("d1"), {0, 1, 2});
    Turn(1);
    QCOMPARE(m_window->CurrentIndex(), 1);
    Click(Tool("download"));
    // The tip shows at once, blue.
    QVERIFY(m_window->TipWindow()->isVisible());
    QCOMPARE(TipText(), kDownloaded);
    const QString line = m_host->WaitLine(QStringLiteral("MAININFOR"), 15000, AllRequests() + 1);
    const auto fields = LineProcess::Fields(line);
    QCOMPARE(fields.value("operate"), QStringLiteral("1"));
    QCOMPARE(fields.value("parent"), QStringLiteral("d1"));
    QCOMPARE(fields.value("ids"), QStringLiteral("p1"));
    QCOMPARE(fields.value("count"), QStringLiteral("1"));
    QCOMPARE(fields.value("appId"), QLatin1String(AppId::kPixframe));
    QTRY_COMPARE(m_window->TipWindow()->pos(),
                 QPoint(m_window->width() - m_window->TipWindow()->width(), m_window->height() - m_window->TipWindow()->height()));
    QCOMPARE(Painted(m_window->TipWindow()).pixelColor(4, 17), QColor(0x27, 0x77, 0xfb));
    // The whole window (title, window buttons, picture, toolbar, tip), kept
    // for review.
    const QString review = BuildPath(QStringLiteral("review"));
    QVERIFY(QDir().mkpath(review));
    QVERIFY(m_window->grab().save(review + QStringLiteral("/photo-window.png")));

    // A right click or a release off the button sends nothing.
    const int downloads = Requests(1).size();
    Click(Tool("download"), Qt::RightButton);
    QTest::mousePress(Tool("download"), Qt::LeftButton, {}, QPoint(12, 12));
    QTest::mouseRelease(Tool("download"), Qt::LeftButton, {}, QPoint(60, 12));
    // A key on the window is no request either.
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QTest::qWait(500);
    QCOMPARE(Requests(1).size(), downloads);
    QCOMPARE(Ids(m_window->Pictures()), (QStringList{"p0", "p1", "p2"}));
}

void TestPhotoRequests::removeBox_data() {
    QTest::addColumn<int>("extendedRecycle");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("days");
    QTest::newRow("15 days, cancelled") << 0 << false << "15";
    QTest::newRow("30 days, cancelled") << 1 << false << "30";
    QTest::newRow("15 days, confirmed") << 0 << true << "15";
    QTest::newRow("30 days, confirmed") << 1 << true << "30";
}

void TestPhotoRequests::removeBox() {
    QFETCH(int, extendedRecycle);
    QFETCH(bool, confirm);
    QFETCH(QString, days);
    NewList(QStringLiteral("d2"), {0, 1, 2}, extendedRecycle);
    const int removals = Requests(2).size();
    Remove(confirm);
    QCOMPARE(m_boxTip, QStringLiteral("删除的文件可在%1天内从回收站还原，回收站不占云空间哦。").arg(days));
    if (!confirm) {
        QTest::qWait(500);
        QCOMPARE(Requests(2).size(), removals);
        QCOMPARE(Ids(m_window->Pictures()), (QStringList{"p0", "p1", "p2"}));
        QCOMPARE(FolderIds(), Ids(m_window->Pictures()));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(Requests(2).size(), removals + 1, 15000);
    const auto fields = LineProcess::Fields(Requests(2).last());
    QCOMPARE(fields.value("parent"), QStringLiteral("d2"));
    QCOMPARE(fields.value("ids"), QStringLiteral("p0"));
    QCOMPARE(fields.value("count"), QStringLiteral("1"));
    QCOMPARE(fields.value("appId"), QLatin1String(AppId::kPixframe));
    QCOMPARE(Ids(m_window->Pictures()), (QStringList{"p1", "p2"}));
    QCOMPARE(FolderIds(), Ids(m_window->Pictures()));
    QCOMPARE(TipText(), kRemoved);
    QCOMPARE(Painted(m_window->TipWindow()).pixelColor(4, 17), QColor(0x00, 0x96, 0x70));
}

void TestPhotoRequests::removalShowsNeighbour_data() {
    QTest::addColumn<int>("shown");        // index of the picture removed
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("index");        // the picture shown then
    QTest::newRow("last of three") << 2 << QStringList{"p0", "p1"} << 1;
    QTest::newRow("first of three") << 0 << QStringList{"p1", "p2"} << 0;
    QTest::newRow("middle") << 1 << QStringList{"p0", "p2"} << 1;
}

// The removal goes by the shown picture's id; the list and the folder stay
// one list.
void TestPhotoRequests::removalShowsNeighbour() {
    QFETCH(int, shown);
    QFETCH(QStringList, left);
    QFETCH(int, index);
    NewList(QStringLiteral("d3"), {0, 1, 2});
    Turn(shown);
    QCOMPARE(m_window->CurrentIndex(), shown);
    const QString removedId = m_window->Pictures().at(shown).id;
    const int removals = Requests(2).size();
    Remove(true);
    QTRY_COMPARE_WITH_TIMEOUT(Requests(2).size(), removals + 1, 15000);
    QCOMPARE(LineProcess::Fields(Requests(2).last()).value("ids"), removedId);
    QCOMPARE(Ids(m_window->Pictures()), left);
    QCOMPARE(FolderIds(), left);
    QTRY_COMPARE(m_window->CurrentIndex(), index);
    QCOMPARE(m_window->Title(), left.at(index) + QStringLiteral(".png"));
    QCOMPARE(m_window->FetchThread()->GetIndex(), index);
    QVERIFY(m_window->isVisible());
}

void TestPhotoRequests::removingTheLastPictureEnds() {
    NewList(QStringLiteral("d4"), {2});
    Remove(true);
    QTRY_COMPARE_WITH_TIMEOUT(LineProcess::Fields(Requests(2).last()).value("ids"), QStringLiteral("p2"), 15000);
    QCOMPARE(Ids(m_window->Pictures()), QStringList());
    QCOMPARE(FolderIds(), QStringList());
    QCOMPARE(m_window->CurrentIndex(), -1);
    QCOMPARE(TipText(), kRemoved);
    QVERIFY(m_window->isVisible());   // the tip can be read first
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isHidden(), 10 * MainWindow::kExitDelayMs);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestPhotoRequests::appealLink() {
    NewList(QStringLiteral("d5"), {0, 1});
    const QString record = QStringLiteral("<b>违规</b>@@@2003@@@F&x=1@@@S 1@@@A/1#@@@L\"1");
    m_window->NotifyMessage(record, 2);
    CTipWindow* tip = m_window->TipWindow();
    QTRY_COMPARE(tip->pos(), QPoint(m_window->width() - tip->width(), m_window->height() - tip->height()));
    QLabel* label = tip->Label();
    QCOMPARE(label->textFormat(), Qt::RichText);
    // The message is text, the link the last two glyphs of the centred line.
    const QFontMetrics metrics(label->font());
    const int whole = metrics.horizontalAdvance(QStringLiteral("<b>违规</b>申诉"));
    const int link = metrics.horizontalAdvance(QStringLiteral("申诉"));
    const QPoint pos((label->width() + whole) / 2 - link / 2, label->height() / 2);
    const int before = AllRequests();
    QTest::mouseMove(label, pos);
    QTest::mouseClick(label, Qt::LeftButton, {}, pos);
    const QString line = m_host->WaitLine(QStringLiteral("MAININFOR"), 15000, before + 1);
    const auto fields = LineProcess::Fields(line);
    QCOMPARE(fields.value("operate"), QStringLiteral("12"));
    QCOMPARE(fields.value("parent"), QStringLiteral("pixframe"));
    const QUrl page(fields.value("ids"));
    QVERIFY(page.isValid());
    const QUrl web(ServiceConfig::Current().webBase);
    QCOMPARE(page.scheme(), web.scheme());
    QCOMPARE(page.host(), web.host());
    QCOMPARE(page.port(), web.port());
    QCOMPARE(page.path(), QStringLiteral("/"));
    const QUrlQuery query(page);
    const QList<QPair<QString, QString>> items = query.queryItems(QUrl::FullyDecoded);
    const QList<QPair<QString, QString>> expected{{"ct", "public_share"}, {"ac", "appeal"},  {"showType", "preview"},
                                                  {"file_id", "F&x=1"},   {"sha1", "S 1"},   {"appeal_unique_ids", "A/1#"},
                                                  {"label", "L\"1"}};
    QCOMPARE(items, expected);
    QVERIFY(!page.hasFragment());
}

void TestPhotoRequests::heldRequests_data() {
    QTest::addColumn<bool>("hostReturns");
    QTest::newRow("host back within the hold time") << true;
    QTest::newRow("host gone past the hold time") << false;
}

// The host's lock is held but it is not connected: records wait.
void TestPhotoRequests::heldRequests() {
    QFETCH(bool, hostReturns);
    NewList(QStringLiteral("d6"), {0, 1, 2});
    const int downloads = Requests(1).size(), removals = Requests(2).size();
    m_host->Write(QStringLiteral("disconnect"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->HostConnected(), 10000);

    Click(Tool("download"));
    QCOMPARE(TipText(), kDownloaded);   // at once, though held
    if (!hostReturns)
        QTest::qWait(1500);   // the two records' hold times end apart
    Remove(true);
    // Nothing removed while the record waits.
    QCOMPARE(Ids(m_window->Pictures()), (QStringList{"p0", "p1", "p2"}));
    QCOMPARE(FolderIds(), Ids(m_window->Pictures()));

    if (hostReturns) {
        m_host->Write(QStringLiteral("connect pixframe"));
        QTRY_COMPARE_WITH_TIMEOUT(Requests(2).size(), removals + 1, 15000);
        QCOMPARE(Requests(1).size(), downloads + 1);
        QCOMPARE(LineProcess::Fields(Requests(1).last()).value("ids"), QStringLiteral("p0"));
        QCOMPARE(LineProcess::Fields(Requests(2).last()).value("ids"), QStringLiteral("p0"));
        QTRY_COMPARE(Ids(m_window->Pictures()), (QStringList{"p1", "p2"}));
        QCOMPARE(FolderIds(), Ids(m_window->Pictures()));
        QCOMPARE(TipText(), kRemoved);
        return;
    }
    // Both dropped once the hold time ran out: failure tips, the picture
    // stays, and nothing reaches the host when it comes back.
    QTRY_COMPARE_WITH_TIMEOUT(TipText(), kDownloadFailed, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(TipText(), kRemoveFailed, 15000);
    QCOMPARE(Ids(m_window->Pictures()), (QStringList{"p0", "p1", "p2"}));
    QCOMPARE(FolderIds(), Ids(m_window->Pictures()));
    QCOMPARE(m_window->CurrentIndex(), 0);
    QCOMPARE(Painted(m_window->TipWindow()).pixelColor(4, 17), QColor(0xb9, 0x18, 0x10));
    m_host->Write(QStringLiteral("connect pixframe"));
    QVERIFY(!m_host->WaitLine(QStringLiteral("CONNECTED"), 15000, 3).isEmpty());
    QTest::qWait(500);
    QCOMPARE(Requests(1).size(), downloads);
    QCOMPARE(Requests(2).size(), removals);
}

// The host is away while a removal is confirmed and the user turns pages;
// when it comes back, the removal is applied by id and the picture on the
// view stays the one every request names.
void TestPhotoRequests::heldRemovalWhilePagesTurn() {
    NewList(QStringLiteral("d7"), {0, 1, 2, 3});
    const int removals = Requests(2).size();
    m_host->Write(QStringLiteral("disconnect"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->HostConnected(), 10000);
    Remove(true);   // p0, held
    Turn(2);
    QCOMPARE(m_window->Title(), QStringLiteral("p2.png"));
    m_host->Write(QStringLiteral("connect pixframe"));
    QTRY_COMPARE_WITH_TIMEOUT(Requests(2).size(), removals + 1, 15000);
    QCOMPARE(LineProcess::Fields(Requests(2).last()).value("ids"), QStringLiteral("p0"));
    QTRY_COMPARE(Ids(m_window->Pictures()), (QStringList{"p1", "p2", "p3"}));
    QCOMPARE(FolderIds(), Ids(m_window->Pictures()));
    QCOMPARE(m_window->CurrentIndex(), 1);
    QCOMPARE(m_window->Title(), QStringLiteral("p2.png"));
    QCOMPARE(m_window->FetchThread()->GetIndex(), 1);
    const int downloads = Requests(1).size();
    Click(Tool("download"));
    QTRY_COMPARE_WITH_TIMEOUT(Requests(1).size(), downloads + 1, 15000);
    QCOMPARE(LineProcess::Fields(Requests(1).last()).value("ids"), QStringLiteral("p2"));
    // The next page is the one after p2.
    Turn(1);
    QCOMPARE(m_window->Title(), QStringLiteral("p3.png"));
}

// A list that names a picture twice shows it once, in the list and the
// folder alike, so that turning, downloading and removing name the picture
// on the view.
void TestPhotoRequests::idsListedTwice() {
    NewList(QStringLiteral("d8"), {0, 1, 0, 2, 1});
    QCOMPARE(Ids(m_window->Pictures()), (QStringList{"p0", "p1", "p2"}));
    QCOMPARE(FolderIds(), Ids(m_window->Pictures()));
    Turn(2);
    QCOMPARE(m_window->Title(), QStringLiteral("p2.png"));
    const int removals = Requests(2).size();
    Remove(true);
    QTRY_COMPARE_WITH_TIMEOUT(Requests(2).size(), removals + 1, 15000);
    QCOMPARE(LineProcess::Fields(Requests(2).last()).value("ids"), QStringLiteral("p2"));
    QCOMPARE(Ids(m_window->Pictures()), (QStringList{"p0", "p1"}));
    QCOMPARE(FolderIds(), Ids(m_window->Pictures()));
    QCOMPARE(m_window->Title(), QStringLiteral("p1.png"));
    const int downloads = Requests(1).size();
    Click(Tool("download"));
    QTRY_COMPARE_WITH_TIMEOUT(Requests(1).size(), downloads + 1, 15000);
    QCOMPARE(LineProcess::Fields(Requests(1).last()).value("ids"), QStringLiteral("p1"));
}

// The user turns to a small picture (shown as its original) and removes
// it; the large one after it, whose preview could not be fetched before,
// is fetched and shown as a preview: the rendition the window waits for is
// the one the thread fetches.
void TestPhotoRequests::removalChangesTheRendition() {
    QVERIFY(m_service->Script(QJsonObject{{"path", m_service.ThumbPath(3, 0)}, {"status", 500}}));
    NewListOf(QStringLiteral("d9"), QJsonArray{Entry(0), Entry(2, 100), Entry(3)});
    Turn(1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->Decoding() && m_window->ImageView()->ImageSize() == QSize(32, 24), 20000);
    QCOMPARE(m_window->ShowMode(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_service->Requests(m_service.ThumbPath(3, 0)).isEmpty(), 20000);
    QVERIFY(m_service->Reset());   // the preview can be had from now on
    Remove(true);
    QTRY_COMPARE_WITH_TIMEOUT(Ids(m_window->Pictures()), (QStringList{"p0", "p3"}), 15000);
    QCOMPARE(m_window->CurrentIndex(), 1);
    QCOMPARE(m_window->ShowMode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->Waiting() && !m_window->Decoding() &&
                                 m_window->ImageView()->ImageSize() == QSize(8, 6),
                             20000);
    QCOMPARE(m_window->Title(), QStringLiteral("p3.png"));
    QCOMPARE(m_window->FetchThread()->CurrentMode(), 0);
    QCOMPARE(m_service->Requests(m_service.ThumbPath(3, 1)).size(), 0);
}

// A new list arrives while the remove box is open: the box stays modal to
// the window, and the confirmation removes nothing (the picture it was
// asked for left with the old list).
void TestPhotoRequests::newListWhileTheBoxIsOpen() {
    NewList(QStringLiteral("d10"), {0, 1});
    const int removals = Requests(2).size();
    Remove(true, [this](MyMessageBox* box) {
        QVERIFY(box->windowHandle());
        QCOMPARE(box->windowHandle()->transientParent(), m_window->windowHandle());
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QJsonArray files{Entry(2), Entry(3)};
        const QJsonObject description{{"user", kUser},   {"cookie", kCookie},      {"parent", "d11"},
                                      {"isNew", 1},       {"current", files.first()}, {"files", files}};
        const int acks = Requests(4).size();
        m_host->Write(QStringLiteral("send ") + Inline(description));
        QTRY_COMPARE_WITH_TIMEOUT(Requests(4).size(), acks + 1, 15000);
        QCOMPARE(m_window->FolderKey(), QStringLiteral("d11"));
        QVERIFY(box->isVisible());
    });
    QTRY_COMPARE_WITH_TIMEOUT(TipText(), kRemoveGone, 5000);
    QTest::qWait(500);
    QCOMPARE(Requests(2).size(), removals);
    QCOMPARE(Ids(m_window->Pictures()), (QStringList{"p2", "p3"}));
    QCOMPARE(FolderIds(), Ids(m_window->Pictures()));
}

void TestPhotoRequests::pictureOutsideTheList_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QList<int>>("first");   // the new list's entries; the current picture is p3
    QTest::addColumn<QList<int>>("next");    // the further page that lists it
    QTest::addColumn<int>("index");          // its place then
    QTest::newRow("after the first page") << "d12" << QList<int>{0, 1} << QList<int>{2, 3} << 3;
    // The first picture of a list whose pages are still to come.
    QTest::newRow("before any page") << "d13" << QList<int>{} << QList<int>{1, 3} << 1;
}

// The host's current picture is not among the list's entries (a folder cut
// at its limit, or one whose further pages are still to come): it shows,
// but is no place of the list, so download, remove and "原图" have nothing
// to act on: they are disabled, a click on them sends nothing, opens no
// box and never leaves the window on its loading animation. Once a further
// page lists the picture, they act on it.
void TestPhotoRequests::pictureOutsideTheList() {
    QFETCH(QString, folder);
    QFETCH(QList<int>, first);
    QFETCH(QList<int>, next);
    QFETCH(int, index);
    const auto entries = [this](const QList<int>& pictures) {
        QJsonArray files;
        for (int i : pictures)
            files << Entry(i);
        return files;
    };
    const QJsonObject description{{"user", kUser},     {"cookie", kCookie},    {"parent", folder},
                                  {"isNew", 1},         {"current", Entry(3)}, {"files", entries(first)}};
    const int acks = Requests(4).size();
    m_host->Write(QStringLiteral("send ") + Inline(description));
    QTRY_COMPARE_WITH_TIMEOUT(Requests(4).size(), acks + 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->Decoding() && !m_window->ImageView()->NaturalOnly() &&
                                 m_window->ImageView()->ImageSize() == QSize(8, 6),
                             20000);
    QCOMPARE(m_window->Title(), QStringLiteral("p3.png"));
    QCOMPARE(m_window->CurrentIndex(), -1);
    const int before = AllRequests();
    for (const char* name : {"download", "remove", "origin"}) {
        QVERIFY2(!Tool(name)->isEnabled(), name);
        Click(Tool(name));
    }
    QTest::qWait(500);
    QVERIFY(!OpenBox());
    QCOMPARE(AllRequests(), before);
    QVERIFY(!m_window->Waiting());
    QVERIFY(!m_window->ImageView()->NaturalOnly());   // not the loading animation
    QCOMPARE(m_window->ImageView()->ImageSize(), QSize(8, 6));
    QCOMPARE(m_window->Title(), QStringLiteral("p3.png"));

    // The next page lists it: the buttons act on it.
    const QJsonObject page{{"user", kUser}, {"cookie", kCookie}, {"parent", folder}, {"isNew", 0},
                           {"files", entries(next)}};
    m_host->Write(QStringLiteral("send ") + Inline(page));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->CurrentIndex(), index, 15000);
    for (const char* name : {"download", "remove", "origin"})
        QVERIFY2(Tool(name)->isEnabled(), name);
    const int downloads = Requests(1).size();
    Click(Tool("download"));
    QTRY_COMPARE_WITH_TIMEOUT(Requests(1).size(), downloads + 1, 15000);
    QCOMPARE(LineProcess::Fields(Requests(1).last()).value("ids"), QStringLiteral("p3"));
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(kestu_images_photo);
    TestPhotoRequests test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_photorequests.moc"
