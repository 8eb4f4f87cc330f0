// The ThreadSanitizer build's check of itself: small programs of the shapes
// our threads take, linked as every program of the build is (with
// tests/tsan/qtsync.cpp). `tsan_selfcheck race NAME` runs a known race on
// g_raced that the sanitizer must report; `tsan_selfcheck quiet NAME` a
// hand-over that Qt really orders, which must stay quiet. The CTest table
// in this folder runs every case.
//
// The threads never order themselves by anything the sanitizer sees but
// what a case is about: they take turns by relaxed atomics (no ordering for
// the sanitizer) and short sleeps.
#include "workerthread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QProcess>
#include <QRunnable>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWaitCondition>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

// The variable every case writes on one thread and reads on another; the
// race cases look for its name in the report.
int g_raced = 0;

namespace {

std::atomic<int> g_step{0};

void Step(int step) {
    g_step.store(step, std::memory_order_relaxed);
}

void AwaitStep(int step) {
    while (g_step.load(std::memory_order_relaxed) < step)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Runs the current thread's events until `done` holds.
void RunUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// An object of ours: a signal, a slot called by name, its own events and
// an end that reads the variable.
class Box : public QObject {
    Q_OBJECT

public:
    std::function<void()> onEvent;
    std::function<void()> onDelete;

    ~Box() override {
        if (onDelete)
            onDelete();
    }

    bool event(QEvent* e) override {
        if (e->type() == QEvent::User && onEvent) {
            onEvent();
            return true;
        }
        return QObject::event(e);
    }

signals:
    void ping();

public slots:
    void Touch() { touched = true; }

    void Read() {
        readValue = g_raced;
        read = true;
    }

public:
    std::atomic<bool> read{false};
    std::atomic<bool> touched{false};
    int readValue = 0;
};

// A thread with an event loop, for objects that live elsewhere.
struct Elsewhere {
    QThread thread;
    Box box;
    Elsewhere() {
        box.moveToThread(&thread);
        thread.start();
    }
    ~Elsewhere() {
        thread.quit();
        thread.wait();
    }
};

// A queued call the main thread posts to itself, which reads the variable.
class OwnRead {
public:
    OwnRead() {
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_seen = g_raced;
                m_delivered = true;
            },
            Qt::QueuedConnection);
    }

    void Deliver() {
        RunUntil([this] { return m_delivered; });
        std::printf("read %d\n", m_seen);
    }

private:
    QObject m_context;
    bool m_delivered = false;
    int m_seen = 0;
};

// Race: a std::thread writes, then hands something to `elsewhere`'s thread
// (or to nobody); the main thread then delivers a queued call it posted to
// itself and reads. Nothing orders the write with the read.
void WriteThenUnrelated(void (*hand)(Box*)) {
    Elsewhere elsewhere;
    std::thread writer([&] {
        g_raced = 1;
        hand(&elsewhere.box);
        Step(1);
    });
    AwaitStep(1);
    OwnRead read;
    read.Deliver();
    writer.join();
}

// What a writer hands over after its write, to `target`'s thread.
void QueuedSignalTo(Box* target) {
    Box box;
    QObject::connect(&box, &Box::ping, target, [] {}, Qt::QueuedConnection);
    emit box.ping();
}

void QueuedCallTo(Box* target) {
    QMetaObject::invokeMethod(target, [] {}, Qt::QueuedConnection);
}

void NamedCallTo(Box* target) {
    QMetaObject::invokeMethod(target, "Touch", Qt::QueuedConnection);
}

void EventTo(Box* target) {
    QCoreApplication::postEvent(target, new QEvent(QEvent::User));
}

void DeleteOnThreadOf(Box* target) {
    auto* doomed = new Box;
    doomed->moveToThread(target->thread());
    doomed->deleteLater();
}

void TimerTo(Box* target) {
    QTimer::singleShot(0, target, [] {});
}

void EmitUnheard(Box*) {
    Box box;
    emit box.ping();   // no receivers
}

void EmitDirect(Box*) {
    Box box;
    int calls = 0;
    QObject::connect(&box, &Box::ping, [&calls] { ++calls; });
    emit box.ping();   // a direct call on this thread
}

// Race: the write is handed to the main thread by a queued call, but the
// main thread reads in a call of its own delivered before that one. Run
// with Qt's own event loop: Qt's glib loop reads the wake-up the writer's
// post made (an eventfd, which the sanitizer sees as a hand-over) before it
// delivers the main thread's call, and so orders the write itself.
void WriteThenLater(void (*hand)(Box*)) {
    Box target;
    OwnRead read;
    std::thread writer([&] {
        AwaitStep(1);
        g_raced = 1;
        hand(&target);
        Step(2);
    });
    Step(1);
    AwaitStep(2);
    read.Deliver();
    writer.join();
    QCoreApplication::processEvents();
}

// The network case's server, a process of its own: a socket this process
// wrote to would order its history with whoever reads another socket (the
// sanitizer's view of sockets), and hide the race.
int Serve() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 2;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            if (socket->readAll().contains("\r\n\r\n")) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                socket->disconnectFromHost();
            }
        });
        QObject::connect(socket, &QTcpSocket::disconnected, [] { QCoreApplication::quit(); });
    });
    std::printf("%d\n", server.serverPort());
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// Race, the play-URL thread's shape: the main thread writes and emits a
// signal of ours; a thread started before then makes one request in a local
// event loop (Qt's network code delivers queued calls there) and reads.
void RaceNetwork() {
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("serve")});
    if (!server.waitForReadyRead(60000)) {
        std::fprintf(stderr, "the server did not start\n");
        std::exit(2);
    }
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(server.readLine().trimmed().toInt()));
    std::atomic<int> seen{-1};
    QThread* fetcher = new WorkerThread([&seen, url] {
        AwaitStep(1);
        QNetworkAccessManager manager;
        QEventLoop loop;
        QNetworkReply* reply = manager.get(QNetworkRequest(url));
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        std::printf("reply %s\n", reply->readAll().constData());
        delete reply;
        seen.store(g_raced, std::memory_order_relaxed);
    });
    fetcher->start();
    Box box;
    g_raced = 1;
    emit box.ping();
    Step(1);
    while (seen.load(std::memory_order_relaxed) < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    fetcher->wait();
    delete fetcher;
    server.waitForFinished(60000);
    std::printf("read %d\n", seen.load());
}

// Quiet: a std::thread writes, then hands the main thread something whose
// handler reads.
void WriteThenHandOver(const std::function<void(Box* target)>& hand, const std::function<bool(Box*)>& done) {
    auto* target = new Box;
    std::thread writer([&] {
        g_raced = 1;
        hand(target);
    });
    RunUntil([&] { return done(target); });
    writer.join();
    QCoreApplication::processEvents();
}

bool ReadDone(Box* target) {
    if (!target->read)
        return false;
    delete target;
    return true;
}

void QuietSignal() {
    WriteThenHandOver(
        [](Box* target) {
            Box box;
            QObject::connect(&box, &Box::ping, target, &Box::Read, Qt::QueuedConnection);
            emit box.ping();
        },
        ReadDone);
}

void QuietSignalAuto() {
    WriteThenHandOver(
        [](Box* target) {
            Box box;
            QObject::connect(&box, &Box::ping, target, [target] { target->Read(); });
            emit box.ping();
        },
        ReadDone);
}

void QuietInvoke() {
    WriteThenHandOver(
        [](Box* target) { QMetaObject::invokeMethod(target, [target] { target->Read(); }, Qt::QueuedConnection); },
        ReadDone);
}

void QuietNamed() {
    WriteThenHandOver([](Box* target) { QMetaObject::invokeMethod(target, "Read", Qt::QueuedConnection); },
                      ReadDone);
}

void QuietPost() {
    WriteThenHandOver(
        [](Box* target) {
            target->onEvent = [target] { target->Read(); };
            QCoreApplication::postEvent(target, new QEvent(QEvent::User));
        },
        ReadDone);
}

void QuietTimer() {
    WriteThenHandOver([](Box* target) { QTimer::singleShot(0, target, [target] { target->Read(); }); }, ReadDone);
}

void QuietDelete() {
    // The writer also sets the end's reader: the end itself reads both.
    static std::atomic<bool> deleted{false};
    WriteThenHandOver(
        [](Box* target) {
            target->onDelete = [] { deleted.store(g_raced == 1, std::memory_order_relaxed); };
            target->deleteLater();
        },
        [](Box*) { return deleted.load(std::memory_order_relaxed); });
}

// A thread that writes in run; the main thread learns of its end.
void QuietThreadWait() {
    QThread* thread = new WorkerThread([] { g_raced = 1; });
    thread->start();
    thread->wait();
    std::printf("read %d\n", g_raced);
    delete thread;
}

void QuietThreadFinished() {
    QThread* thread = new WorkerThread([] { g_raced = 1; });
    Box target;
    QObject::connect(thread, &QThread::finished, &target, &Box::Read, Qt::QueuedConnection);
    thread->start();
    RunUntil([&] { return target.read.load(); });
    thread->wait();
    delete thread;
}

void QuietThreadStart() {
    g_raced = 1;
    std::atomic<int> seen{0};
    QThread* thread = new WorkerThread([&seen] { seen.store(g_raced, std::memory_order_relaxed); });
    thread->start();
    thread->wait();
    delete thread;
}

void QuietMutex() {
    QMutex mutex;
    std::thread writer([&] {
        for (int i = 0; i < 100; ++i) {
            QMutexLocker lock(&mutex);
            ++g_raced;
        }
    });
    for (int i = 0; i < 100; ++i) {
        QMutexLocker lock(&mutex);
        ++g_raced;
    }
    writer.join();
}

void QuietWaitCondition() {
    QMutex mutex;
    QWaitCondition changed;
    bool ready = false;
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QMutexLocker lock(&mutex);
        g_raced = 1;
        ready = true;
        changed.wakeAll();
    });
    {
        QMutexLocker lock(&mutex);
        while (!ready)
            changed.wait(&mutex);
    }
    std::printf("read %d\n", g_raced);
    writer.join();
}

void QuietPool() {
    QThreadPool pool;
    g_raced = 1;
    pool.start(QRunnable::create([] { g_raced = 2; }));
    pool.waitForDone();
    std::printf("read %d\n", g_raced);
}

struct Case {
    const char* kind;
    const char* name;
    void (*run)();
    bool ownLoop = false;   // Qt's own event loop instead of glib's
};

const Case kCases[] = {
    {"race", "emit", [] { WriteThenUnrelated(EmitUnheard); }},
    {"race", "emit_direct", [] { WriteThenUnrelated(EmitDirect); }},
    {"race", "signal_elsewhere", [] { WriteThenUnrelated(QueuedSignalTo); }},
    {"race", "invoke_elsewhere", [] { WriteThenUnrelated(QueuedCallTo); }},
    {"race", "named_elsewhere", [] { WriteThenUnrelated(NamedCallTo); }},
    {"race", "post_elsewhere", [] { WriteThenUnrelated(EventTo); }},
    {"race", "delete_elsewhere", [] { WriteThenUnrelated(DeleteOnThreadOf); }},
    {"race", "timer_elsewhere", [] { WriteThenUnrelated(TimerTo); }},
    {"race", "signal_later", [] { WriteThenLater(QueuedSignalTo); }, true},
    {"race", "invoke_later", [] { WriteThenLater(QueuedCallTo); }, true},
    {"race", "post_later", [] { WriteThenLater(EventTo); }, true},
    {"race", "network", RaceNetwork},
    {"quiet", "signal", QuietSignal},
    {"quiet", "signal_auto", QuietSignalAuto},
    {"quiet", "invoke", QuietInvoke},
    {"quiet", "named", QuietNamed},
    {"quiet", "post", QuietPost},
    {"quiet", "timer", QuietTimer},
    {"quiet", "delete", QuietDelete},
    {"quiet", "thread_wait", QuietThreadWait},
    {"quiet", "thread_finished", QuietThreadFinished},
    {"quiet", "thread_start", QuietThreadStart},
    {"quiet", "mutex", QuietMutex},
    {"quiet", "wait_condition", QuietWaitCondition},
    {"quiet", "pool", QuietPool},
};

}   // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "serve") == 0) {
        QCoreApplication app(argc, argv);
        return Serve();
    }
    for (const Case& c : kCases) {
        if (argc == 3 && std::strcmp(argv[1], c.kind) == 0 && std::strcmp(argv[2], c.name) == 0) {
            if (c.ownLoop)
                qputenv("QT_NO_GLIB", "1");
            QCoreApplication app(argc, argv);
            c.run();
            return 0;
        }
    }
    std::fprintf(stderr, "usage: %s race|quiet NAME; the cases:\n", argv[0]);
    for (const Case& c : kCases)
        std::fprintf(stderr, "  %s %s\n", c.kind, c.name);
    return 2;
}

#include "tsan_selfcheck.moc"
