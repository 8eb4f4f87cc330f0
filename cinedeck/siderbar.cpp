/*
 * A black side panel that holds a playlist view and a 10-px arrow strip. SetExpand records the
 * expanded state and swaps the arrow image. The next Resize then lays the list out beside the
 * strip and shows it, or hides it. A click or PlaySelectItem writes the chosen id into
 * DataCenter's current id before emitting itemChosen. The arrow itself only emits clickAlbum. Up
 * and down move the list's row only while the list is visible.
 */
#include "siderbar.h"

#include "datacenter.h"
#include "labelbutton.h"
#include "playlistview.h"
#include "styledbackground.h"

#include <QStringList>

namespace {
constexpr int kStrip = 10;   // the arrow strip's width, also the arrow's size
constexpr int kRow = 30;
}   // namespace

CSiderBar::CSiderBar(QWidget* parent) : QWidget(parent) {
    SetupUi();
    m_pPlayList = new CPlayListView(this, kRow, kRow);
    m_pPlayList->hide();   // collapsed until the window expands the panel
    m_pExpandBtn = new CLabelButton(this);
    m_pExpandBtn->resize(kStrip, kStrip);
    // This sets the collapsed arrow image and tooltip before any resize lays the panel out.
    SetExpand(false);
    connect(m_pPlayList, SIGNAL(itemSelected(QString)), this, SLOT(OnItemSelected(QString)));
    connect(m_pExpandBtn, SIGNAL(clicked()), this, SLOT(OnBtnClick()));
}

void CSiderBar::SetupUi() {
    setObjectName(QStringLiteral("CSiderBar"));
    resize(235, 523);
    setStyleSheet(QStringLiteral("background-color: #000000;\ncolor:#ffffff;"));
    setWindowTitle(QStringLiteral("Form"));
}

void CSiderBar::SetExpand(bool expand) {
    const QString image = expand ? QStringLiteral(":/img/right.png") : QStringLiteral(":/img/left.png");
    m_pExpandBtn->SetImage(image, image, image);
    m_pExpandBtn->SetToolTipText(expand ? QStringLiteral("收起播放列表") : QStringLiteral("展开播放列表"));
    m_bExpand = expand;
}

void CSiderBar::Resize() {
    if (!m_pExpandBtn)   // a resize while the form is being set up
        return;
    const int W = width(), H = height();
    m_pExpandBtn->setGeometry(0, ButtonTop(H), kStrip, kStrip);
    if (m_bExpand) {
        // The list takes the width left of the strip: a 235-px panel gives a 225-px list starting
        // at x 10.
        m_pPlayList->setGeometry(kStrip, 0, W - kStrip, H);
        m_pPlayList->show();
        m_pPlayList->Resize();
        // After each layout the row for DataCenter's current id is selected again, so the
        // highlight follows the current file.
        SelecItem(DataCenter::getInstance()->GetCurrentId());
    } else {
        m_pPlayList->hide();
    }
}

void CSiderBar::SelecItem(QString id) {
    m_pPlayList->SelecItem(id);
}

void CSiderBar::HandleUp() {
    if (m_pPlayList->isVisible())
        m_pPlayList->GoLastRow(false);
}

void CSiderBar::HandleDown() {
    if (m_pPlayList->isVisible())
        m_pPlayList->GoNextRow(false);
}

void CSiderBar::PlaySelectItem() {
    if (!m_pPlayList->isVisible())
        return;
    QStringList ids;
    m_pPlayList->GetSelectItems(ids);
    if (ids.isEmpty())
        return;
    // When several rows are selected, the last id is the one played.
    DataCenter::getInstance()->SetCurrentId(ids.last());
    emit itemChosen(ids.last());
}

void CSiderBar::onNewData(QString id) {
    m_pPlayList->GetListData(id);
}

void CSiderBar::OnItemSelected(QString id) {
    // The current id is written first, so receivers of itemChosen already read the new id.
    DataCenter::getInstance()->SetCurrentId(id);
    emit itemChosen(id);
}

void CSiderBar::OnBtnClick() {
    emit clickAlbum();
}

void CSiderBar::paintEvent(QPaintEvent*) {
    PaintStyledBackground(this);
}

void CSiderBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Resize();
}
