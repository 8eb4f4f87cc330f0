// The album list of the navigation bar: the song list with a tick box in
// each row. A tick box toggles its row's selection; a click on a name makes
// that song the current one without selecting its row. Nothing in this
// program hands it data, so it stays empty. GUI thread only.
#pragma once

#include "playlistview.h"

class CAlbumListView : public CPlayListView {
    Q_OBJECT

public:
    CAlbumListView(QWidget* parent, int width, int height);

    void NewItem() override;

signals:
    void notifyMessage(QString msg, int type);

public slots:
    void OnCheckClick();
    // `id` becomes the current song; its row is not selected.
    void OnAlbumNameClick(const QString& id);
    void OnNamePressed();

protected:
    void paintEvent(QPaintEvent* event) override;
};
