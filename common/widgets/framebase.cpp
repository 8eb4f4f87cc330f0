/*
 * Builds and drives the chrome a dialog or window shares: a title label, a separator line and
 * close, maximise and minimise image buttons, all created as children of the frame. The owning
 * frame forwards its clicks, mouse events, resizes and paints here. Resize lays out only the
 * visible parts, with the buttons placed right to left. FrameButtonClicked changes the window
 * state and swaps the maximise images to match. FramePress, FrameMove and FrameRelease run a
 * title-strip drag from two points saved at the press. Every image path goes through the one
 * naming rule fixed at construction.
 */
#include "framebase.h"

#include "labelbutton.h"
#include "styledbackground.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The whole state must equal one flag, so a state that carries another flag as well counts as
// neither.
bool MaximisedOrFullScreen(const QWidget* window) {
    const Qt::WindowStates state = window->windowState();
    return state == Qt::WindowMaximized || state == Qt::WindowFullScreen;
}

}   // namespace

// For the Photo look the initializer replaces the caller's naming with DensityPath, so ImagePath
// never sees the caller's choice for Photo frames.
CFrameBase::CFrameBase(QWidget* frame, FrameImageNaming naming, bool separatorLast, FrameLook look)
    : m_frame(frame), m_naming(look == FrameLook::Photo ? FrameImageNaming::DensityPath : naming), m_look(look) {
    m_pTitle = new QLabel(frame);
    m_pTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pTitle->hide();
    // The separator is built in a lambda so it can be created before or after the buttons; among
    // siblings, later-created children stack above earlier ones.
    const auto makeSeparator = [this, frame] {
        m_pFrame = new QFrame(frame);
        m_pFrame->setStyleSheet(QStringLiteral("border:1px solid #f0f0f0;"));
        m_pFrame->hide();
    };
    if (!separatorLast)
        makeSeparator();
    m_pCloseBtn = new CLabelButton(frame);
    m_pMaxBtn = new CLabelButton(frame);
    m_pMinBtn = new CLabelButton(frame);
    if (separatorLast)
        makeSeparator();

    // Photo frames start with the 14 x 14 popup close button and the others with the 22 x 22 frame
    // button. Maximise and minimise stay hidden until a subclass shows them, while close stays
    // visible.
    SetPopup(look == FrameLook::Photo, false);
    SetMaxImages(false);
    SetImages(m_pMinBtn, "zuixiaohua_normal", "zuixiaohua_hover", "zuixiaohua_press");
    for (CLabelButton* button : {m_pMaxBtn, m_pMinBtn}) {
        button->setFixedSize(22, 22);
        button->hide();
    }
    frame->setStyleSheet(QStringLiteral("background-color: #ffffff;color:#6e6e6e;border:none;"));
}

void CFrameBase::ConnectFrameButtons() {
    for (CLabelButton* button : {m_pCloseBtn, m_pMaxBtn, m_pMinBtn})
        QObject::connect(button, SIGNAL(clicked()), m_frame, SLOT(OnBtnClick()));
}

QString CFrameBase::ImagePath(const char* name) const {
    switch (m_naming) {
    case FrameImageNaming::FilePath:
        return QStringLiteral(":img/") + QLatin1String(name) + QStringLiteral(".png");
    case FrameImageNaming::DensityPath:
        return CLabelButton::GetPixmapPath(QLatin1String(name));
    case FrameImageNaming::ResourceName:
        break;
    }
    return QStringLiteral(":/img/") + QLatin1String(name);
}

void CFrameBase::SetImages(CLabelButton* button, const char* normal, const char* hover, const char* press) const {
    button->SetImage(ImagePath(normal), ImagePath(hover), ImagePath(press));
}

void CFrameBase::SetMaxImages(bool restore) const {
    if (restore)
        SetImages(m_pMaxBtn, "chuangkouhua_normal", "chuangkouhua_hover", "chuangkouhua_press");
    else
        SetImages(m_pMaxBtn, "zuidahua_normal", "zuidahua_hover", "zuidahua_press");
}

// An empty title hides the label and the separator but leaves the previous window title in place.
void CFrameBase::SetTitle(const QString& title) {
    m_title = title;
    m_pTitle->setText(title);
    m_pTitle->setVisible(!title.isEmpty());
    m_pFrame->setVisible(!title.isEmpty());
    if (!title.isEmpty())
        m_frame->setWindowTitle(title);
}

// Dark takes precedence over popup. Both popup variants reuse the hover image for the pressed
// state.
void CFrameBase::SetPopup(bool isPopup, bool isDark) {
    if (isDark) {
        SetImages(m_pCloseBtn, "pop_close_white_normal", "pop_close_white_hover", "pop_close_white_hover");
        m_pCloseBtn->setFixedSize(14, 14);
    } else if (isPopup) {
        SetImages(m_pCloseBtn, "pop_close_normal", "pop_close_hover", "pop_close_hover");
        m_pCloseBtn->setFixedSize(14, 14);
    } else {
        SetImages(m_pCloseBtn, "guanbi_normal", "guanbi_hover", "guanbi_press");
        m_pCloseBtn->setFixedSize(22, 22);
    }
}

// With width 400 and a 22-pixel close button, close goes to x 356, maximise to 319 and minimise to
// 282, with 15 pixels between them. raise() keeps each button above the title and the separator.
void CFrameBase::Resize() {
    const int width = m_frame->width();
    if (!m_pTitle->isHidden())
        m_pTitle->setGeometry(20, 11, 150, 24);
    if (!m_pFrame->isHidden())
        m_pFrame->setGeometry(5, 40, width - 10, 1);
    int right = width - 20;   // first pixel right of the next button
    if (!m_pCloseBtn->isHidden()) {
        // A 14-pixel close button is moved down to y 16, so it is centred on the same 22-pixel row
        // as the other buttons.
        m_pCloseBtn->move(right - m_pCloseBtn->width(), 12 + (22 - m_pCloseBtn->height()) / 2);
        m_pCloseBtn->raise();
        right = m_pCloseBtn->x() - 15;
    }
    for (CLabelButton* button : {m_pMaxBtn, m_pMinBtn}) {
        if (button->isHidden())
            continue;
        button->move(right - button->width(), 12);
        button->raise();
        right = button->x() - 15;
    }
}

// maximiseAllowed gates only the maximise button. The state is read before it changes, so after a
// maximise the restore images show, and after a restore the maximise images show.
void CFrameBase::FrameButtonClicked(const QObject* sender, bool maximiseAllowed) {
    if (sender == m_pCloseBtn) {
        m_frame->close();
    } else if (sender == m_pMaxBtn && maximiseAllowed) {
        const bool restore = MaximisedOrFullScreen(m_frame);
        if (restore)
            m_frame->showNormal();
        else
            m_frame->setWindowState(Qt::WindowMaximized);
        SetMaxImages(!restore);
    } else if (sender == m_pMinBtn) {
        m_frame->setWindowState(Qt::WindowMinimized);
    }
}

// The flag is cleared first, so a right-button press, a press on a maximised window or a press
// outside the strip cannot continue an earlier drag.
void CFrameBase::FramePress(const QMouseEvent* event) {
    m_MousePressed = false;
    if (event->button() != Qt::LeftButton || MaximisedOrFullScreen(m_frame))
        return;
    m_WindowPos = m_frame->pos();
    m_MousePos = event->globalPos();
    m_MousePressed = kDragStrip.Contains(m_frame->geometry(), m_MousePos);
}

// The offset is taken from the positions saved at the press, not added step by step, so it cannot
// drift. With the window at (100,50), the press at (150,60) and the pointer now at (170,80), the
// window moves to (120,70).
void CFrameBase::FrameMove(const QMouseEvent* event) {
    if (m_MousePressed)
        m_frame->move(event->globalPos() + m_WindowPos - m_MousePos);
}

void CFrameBase::FrameRelease(const QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_MousePressed = false;
}

// An area of 1920 x 1080 and a frame of 400 x 300 give (760,390). A frame larger than the area
// gets negative coordinates.
void CFrameBase::CenterOn(const QSize& area) {
    m_frame->move((area.width() - m_frame->width()) / 2, (area.height() - m_frame->height()) / 2);
}

// The layers are the style-sheet background, then the opaque white fill or the image (loaded from
// m_bgPixname at every paint and stretched to the rect), then the optional outline.
void CFrameBase::PaintFrame(bool outline) {
    QPainter painter(m_frame);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    PaintStyledBackground(m_frame, painter);

    const QRect area = m_frame->rect();
    if (m_bgPixname.isEmpty())
        painter.fillRect(area, Qt::white);
    else
        painter.drawPixmap(area, QPixmap(m_bgPixname));
    if (outline) {
        // A crisp one-pixel line on the frame's outermost pixels.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QColor(0x99, 0x99, 0x99));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen on a rect covers width+1 columns, so the rect is shrunk by one: for 400
        // x 300 the line runs over columns 0–399 and rows 0–299.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
    }
}
