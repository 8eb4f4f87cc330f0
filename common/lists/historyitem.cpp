/*
 * Builds and fills one watch-history row. Init lays the row out once, inside the container the
 * base row created: a left spacer, the 42 x 42 thumb, a stretching column with the name over the
 * progress text, the delete button and a right spacer. The list view then calls DisplayItem on the
 * same row for whichever node scrolls into it. DisplayItem sizes the container so the name can be
 * elided, writes the progress text and copies the node's pick code and id into the delete button.
 * It then picks the thumb's picture by definition class, or else by the name's extension.
 */
#include "historyitem.h"

#include "converttime.h"
#include "datacenter.h"
#include "filenode.h"
#include "labelbutton.h"
#include "labelthumb.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
const QString kWhiteText = QStringLiteral("color:rgb(255,255,255)");
const QString kDeleteImage = QStringLiteral(":img/Close_select.png");
}   // namespace

// Zero parts are dropped, but the seconds are written when nothing else was, so 0 gives "0秒"; 3725
// gives h=1, m=125/60=2, s=5, so "1小时2分5秒".
QString FormatTimeSpace(int times) {
    const int h = times / 3600;
    const int m = (times % 3600) / 60;
    const int s = times % 60;
    QString text;
    if (h != 0)
        text += QString::number(h) + QStringLiteral("小时");
    if (m != 0)
        text += QString::number(m) + QStringLiteral("分");
    if (text.isEmpty() || s != 0)
        text += QString::number(s) + QStringLiteral("秒");
    return text;
}

CHistoryItem::CHistoryItem(QListWidget* parent, int width, int height, int mode)
    : CListItem(parent, width, height), m_mode(mode) {
    Init();
}

void CHistoryItem::Init() {
    auto* root = new QHBoxLayout;
    m_LSpacer = new QSpacerItem(10, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    root->addSpacerItem(m_LSpacer);

    m_pIcon = new CLabelThumb;
    m_pIcon->setFixedSize(42, 42);
    root->addWidget(m_pIcon, 0, Qt::AlignCenter);

    m_pVLayout = new QVBoxLayout;
    m_pVLayout->setAlignment(Qt::AlignVCenter);
    m_pName = new QLabel;
    m_pName->setStyleSheet(kWhiteText);
    m_pDesc = new QLabel;
    m_pDesc->setStyleSheet(kWhiteText);
    m_pVLayout->addWidget(m_pName);
    m_pVLayout->addWidget(m_pDesc);
    // Stretch factor 1 gives the text column all the width left over, which is the width ShowName
    // later elides the name to.
    root->addLayout(m_pVLayout, 1);

    m_pDeleteBtn = new CDeleteBtn(m_pContainer);
    m_pDeleteBtn->SetToolTipText(QStringLiteral("删除"));
    m_pDeleteBtn->SetImage(kDeleteImage, kDeleteImage, kDeleteImage);
    m_pDeleteBtn->setFixedSize(14, 14);
    root->addWidget(m_pDeleteBtn);
    root->addSpacerItem(new QSpacerItem(10, 20, QSizePolicy::Minimum, QSizePolicy::Minimum));

    root->setContentsMargins(0, 0, 0, 0);
    m_pContainer->setLayout(root);
    // The transparent container lets the list's own item hover and selection colours show through
    // the row.
    m_pContainer->setStyleSheet(QStringLiteral("background-color:transparent; border:none;"));
}

// Only these six codes have a picture key; any other value, including the 0 DisplayItem passes for
// a node that is no CFileNode, gives "" and makes DisplayItem fall back to the file extension.
QString CHistoryItem::DefinitionKey(int videoType) {
    switch (videoType) {
    case 1: return QStringLiteral("biaoqing");
    case 2: return QStringLiteral("gaoqing");
    case 3: return QStringLiteral("chaoqing");
    case 4: return QStringLiteral("1080P");
    case 5: return QStringLiteral("4K");
    case 100: return QStringLiteral("yuanhua");
    default: return QString();
    }
}

// The watched-to-end flag wins over any numbers, and a negative watched time counts as 0; watched
// 90 of 360 gives "观看至25.00%(1分30秒)".
QString CHistoryItem::ProgressText(int watched, int duration, bool watchEnd) {
    if (watchEnd)
        return QStringLiteral("已看完");
    // Without a duration there is no share to show.
    const double percent = duration > 0 ? qMax(watched, 0) * 100.0 / duration : 0.0;
    return QStringLiteral("观看至%1%(%2)").arg(QString::number(percent, 'f', 2), FormatTimeSpace(qMax(watched, 0)));
}

void CHistoryItem::DisplayItem(CNode* pNode) {
    // qobject_cast gives null for a node that is no CFileNode; such a row shows duration 0 and
    // progress 0.
    const auto* file = qobject_cast<const CFileNode*>(pNode);
    const int duration = file ? file->GetDuration() : 0;

    SetId(pNode->GetId());
    // The name is elided to the width the row's layout gives it, also
    // before the list has been shown and laid out.
    const QSize rowSize(m_parent->contentsRect().width(), m_height > 0 ? m_height : m_pContainer->height());
    m_pContainer->resize(rowSize);
    m_pContainer->layout()->setGeometry(QRect(QPoint(0, 0), rowSize));
    ShowName(m_pName, pNode->GetName());
    m_pDesc->setText(ProgressText(file ? file->GetPlayLong() : 0, duration, file && file->GetWatchEnd()));
    // The button carries the entry's keys so that the view's OnDelete can read them from the
    // sender, whichever node the row shows at that moment.
    m_pDeleteBtn->pickcode = pNode->GetPickCode();
    m_pDeleteBtn->fid = pNode->GetId();

    // A caption left from the entry shown before never stays.
    m_pIcon->SetTitle(QString());
    // A duration caption is shown for video or audio nodes, or whenever a duration is known.
    if (pNode->GetVideoFlag() || duration != 0 || pNode->GetAudioFlag())
        m_pIcon->SetTitle(ConvertTime(duration, true));
    QString key = DefinitionKey(file ? file->GetVideoType() : 0);
    // Without a definition key the picture follows the extension after the last dot ("a.b.avi"
    // gives "avi", a name with no dot gives "mp4"), and the caption is cleared again, so an
    // extension picture never carries a duration.
    if (key.isEmpty()) {
        const QString name = pNode->GetName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        key = dot < 0 ? QStringLiteral("mp4") : name.mid(dot + 1);
        m_pIcon->SetTitle(QString());
    }
    QPixmap* pixmap = nullptr;
    DataCenter::getInstance()->GetPixmap(key, pixmap, false);
    // With no pixmap for the key the thumb is cleared, so the picture of the entry the row showed
    // before does not stay.
    if (pixmap)
        m_pIcon->setPixmap(*pixmap);
    else
        m_pIcon->clear();
    m_pIcon->update();
}
