// The recently-watched pop-up: a "过滤已看完" switch that hides the videos
// watched to the end, over the history list. A press on an entry makes it
// the file to play and closes the pop-up; so does the pop-up's window
// losing activation, except to the pop-up's own confirmation box.
//
// Ownership: the panel owns the history nodes handed to setData (they come
// from the history loader's thread) and deletes them when a new list
// replaces them, when an entry is deleted and when the panel goes. The list
// view only points into them. GUI thread only.
#pragma once

#include <QList>
#include <QWidget>

class CHistoryListView;
class CheckButton;
class CNode;
class QLabel;

class CHistoryListWidget : public QWidget {
    Q_OBJECT

public:
    explicit CHistoryListWidget(QWidget* parent);
    ~CHistoryListWidget() override;

    // Takes ownership of `list` and shows it from the top, filtered; the
    // nodes of the previous list are deleted.
    void setData(QList<CNode*> list);
    // Shows an empty list (the entries are kept).
    void clearData();
    void Resize();

    CHistoryListView* ListView() const { return listView_; }
    CheckButton* FilterButton() const { return ckFilterWatchEnd_; }
    const QList<CNode*>& Data() const { return data_; }

public slots:
    void OnItemSelected(QString id);
    void OnFilterClick();
    void OnHistoryDeleted(QString pickcode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The entries the filter lets through, handed to the list.
    void ShowFiltered(bool reset);

    CHistoryListView* listView_ = nullptr;
    CheckButton* ckFilterWatchEnd_ = nullptr;
    QLabel* lb_ = nullptr;
    QList<CNode*> data_;
};
