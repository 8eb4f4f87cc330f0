// The AddressSanitizer build's check of its leak check, run under the
// suite's settings (the sanitizer options and suppressions test.sh and
// run-isolated.sh give every test), linked as every program of the build
// is (with tests/lsan/keeploaded.c).
//
//   lsan_selfcheck leak NAME    a block of ours is lost: the run must end
//                               with a leak report that names the function
//                               that made it, and a code that is not 0
//   lsan_selfcheck quiet NAME   nothing of ours is lost: the run must end
//                               with code 0 and no report
//
// Each case runs in a child (`lsan_selfcheck run NAME`), since the leak
// check runs when a process ends. Blocks are made on threads that have
// ended before the check, so that no copy of their address is left on a
// stack the check still scans.
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <thread>

namespace {

void* volatile g_sink;

// Made in our own code and dropped.
__attribute__((noinline)) void LoseBlockOfOurs() {
    g_sink = std::malloc(80);
    std::memset(g_sink, 1, 80);
    g_sink = nullptr;
}

// Made in a slot that Qt's event loop calls, on a thread of its own.
__attribute__((noinline)) void LoseBlockInSlot() {
    g_sink = new int[24]();
    g_sink = nullptr;
}

class SlotThread : public QThread {
protected:
    void run() override {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&loop] {
            LoseBlockInSlot();
            loop.quit();
        });
        loop.exec();
    }
};

void* Load(const char* path) {
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        std::exit(3);
    }
    return lib;
}

template <typename Fn> Fn Entry(void* lib, const char* name) {
    void* entry = dlsym(lib, name);
    if (!entry) {
        std::fprintf(stderr, "no %s\n", name);
        std::exit(3);
    }
    return reinterpret_cast<Fn>(entry);
}

// A library of ours, loaded, made to lose a block and unloaded.
void LoseInLoadedLibrary() {
    void* lib = Load(KESTU_SELFCHECK_OURLIB);
    auto lose = Entry<void* (*)()>(lib, "kestu_selfcheck_lose_in_library");
    std::thread([lose] { g_sink = lose(); g_sink = nullptr; }).join();
    dlclose(lib);
}

// A system library's block kept in its own globals while it is loaded,
// the library unloaded before the process ends (as GLX does with its
// driver): not ours, not lost.
void SystemLibraryOnce() {
    void* lib = Load(KESTU_SELFCHECK_ONCELIB);
    auto table = Entry<void* (*)()>(lib, "kestu_selfcheck_once_table");
    std::thread([table] { g_sink = table(); g_sink = nullptr; }).join();
    dlclose(lib);
}

int Run(const char* name, int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!std::strcmp(name, "lost_block")) {
        std::thread(LoseBlockOfOurs).join();
    } else if (!std::strcmp(name, "lost_in_slot")) {
        SlotThread thread;
        thread.start();
        thread.wait();
    } else if (!std::strcmp(name, "lost_in_loaded_library")) {
        LoseInLoadedLibrary();
    } else if (!std::strcmp(name, "system_library_once")) {
        SystemLibraryOnce();
    } else {
        std::fprintf(stderr, "no case %s\n", name);
        return 3;
    }
    return 0;
}

// The function a leak case's report must name.
const char* Maker(const char* name) {
    if (!std::strcmp(name, "lost_block"))
        return "LoseBlockOfOurs";
    if (!std::strcmp(name, "lost_in_slot"))
        return "LoseBlockInSlot";
    if (!std::strcmp(name, "lost_in_loaded_library"))
        return "kestu_selfcheck_lose_in_library";
    return nullptr;
}

int Check(const char* self, const char* kind, const char* name) {
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QString::fromLocal8Bit(self), {QStringLiteral("run"), QString::fromLocal8Bit(name)});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit) {
        std::fprintf(stderr, "the case %s did not end by itself\n", name);
        return 1;
    }
    const QByteArray err = child.readAllStandardError();
    std::fwrite(err.constData(), 1, static_cast<size_t>(err.size()), stderr);
    const int code = child.exitCode();
    const bool reported = err.contains("ERROR: LeakSanitizer: detected memory leaks");
    if (!std::strcmp(kind, "quiet")) {
        if (reported || err.contains("LeakSanitizer") || code != 0) {
            std::fprintf(stderr, "FAIL: %s lost nothing of ours, yet ended with code %d%s\n", name, code,
                         reported ? " and a leak report" : "");
            return 1;
        }
        std::fprintf(stderr, "PASS: %s ended with code 0 and no report\n", name);
        return 0;
    }
    const char* maker = Maker(name);
    if (!maker) {
        std::fprintf(stderr, "no leak case %s\n", name);
        return 1;
    }
    if (!reported || code == 0 || !err.contains(maker)) {
        std::fprintf(stderr, "FAIL: %s lost a block made by %s: code %d, %s\n", name, maker, code,
                     !reported ? "no leak report" : "a report that does not name it");
        return 1;
    }
    std::fprintf(stderr, "PASS: %s reported, naming %s, code %d\n", name, maker, code);
    return 0;
}

}   // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s leak|quiet|run NAME\n", argv[0]);
        return 2;
    }
    if (!std::strcmp(argv[1], "run"))
        return Run(argv[2], argc, argv);
    if (!std::strcmp(argv[1], "leak") || !std::strcmp(argv[1], "quiet"))
        return Check(argv[0], argv[1], argv[2]);
    std::fprintf(stderr, "usage: %s leak|quiet|run NAME\n", argv[0]);
    return 2;
}
