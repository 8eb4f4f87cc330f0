/*
 * Builds the left navigation bar: a logo and section headings placed by pixel, a three-entry list
 * whose rows are custom icon-and-title widgets, and a CAlbumListView below it that the expand
 * button shows or hides. Resize lays everything out from the bar's width and m_bExpand; it runs on
 * every resize and on each expand click. A change of the entry list's current item restyles the
 * rows it moves between.
 */
#include "leftbar.h"

#include "albumlistview.h"
#include "labelbutton.h"
#include "labelimage.h"
#include "styledbackground.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpacerItem>

namespace {
const char kSectionStyle[] = "color:#555555;\nfont-weight:bold;";
const char kNameStyle[] = "color:#555555; font:10pt \"Arial\";";
// kCurrentStyle colors the name of the current entry, and kFormerStyle gives the name of the entry
// just left the plain look.
const char kCurrentStyle[] = "color:#2777f8;font:10pt \"Arial\";";
const char kFormerStyle[] = "color:#555555;font:10pt \"Arial\";";

// Labels are placed by absolute geometry and join no layout.
QLabel* Label(QWidget* parent, const QString& text, const QRect& geometry, const char* style) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setStyleSheet(QLatin1String(style));
    return label;
}

QLabel* Picture(QWidget* parent, const QString& image, const QRect& geometry) {
    auto* label = new QLabel(parent);
    label->setGeometry(geometry);
    label->setPixmap(QPixmap(image));
    label->setScaledContents(true);
    return label;
}
}   // namespace

// SetupForm must run before InitUI, which fills ui->listWidget and connects ui->expand. m_bExpand
// starts true, so Resize shows the album list until the first expand click.
CLeftBar::CLeftBar(QWidget* parent) : QWidget(parent), ui(new Form) {
    SetupForm();
    InitUI();
    m_pALbumListView->setStyleSheet(QStringLiteral("border:1px solid #ff0000;"));
    m_bExpand = true;
}

CLeftBar::~CLeftBar() {
    delete ui;
}

void CLeftBar::SetupForm() {
    setObjectName(QStringLiteral("CLeftBar"));
    resize(246, 435);
    setStyleSheet(QStringLiteral("#CLeftBar\n{\n\tbackground-color: #ffffff;\n\tborder-right:1px solid #f0f0f0;\n}"));
    ui->label = new CLabelImage(this);
    ui->label->setGeometry(18, 20, 21, 21);
    ui->label->setScaledContents(true);
    ui->label->setPixmap(QPixmap(QStringLiteral(":/img/wavlo.png")));
    ui->label_2 = Label(this, QStringLiteral("wavlo"), QRect(50, 20, 54, 21), "font-weight:bold;\ncolor:#555555;");
    ui->listWidget = new QListWidget(this);
    ui->listWidget->setObjectName(QStringLiteral("listWidget"));
    ui->listWidget->setGeometry(30, 106, 151, 91);
    ui->listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->listWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->listWidget->setStyleSheet(QStringLiteral(
        "QListWidget{border:none;outline:0px;}QListWidget::item:hover{background:transparent;}"
        "QListWidget::item:selected{border-radius:4px;background:#ecf0f2;}"
        "QListWidget::item:selected:!active{border-radius:4px;background:#ecf0f2;}"));
    ui->label_3 = Label(this, QStringLiteral("听单"), QRect(30, 226, 71, 16), kSectionStyle);
    ui->label_4 = Picture(this, QStringLiteral(":/img/tianjia.png"), QRect(138, 228, 12, 12));
    ui->expand = new CLabelButton(this);
    ui->expand->setObjectName(QStringLiteral("expand"));
    ui->expand->setGeometry(159, 226, 16, 16);
    ui->labelFound = Label(this, QStringLiteral("发现"), QRect(30, 272, 71, 16), kSectionStyle);
    ui->labelFound->setObjectName(QStringLiteral("labelFound"));
    ui->iconAllAudio = Picture(this, QStringLiteral(":/img/allaudio_sel.png"), QRect(31, 298, 14, 14));
    ui->labelAllAudio = Label(this, QStringLiteral("全部音频"), QRect(52, 299, 54, 12), "");
    ui->label_9 = Label(this, QStringLiteral("最近"), QRect(31, 73, 71, 16), kSectionStyle);
}

void CLeftBar::InitUI() {
    // Index i ties together one entry's title, icons, list item and row widgets across the
    // parallel arrays sized kEntries.
    static const char* const kTitles[kEntries] = {"最近听过", "临时听单", "星标文件"};
    static const char* const kImages[kEntries] = {":/img/zuijin.png", ":/img/linshi.png", ":/img/xingbiao.png"};
    for (int i = 0; i < kEntries; ++i) {
        m_title[i] = QString::fromUtf8(kTitles[i]);
        m_pixmap[i] = QPixmap(QLatin1String(kImages[i]));
        // The selected icon is the same pixmap as the plain one, so a selection changes only the
        // name's style.
        m_pixmapSel[i] = m_pixmap[i];
        m_widgetItem[i] = new QListWidgetItem(ui->listWidget);
        // Each row is 30 pixels high, so the three rows fill 90 of the 100 pixels the list gets in
        // Resize.
        m_widgetItem[i]->setSizeHint(QSize(30, 30));
        m_pContainer[i] = new QWidget(ui->listWidget);
        m_pHLayout[i] = new QHBoxLayout(m_pContainer[i]);
        m_pSpace[i] = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
        m_pHLayout[i]->addSpacerItem(m_pSpace[i]);
        m_pIcon[i] = new QLabel(m_pContainer[i]);
        m_pIcon[i]->setFixedSize(14, 14);
        m_pIcon[i]->setScaledContents(true);
        m_pIcon[i]->setPixmap(m_pixmap[i]);
        m_pHLayout[i]->addWidget(m_pIcon[i]);
        m_pName[i] = new QLabel(m_title[i], m_pContainer[i]);
        m_pName[i]->setFixedHeight(14);
        m_pName[i]->setStyleSheet(QLatin1String(kNameStyle));
        m_pHLayout[i]->addWidget(m_pName[i]);
        m_pContainer[i]->setStyleSheet(QStringLiteral("background-color:transparent; border:none;"));
        // The container is drawn over the item, which has no text of its own; onCurrentItemChanged
        // finds an entry by comparing item pointers.
        ui->listWidget->setItemWidget(m_widgetItem[i], m_pContainer[i]);
    }
    connect(ui->listWidget, SIGNAL(currentItemChanged(QListWidgetItem*, QListWidgetItem*)), this,
            SLOT(onCurrentItemChanged(QListWidgetItem*, QListWidgetItem*)));
    // The album list is created after the entries; Resize places it only while the bar is
    // expanded.
    m_pALbumListView = new CAlbumListView(this, 30, 30);
    ui->expand->SetImage(QStringLiteral(":/img/xia.png"), QStringLiteral(":/img/xia.png"),
                         QStringLiteral(":/img/xia.png"), CLabelButton::ImageBackground::KeepStyleSheet);
    connect(ui->expand, SIGNAL(clicked()), this, SLOT(OnBtnClick()));
}

QListWidget* CLeftBar::EntryList() const {
    return ui->listWidget;
}

void CLeftBar::Resize() {
    const int w = width();
    // The entries span y 100 to 200 and the bar's width less one pixel on each side.
    ui->listWidget->setGeometry(1, 100, w - 2, 100);
    // Expanded, the album list sits at y 250, 200 pixels high, and the Found section moves below
    // it to y 465. Collapsed, the list is hidden and the section returns to y 272, its place in
    // the form.
    if (m_bExpand) {
        m_pALbumListView->show();
        m_pALbumListView->setGeometry(1, 250, w - 2, 200);
        m_pALbumListView->Resize();
        ui->labelFound->setGeometry(30, 465, 71, 26);
        ui->iconAllAudio->setGeometry(30, 496, 14, 14);
        ui->labelAllAudio->setGeometry(52, 497, 54, 12);
    } else {
        m_pALbumListView->hide();
        ui->labelFound->setGeometry(30, 272, 71, 26);
        ui->iconAllAudio->setGeometry(31, 304, 14, 14);
        ui->labelAllAudio->setGeometry(52, 304, 54, 12);
    }
}

void CLeftBar::OnBtnClick() {
    // Only the expand button toggles; a click from any other sender is ignored.
    if (sender() != ui->expand)
        return;
    m_bExpand = !m_bExpand;
    Resize();
}

void CLeftBar::onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous) {
    for (int i = 0; i < kEntries; ++i) {
        // Both the entry that becomes current and the entry just left get m_pixmapSel, so only the
        // name's color marks which entry is current.
        if (m_widgetItem[i] == current) {
            m_pName[i]->setStyleSheet(QLatin1String(kCurrentStyle));
            m_pIcon[i]->setPixmap(m_pixmapSel[i]);
        } else if (m_widgetItem[i] == previous) {
            m_pName[i]->setStyleSheet(QLatin1String(kFormerStyle));
            m_pIcon[i]->setPixmap(m_pixmapSel[i]);
        }
    }
}

void CLeftBar::paintEvent(QPaintEvent* /*event*/) {
    PaintStyledBackground(this);
}

void CLeftBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Every size change lays the children out again, since each is placed by fixed geometry rather
    // than by a layout.
    Resize();
}
