// What the document viewer's web-engine tests share: the process set-up the
// engine needs before the application object (as root without a sandbox, on
// the X server when there is one), a wait for a page, and reading the page.
#pragma once

#include <QApplication>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>
#include <memory>
#include <unistd.h>

namespace WebTestKit {

inline void PrepareProcess() {
    // Chromium refuses to run as root with its sandbox.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

inline bool HaveDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

// Runs `js` in the view's page and returns its result as text ("" after
// 60 s without one).
inline QString RunJs(QWebEngineView* view, const QString& js) {
    auto result = std::make_shared<QPair<bool, QString>>(false, QString());
    view->page()->runJavaScript(js, [result](const QVariant& v) { *result = {true, v.toString()}; });
    (void)QTest::qWaitFor([result] { return result->first; }, 60000);
    return result->second;
}

// The text of the element `id` of the page shown.
inline QString ElementText(QWebEngineView* view, const QString& id) {
    return RunJs(view, QStringLiteral("(function(){var e=document.getElementById('%1');"
                                      "return e?e.textContent:'<none>';})()")
                           .arg(id));
}

}   // namespace WebTestKit

// main() of a web-engine test. The leak checker gets one more rule for such
// a process: blocks the engine obtains with calloc() and keeps, reachable
// only from its own (suppressed) allocations, whose stacks the fast unwinder
// cannot follow through the engine's code. The program's own code allocates
// with new and malloc, so its leaks are still reported.
#define KESTU_WEB_TEST_MAIN(TestClass)                                  \
    extern "C" const char* __lsan_default_suppressions();               \
    extern "C" const char* __lsan_default_suppressions() {              \
        return "leak:__interceptor_calloc\n";                          \
    }                                                                   \
    int main(int argc, char** argv) {           \
        WebTestKit::PrepareProcess();           \
        QApplication app(argc, argv);           \
        TestClass test;                         \
        return QTest::qExec(&test, argc, argv); \
    }
