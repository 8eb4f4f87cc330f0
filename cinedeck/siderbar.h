// The side panel of the player window for the folder's play list. Until
// the list itself arrives it keeps only its state: expanded or collapsed
// and the entry selected; its arrow emits clickAlbum() to the window's
// toggle. GUI thread only.
#pragma once

#include <QString>
#include <QWidget>

class CSiderBar : public QWidget {
    Q_OBJECT

public:
    explicit CSiderBar(QWidget* parent);

    void SetExpand(bool expand) { m_bExpand = expand; }
    bool IsExpand() const { return m_bExpand; }
    void Resize() {}
    void SelecItem(QString id) { m_selected = id; }
    QString SelectedItem() const { return m_selected; }
    void HandleUp() {}
    void HandleDown() {}
    void PlaySelectItem();

signals:
    void clickAlbum();

public slots:
    void onNewData(QString id);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_bExpand = false;
    QString m_selected;
};
