/*
 * Creates one QCoreApplication per process unless one exists; argc and argv must outlive it.
 */
#include "fuzzcheck.h"

#include <QCoreApplication>

void FuzzApp() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}
