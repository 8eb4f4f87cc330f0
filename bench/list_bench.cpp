// Virtualised list benchmark: fills a play list and a history list with
// 1000 entries offscreen and scrolls through all of them one step at a
// time, reporting the fill time and the time per scroll step (median, 99th
// percentile, worst) and checking that only the visible rows exist.
//   list_bench [ROUNDS]
#include "datacenter.h"
#include "filenode.h"
#include "historylistview.h"
#include "historylistwidget.h"
#include "playlistview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
const int kEntries = 1000;

QList<CNode*> MakeNodes() {
    QList<CNode*> nodes;
    for (int i = 0; i < kEntries; ++i) {
        auto* file = new CFileNode;
        file->SetId(QString::number(100000 + i));
        file->SetPickCode(QStringLiteral("pk%1").arg(i));
        file->SetName(QStringLiteral("第%1集 一个相当长的视频文件名称用来测试省略.mkv").arg(i));
        file->SetVideoType(1 + i % 5);
        file->SetDuration(1500 + i);
        file->SetPlayLong(i);
        file->SetWatchEnd(i % 7 == 0);
        nodes.append(file);
    }
    return nodes;
}

double Ms(qint64 ns) {
    return ns / 1e6;
}

struct Stats {
    double median = 0, p99 = 0, worst = 0, mean = 0;
};

Stats Summarise(std::vector<qint64> ns) {
    Stats s;
    if (ns.empty())
        return s;
    std::sort(ns.begin(), ns.end());
    qint64 total = 0;
    for (qint64 v : ns)
        total += v;
    s.median = Ms(ns[ns.size() / 2]);
    s.p99 = Ms(ns[std::min(ns.size() - 1, ns.size() * 99 / 100)]);
    s.worst = Ms(ns.back());
    s.mean = Ms(total) / ns.size();
    return s;
}

// Fills `view` (`fill` hands it the nodes `prepare` made, untimed) and
// scrolls it from top to bottom and back; false when more rows exist than fit.
bool Run(const char* name, CListView* view, const std::function<void()>& prepare, const std::function<void()>& fill,
         int rounds) {
    std::vector<qint64> fills, steps;
    bool rowsOk = true;
    int rows = 0;
    for (int r = 0; r < rounds; ++r) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        fill();
        fills.push_back(timer.nsecsElapsed());
        QCoreApplication::processEvents();

        QScrollBar* bar = view->ScrollBar();
        rows = view->VisibleItems().size();
        const int last = bar->maximum();
        for (int v = 1; v <= last; ++v) {
            timer.restart();
            bar->setValue(v);
            steps.push_back(timer.nsecsElapsed());
        }
        for (int v = last - 1; v >= 0; --v) {
            timer.restart();
            bar->setValue(v);
            steps.push_back(timer.nsecsElapsed());
        }
        rowsOk = rowsOk && view->VisibleItems().size() == rows && view->ListWidget()->count() == rows;
    }
    const Stats f = Summarise(fills);
    const Stats s = Summarise(steps);
    std::printf("%-10s %d entries, %d rows built, %zu scroll steps\n", name, kEntries, rows, steps.size());
    std::printf("  fill:   median %.3f ms, worst %.3f ms (%zu fills)\n", f.median, f.worst, fills.size());
    std::printf("  scroll: median %.3f ms, mean %.3f ms, p99 %.3f ms, worst %.3f ms per step (target < 2 ms): %s\n",
                s.median, s.mean, s.p99, s.worst, s.p99 < 2.0 ? "met" : "MISSED");
    if (!rowsOk)
        std::printf("  ERROR: rows beyond the visible ones were built\n");
    return rowsOk;
}
}   // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(kestu_images);
    DataCenter::getInstance()->LoadPixmap();
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 5;

    // The side panel's play list: rows of 30 px in a 640-px list.
    QList<CNode*> nodes = MakeNodes();
    CPlayListView play(nullptr, 30, 30);
    play.resize(252, 642);
    play.show();
    play.Resize();
    bool ok = Run("play list", &play, [] {}, [&] { play.SetData(nodes, true); }, rounds);

    // The history pop-up: rows of 64 px with picture, texts and button.
    auto* history = new CHistoryListWidget(nullptr);
    history->show();
    QList<CNode*> fresh;
    ok = Run("history", history->ListView(), [&] { fresh = MakeNodes(); }, [&] { history->setData(fresh); }, rounds) &&
         ok;
    delete history;

    play.SetData({}, true);
    qDeleteAll(nodes);
    return ok ? 0 : 1;
}
