// Shared helpers of the list tests: file nodes owned by the test, and real
// mouse, key and wheel input on a list view's rows.
#pragma once

#include "filenode.h"
#include "listitem.h"
#include "listview.h"

#include <QApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

namespace ListFixture {

// n file nodes "n0".."n<n-1>" named "file<i>.mp4"; deleted with the holder.
struct Nodes {
    explicit Nodes(int n) {
        for (int i = 0; i < n; ++i) {
            auto* file = new CFileNode;
            file->SetId(QStringLiteral("n%1").arg(i));
            file->SetName(QStringLiteral("file%1.mp4").arg(i));
            list.append(file);
        }
    }
    ~Nodes() { qDeleteAll(list); }
    Nodes(const Nodes&) = delete;
    Nodes& operator=(const Nodes&) = delete;
    QList<CNode*> list;
};

// Lets the list widget lay its items out.
inline void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The ids the rows on screen show, top to bottom.
inline QStringList RowIds(const CListView& view) {
    QStringList ids;
    for (const CListItem* row : view.VisibleItems())
        ids << row->GetId();
    return ids;
}

// The ids of the rows the list widget shows selected, top to bottom.
inline QStringList MarkedIds(const CListView& view) {
    QStringList ids;
    for (const CListItem* row : view.VisibleItems()) {
        if (row->IsSelected())
            ids << row->GetId();
    }
    return ids;
}

// A mouse press and release on row `row` as the user makes it.
inline void ClickRow(CListView& view, int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Settle();
    QListWidgetItem* item = view.VisibleItems().at(row)->GetWidgetItem();
    const QPoint pos = view.ListWidget()->visualItemRect(item).center();
    QTest::mouseClick(view.ListWidget()->viewport(), Qt::LeftButton, mods, pos);
}

// A wheel event on the list widget's viewport; `touchpad` marks it as
// synthesised, as touchpads report.
inline bool Wheel(CListView& view, int delta, bool touchpad = false) {
    QWidget* target = view.ListWidget()->viewport();
    const QPoint center = target->rect().center();
    const QPointF pos(center);
    QWheelEvent event(pos, QPointF(target->mapToGlobal(center)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false,
                      touchpad ? Qt::MouseEventSynthesizedBySystem : Qt::MouseEventNotSynthesized);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

}   // namespace ListFixture
