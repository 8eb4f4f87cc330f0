#include "mainwindow.h"

std::atomic<IMainWindow*> g_mainWnd{nullptr};

IMainWindow* getMainWindow() {
    // Reads the recorded window with acquire ordering; null before one is recorded.
    return g_mainWnd.load(std::memory_order_acquire);
}
