/*
 * A list view of read-only rows built from a string list, one text per row. A private model gives
 * every row centred text and a height of kRowHeight. The constructor sets the view's size, look
 * and scroll policy from the width and row count it is given. A click on a real row is reported as
 * chosen(row). Count and Text read back through the model.
 */
#include "subtitlemenulist.h"

#include <QStringListModel>

namespace {
// The texts, centred in rows of one height (as wide as the list shows
// them, beside its scroll bar).
class RowsModel : public QStringListModel {
public:
    // Only the height of the size hint is set; its width is zero.
    RowsModel(const QStringList& texts, QObject* parent)
        : QStringListModel(texts, parent), m_size(0, CSubtitleMenuList::kRowHeight) {}

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        if (role == Qt::SizeHintRole)
            return m_size;
        return QStringListModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Editing is taken off every row, in addition to the view's own NoEditTriggers.
        return QStringListModel::flags(index) & ~Qt::ItemIsEditable;
    }

private:
    const QSize m_size;
};
}   // namespace

CSubtitleMenuList::CSubtitleMenuList(QWidget* parent, const QStringList& texts, int width, int rows)
    : QListView(parent) {
    setObjectName(QStringLiteral("subtitleList"));
    setModel(new RowsModel(texts, this));
    // With uniform sizes the view takes one row's hint for all rows, so a long list is not
    // measured row by row.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar shows only when there are more texts than rows. For example, 10 texts in 8 rows turn
    // it on, while 8 in 8 leave it off.
    setVerticalScrollBarPolicy(texts.size() > rows ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setStyleSheet(QStringLiteral(
        "QListView{background:transparent; border:none; outline:none; color:#ffffff;}"
        "QListView::item{background:transparent; color:#ffffff;}"
        "QListView::item:hover{color:#9acdfe;}"
        "QScrollBar:vertical{background:transparent; width:%1px; margin:0px;}"
        "QScrollBar::handle:vertical{background:#666666; border-radius:3px; min-height:24px;}"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical{height:0px;}"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical{background:transparent;}")
                      .arg(kScrollBarWidth));
    // For example, 8 rows give a height of 8 * 24 = 192 px.
    setFixedSize(width, kRowHeight * rows);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        // A click below the last row gives an invalid index and emits nothing.
        if (index.isValid())
            emit chosen(index.row());
    });
}

int CSubtitleMenuList::Count() const {
    return model()->rowCount();
}

QString CSubtitleMenuList::Text(int row) const {
    return model()->index(row, 0).data().toString();
}
