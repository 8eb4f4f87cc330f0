/*
 * A light, single-selection play list whose rows each carry a tick box and a clickable name.
 * NewItem builds each row and connects its box, its name click and its name press to the slots
 * below. The tick box toggles its row's selection by id, and a name press selects that row. A name
 * click sets the data center's current id and redraws the list once the label's click handler has
 * returned.
 */
#include "albumlistview.h"

#include "albumitem.h"
#include "datacenter.h"
#include "labelbutton.h"
#include "styledbackground.h"
#include "textlabel.h"

namespace {
// The only change from the default options is the light, single-selection list mode.
CPlayListView::Options AlbumOptions() {
    CPlayListView::Options options;
    options.mode = CListView::MODE_LIGHT_SINGLE;
    return options;
}
}   // namespace

CAlbumListView::CAlbumListView(QWidget* parent, int width, int height)
    : CPlayListView(parent, width, height, AlbumOptions()) {}

// A name click arrives queued, as in the song list: it rebinds the rows
// while the label is still in its own event handler.
void CAlbumListView::NewItem() {
    auto* row = new CAlbumItem(m_listWidget, m_itemWidth, m_itemHeight, m_mode);
    connect(row->CheckBox(), &CLabelButton::clicked, this, &CAlbumListView::OnCheckClick);
    CTextLabel* name = row->NameLabel();
    connect(name, &CTextLabel::clicked, this, [this, name] {
        // The id is read now, before the queued call, because rebinding the rows can change what
        // this label holds.
        const QString id = name->Data().toString();
        QMetaObject::invokeMethod(this, [this, id] { OnAlbumNameClick(id); }, Qt::QueuedConnection);
    });
    connect(row->NameLabel(), &CTextLabel::pressed, this, &CAlbumListView::OnNamePressed);
    m_visibleItems.append(row);
}

void CAlbumListView::OnCheckClick() {
    auto* box = qobject_cast<CLabelButton*>(sender());
    if (!box)
        return;
    // The box's data holds its row's id; an id with no row in the list is ignored below.
    const QString id = box->GetData().toString();
    CListItem* row = GetItem(id);
    if (!row)
        return;
    // Toggles the row: a selected id is deselected and an unselected one is selected.
    setItemSelected(id, !SelectedIds().contains(id));
}

void CAlbumListView::OnAlbumNameClick(const QString& id) {
    // A label with no id does nothing, so neither the current song nor the list changes.
    if (id.isEmpty())
        return;
    DataCenter::getInstance()->SetCurrentId(id);
    UpdateList();
}

void CAlbumListView::OnNamePressed() {
    auto* name = qobject_cast<CTextLabel*>(sender());
    const QString id = name ? name->Data().toString() : QString();
    // A press selects only a row that is still in the list; a label with an empty id is ignored.
    if (!id.isEmpty() && GetItem(id))
        SelecItem(id);
}

void CAlbumListView::paintEvent(QPaintEvent* /*event*/) {
    PaintStyledBackground(this);
}
