// The subtitle menu's rows of the service's subtitles: one list that draws
// only the rows in view and scrolls through the others, so that a list of
// thousands costs no more widgets than a short one and the menu stays on
// the screen. Rows look like the menu's other rows (24 px high, centred,
// white, light blue under the pointer). A click on a row emits
// chosen(row). GUI thread only.
#pragma once

#include <QListView>
#include <QStringList>

class CSubtitleMenuList : public QListView {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 24;
    static constexpr int kScrollBarWidth = 8;

    // `texts` one per row; the list is `width` wide and shows `rows` rows
    // (a scroll bar when there are more).
    CSubtitleMenuList(QWidget* parent, const QStringList& texts, int width, int rows);

    int Count() const;
    QString Text(int row) const;

signals:
    void chosen(int row);
};
