// The packet queue's gates (window ahead of the clock, late packets kept,
// byte limit, packets without timestamps, drain packets, the decoder's
// 3-s window), the frame queues' stale-serial refusal and byte bound, and
// waiting instead of polling.
#include "engineglobals.h"
#include "enginetestsupport.h"
#include "inputpacketqueue.h"
#include "media.h"
#include "outaudioframequeue.h"
#include "outvideoframequeue.h"

#include <algorithm>
#include <QtTest>
#include <atomic>
#include <thread>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
}

namespace {
// Marks a missing pts or dts, as in the rows "no pts: dts" and "no time at all", and in the drain
// packet.
constexpr qint64 kNone = AV_NOPTS_VALUE;

// Streams 0 (video) and 1 (audio), one tick per millisecond, origin 0.
void Session() {
    g_vs = 0;
    g_as = 1;
    g_v_base = g_a_base = 1.0;
}

// A size of 0 leaves the packet without a payload, which is how drainPacket builds its drain
// packet. The caller owns the result until Push accepts it.
AVPacket* Packet(int stream, qint64 pts, qint64 dts, int size = 100) {
    AVPacket* p = av_packet_alloc();
    if (size > 0)
        av_new_packet(p, size);
    p->stream_index = stream;
    p->pts = pts;
    p->dts = dts;
    return p;
}

// The buffers are allocated for the given size, so CFrameQueue::FrameBytes sees a real picture.
// The caller owns the frame until a queue accepts it.
AVFrame* Frame(int width, int height, qint64 pts) {
    AVFrame* f = av_frame_alloc();
    f->format = 0;   // yuv420p
    f->width = width;
    f->height = height;
    av_frame_get_buffer(f, 0);
    f->pts = pts;
    return f;
}
}   // namespace

class TestQueue : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EngineTest::Init(); }
    void init();
    void cleanup();

    void push_data();
    void push();
    void pop_data();
    void pop();
    void byteLimit();
    void drainPacket();
    void frameSerial();
    void frameByteBound();
    void waitsWake();
};

// A clock of -1 counts as unset, so the clock gates stay open unless a test sets a position
// itself.
void TestQueue::init() {
    Session();
    Media::GetInstance()->SetVideoCurPos(-1);
    Media::GetInstance()->SetAudioCurPos(-1);
}

// The queues are singletons that outlive each test, so their contents and byte limits are restored
// here. Otherwise the 1000-byte limit from byteLimit would carry into later tests.
void TestQueue::cleanup() {
    InputPacketQueue::GetInstance()->Reset();
    InputPacketQueue::GetInstance()->SetByteLimit(InputPacketQueue::kDefaultByteLimit);
    OutVideoFrameQueue::GetInstance()->Reset();
    OutVideoFrameQueue::GetInstance()->SetByteLimit(OutVideoFrameQueue::kDefaultByteLimit);
    OutAudioFrameQueue::GetInstance()->Reset();
    Media::GetInstance()->SetVideoCurPos(-1);
    Media::GetInstance()->SetAudioCurPos(-1);
}

void TestQueue::push_data() {
    QTest::addColumn<int>("stream");
    QTest::addColumn<qint64>("pts");
    QTest::addColumn<qint64>("dts");
    QTest::addColumn<qint64>("videoClock");
    QTest::addColumn<qint64>("audioClock");
    QTest::addColumn<int>("expected");
    QTest::addColumn<qint64>("time");   // the time handed back

    // With both clocks at 5000, the rows at 104999 and 105001 sit one tick either side of a limit
    // 100000 ticks ahead. The second is held back, returning 2. A packet with no pts is judged by
    // its dts. A third stream is refused with 3 and leaves the time at 0.
    QTest::newRow("clocks unset") << 1 << 900000LL << 900000LL << -1LL << -1LL << 1 << 900000LL;
    QTest::newRow("within the window") << 1 << 104999LL << 104999LL << 5000LL << 5000LL << 1 << 104999LL;
    QTest::newRow("too far ahead") << 1 << 105001LL << 105001LL << 5000LL << 5000LL << 2 << 105001LL;
    QTest::newRow("behind the clock: kept") << 1 << 4000LL << 4000LL << 5000LL << 5000LL << 1 << 4000LL;
    QTest::newRow("video clock not running") << 1 << 300000LL << 300000LL << -1LL << 5000LL << 1 << 300000LL;
    QTest::newRow("no pts: dts") << 0 << kNone << 7000LL << 5000LL << 5000LL << 1 << 7000LL;
    QTest::newRow("no time at all") << 0 << kNone << kNone << 5000LL << 5000LL << 1 << kNone;
    QTest::newRow("third stream refused") << 2 << 6000LL << 6000LL << -1LL << -1LL << 3 << 0LL;
}

// Each row meets a queue that already holds one packet.
void TestQueue::push() {
    QFETCH(int, stream);
    QFETCH(qint64, pts);
    QFETCH(qint64, dts);
    QFETCH(qint64, videoClock);
    QFETCH(qint64, audioClock);
    QFETCH(int, expected);
    QFETCH(qint64, time);
    InputPacketQueue* q = InputPacketQueue::GetInstance();
    qint64 t = 0;
    // The queue is made non-empty first, because an empty queue takes any packet; without this the
    // gates under test would never be reached.
    QCOMPARE(q->Push(Packet(1, kNone, kNone), t), 1);
    Media::GetInstance()->SetVideoCurPos(videoClock);
    Media::GetInstance()->SetAudioCurPos(audioClock);
    AVPacket* p = Packet(stream, pts, dts);
    t = 0;
    QCOMPARE(q->Push(p, t), expected);
    QCOMPARE(t, time);
    // Any result other than 1 leaves the packet with the caller, hence the free below.
    QCOMPARE(q->Size(), expected == 1 ? 2 : 1);
    if (expected != 1)
        av_packet_free(&p);
    // Pushing null is refused with 3.
    QCOMPARE(q->Push(nullptr, t), 3);
}

void TestQueue::pop_data() {
    QTest::addColumn<qint64>("pts");
    QTest::addColumn<int>("frames");   // audio frames waiting
    QTest::addColumn<int>("expected");
    // The audio clock is 5000, so 8000 is the edge of the 3-second window. A packet ahead of it,
    // or behind the clock, is held back (2) only while three audio frames wait. With two frames it
    // is handed out anyway.
    QTest::newRow("within 3 s") << 8000LL << 3 << 1;
    QTest::newRow("ahead, frames waiting") << 8001LL << 3 << 2;
    QTest::newRow("ahead, frames running out") << 8001LL << 2 << 1;
    QTest::newRow("behind, frames waiting") << 4000LL << 3 << 2;
    QTest::newRow("no time") << kNone << 3 << 1;
}

void TestQueue::pop() {
    QFETCH(qint64, pts);
    QFETCH(int, frames);
    QFETCH(int, expected);
    InputPacketQueue* q = InputPacketQueue::GetInstance();
    qint64 t = 0;
    // The clocks are still unset here, so Push lets the packet in; they are set only afterwards,
    // for Pop.
    QCOMPARE(q->Push(Packet(1, pts, pts), t), 1);   // clocks unset: queued
    for (int i = 0; i < frames; ++i)
        QCOMPARE(OutAudioFrameQueue::GetInstance()->Push(Frame(16, 16, i)), 1);
    Media::GetInstance()->SetAudioCurPos(5000);
    Media::GetInstance()->SetVideoCurPos(5000);
    AVPacket* p = nullptr;
    QCOMPARE(q->Pop(p), expected);
    QCOMPARE(p != nullptr, expected == 1);
    QCOMPARE(q->Size(), expected == 1 ? 0 : 1);
    av_packet_free(&p);
    // The pointer is set non-null so the check below proves Pop clears it when the queue is empty
    // after Reset.
    p = reinterpret_cast<AVPacket*>(1);
    q->Reset();
    QCOMPARE(q->Pop(p), 3);
    QVERIFY(!p);
}

// Beyond the byte limit packets wait with the caller; an empty queue takes
// any packet, however large.
void TestQueue::byteLimit() {
    InputPacketQueue* q = InputPacketQueue::GetInstance();
    q->SetByteLimit(1000);
    qint64 t = 0;
    // 5000 bytes exceeds the limit of 1000, yet the empty queue takes the packet. The next packet
    // of 10 bytes is then held back with 2.
    QCOMPARE(q->Push(Packet(0, 1, 1, 5000), t), 1);
    AVPacket* held = Packet(0, 2, 2, 10);
    QCOMPARE(q->Push(held, t), 2);
    AVPacket* p = nullptr;
    QCOMPARE(q->Pop(p), 1);
    av_packet_free(&p);
    // After the pop the queue is empty again, so the held packet now goes in.
    QCOMPARE(q->Push(held, t), 1);
    QCOMPARE(q->Push(Packet(0, 3, 3, 600), t), 1);
    AVPacket* over = Packet(0, 4, 4, 600);
    // 10 + 600 + 600 would exceed the limit of 1000, so this third packet is held back.
    QCOMPARE(q->Push(over, t), 2);
    av_packet_free(&over);
    QVERIFY(q->Bytes() <= 1000);
}

void TestQueue::drainPacket() {
    InputPacketQueue* q = InputPacketQueue::GetInstance();
    Media::GetInstance()->SetAudioCurPos(5000);
    Media::GetInstance()->SetVideoCurPos(5000);
    qint64 t = 0;
    // The packet is far ahead of the 5000 clocks but enters because the queue is empty.
    QCOMPARE(q->Push(Packet(1, 1000000, 1000000), t), 1);   // empty queue
    QCOMPARE(q->Push(Packet(0, kNone, kNone, 0), t), 1);
    for (int i = 0; i < 3; ++i)
        OutAudioFrameQueue::GetInstance()->Push(Frame(16, 16, i));
    AVPacket* p = nullptr;
    QCOMPARE(q->Pop(p), 2);   // the far packet at the front holds the drain back
    // Unsetting the audio clock lifts the pop gate, so the far packet and then the drain packet
    // come out in order.
    Media::GetInstance()->SetAudioCurPos(-1);
    QCOMPARE(q->Pop(p), 1);
    av_packet_free(&p);
    QCOMPARE(q->Pop(p), 1);
    QCOMPARE(p->size, 0);
    av_packet_free(&p);
}

// A frame decoded before a seek's flush never enters a queue after it.
void TestQueue::frameSerial() {
    OutVideoFrameQueue* q = OutVideoFrameQueue::GetInstance();
    Media* media = Media::GetInstance();
    const int before = media->GetSerial();
    // NextSerial advances the session serial, which makes `before` stale.
    const int after = media->NextSerial();
    AVFrame* stale = Frame(16, 16, 40);
    // A stale frame is refused with -1 and stays with the caller.
    QCOMPARE(q->Push(stale, before), -1);
    av_frame_free(&stale);
    QCOMPARE(q->Push(Frame(16, 16, 80), after), 1);
    // A null frame returns 0, yet the Pop below still finds exactly one frame.
    QCOMPARE(q->Push(nullptr, after), 0);
    AVFrame* f = nullptr;
    qint64 pts = 0;
    int serial = 0;
    QCOMPARE(q->Pop(f, pts, serial), 1);
    QCOMPARE(pts, 80);
    QCOMPARE(serial, after);
    av_frame_free(&f);
    QCOMPARE(q->Pop(f, pts), -1);
    QVERIFY(!f);
    // Pop on an empty queue also resets pts to 0.
    QCOMPARE(pts, 0);
}

// 4K pictures: the default bound holds a handful, never gigabytes; two
// pictures are always let in, so decoding never stalls on one large frame.
void TestQueue::frameByteBound() {
    OutVideoFrameQueue* q = OutVideoFrameQueue::GetInstance();
    AVFrame* f = Frame(3840, 2160, 0);
    // yuv420p at 3840x2160 needs at least 3840 * 2160 * 1.5 = 12,441,600 bytes.
    const qint64 bytes = CFrameQueue::FrameBytes(f);
    QVERIFY(bytes >= 3840 * 2160 * 3 / 2);
    int queued = 0;
    // A timeout of 0 makes WaitRoom answer at once. The cap of 1000 ends the loop if the queue
    // never says no.
    while (q->WaitRoom(bytes, 0) && queued < 1000) {
        QCOMPARE(q->Push(f), 1);
        ++queued;
        f = Frame(3840, 2160, queued);
    }
    // The frame allocated last was never pushed, so it is still the test's to free.
    av_frame_free(&f);
    QVERIFY(queued >= 2);
    // The bound is the larger of the limit and two frames, because two pictures are always let in.
    QVERIFY(q->Bytes() <= std::max(OutVideoFrameQueue::kDefaultByteLimit, 2 * bytes));
    QVERIFY2(queued <= 10, qPrintable(QString::number(queued)));
}

void TestQueue::waitsWake() {
    InputPacketQueue* q = InputPacketQueue::GetInstance();
    QElapsedTimer t;
    t.start();
    std::thread producer([q] {
        // The producer pushes only after 50 ms, so the wait below must actually block.
        QThread::msleep(50);
        qint64 time = 0;
        q->Push(Packet(0, 1, 1), time);
    });
    QVERIFY(q->WaitNotEmpty(10000));
    // Returning well inside the 10 s timeout shows a wake-up, not a timeout.
    QVERIFY(t.elapsed() < 5000);
    producer.join();
    std::atomic<bool> quit{false};
    q->Reset();
    t.restart();
    std::thread quitter([&quit, q] {
        QThread::msleep(50);
        quit = true;
        // The quit flag is set before WakeAll, so the woken waiter sees it and returns false on an
        // empty queue.
        q->WakeAll();
    });
    QVERIFY(!q->WaitNotEmpty(10000, &quit));
    QVERIFY(t.elapsed() < 5000);
    quitter.join();
}

QTEST_GUILESS_MAIN(TestQueue)
#include "tst_queue.moc"
