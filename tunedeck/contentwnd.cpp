/*
 * Hosts the song pane. The constructor builds the pane's form with its tool strip, then a
 * CPlayListView in music options over a new CustomListWidget, and hides the strip. resizeEvent
 * places the list inside the pane, and onNewData asks it to load an id's songs. The Up, Down and
 * Enter handlers move the list's selection or make the last selected song the current one.
 */
#include "contentwnd.h"

#include "customlistwidget.h"
#include "datacenter.h"
#include "labelbutton.h"
#include "playlistview.h"
#include "styledbackground.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>

CContentWnd::CContentWnd(QWidget* parent) : QWidget(parent), ui(new Form) {
    SetupForm();
    // The CustomListWidget is created with no parent and handed to the view through its options.
    m_pSongView = new CPlayListView(this, 35, 35, CPlayListView::Options::Music(new CustomListWidget));
    ui->control->hide();
}

CContentWnd::~CContentWnd() {
    delete ui;
}

// The form's tool strip: never shown, its buttons connected to nothing.
void CContentWnd::SetupForm() {
    setObjectName(QStringLiteral("CContentWnd"));
    resize(554, 405);
    setStyleSheet(QStringLiteral("border:none;\nbackground-color: #f8f9fd;\n"));
    ui->control = new QWidget(this);
    ui->control->setObjectName(QStringLiteral("control"));
    ui->control->setGeometry(40, 310, 381, 31);
    ui->horizontalLayout = new QHBoxLayout(ui->control);
    const auto button = [this](const char* text) {
        auto* b = new CLabelButton(ui->control);
        b->setText(QString::fromUtf8(text));
        ui->horizontalLayout->addWidget(b);
        return b;
    };
    ui->labelCheck = button("check");
    // The strip's buttons and labels are laid out in the horizontal layout, not placed by pixel.
    ui->all = new QLabel(QStringLiteral("全选"), ui->control);
    ui->horizontalLayout->addWidget(ui->all);
    ui->labelAddFiles = button("添加文件");
    ui->labelAddTo = button("添加到");
    ui->labelDownload = button("下载");
    ui->labelDelete = button("删除");
    ui->total = new QLabel(QStringLiteral("10首"), ui->control);
    ui->total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui->horizontalLayout->addWidget(ui->total);
}

void CContentWnd::Resize() {
    // One pixel in from each side, 20 from the top and 20 free at the bottom: a 554 by 405 pane
    // gives a list of 552 by 365.
    m_pSongView->setGeometry(1, 20, width() - 2, height() - 40);
    m_pSongView->Resize();
}

void CContentWnd::onNewData(QString id) {
    m_pSongView->GetListData(id);
}

void CContentWnd::HandleUp() {
    m_pSongView->GoLastRow(false);
}

void CContentWnd::HandleDown() {
    m_pSongView->GoNextRow(false);
}

void CContentWnd::PlayItem() {
    QStringList ids;
    m_pSongView->GetSelectItems(ids);
    if (ids.isEmpty())
        return;
    // With several songs selected, the last id GetSelectItems returns wins.
    DataCenter::getInstance()->SetCurrentId(ids.last());
}

void CContentWnd::paintEvent(QPaintEvent* /*event*/) {
    PaintStyledBackground(this);
}

void CContentWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Resize();
}
