// CImageView: pictures, zoom, layout and painting.
#include "imageview.h"

#include <QMovie>
#include <QPainter>
#include <QtMath>

CImageView::CImageView(QWidget* parent) : QWidget(parent), m_movie(new QMovie) {}

CImageView::~CImageView() {
    delete m_movie;
}

void CImageView::TakeSize(const QPixmap& pixmap) {
    m_imageWidth = pixmap.width();
    m_imageHeight = pixmap.height();
}

bool CImageView::SetImage(const QPixmap& pixmap) {
    StopMovie();
    m_naturalOnly = false;
    ResetRect();
    m_lastFrame = -1;
    m_angle = 0.0f;
    m_source = m_display = pixmap;
    TakeSize(pixmap);
    update();
    return pixmap.width() > width() || pixmap.height() > height();
}

void CImageView::UpdateImage(const QPixmap& pixmap) {
    m_display = pixmap;
    TakeSize(pixmap);
    update();
}

void CImageView::ResetRect() {
    m_lastViewSize = QSize(0, 0);
    m_dragStartOffset = QPoint();
    m_offset = QPoint();
    m_percent = 100;
}

void CImageView::SetViewPort(int x, int y) {
    m_offset = QPoint(x, y);
}

void CImageView::AdjustWnd(bool fit) {
    m_offset = QPoint();
    m_percent = 100;
    m_fitToWindow = fit;
    update();
}

void CImageView::SetPercent(double percent) {
    const double clamped = percent > kMaxPercent ? kMaxPercent : qMax<double>(kMinPercent, percent);
    if (clamped != m_percent) {
        m_percent = static_cast<int>(clamped);
        update();
    }
    setCursor(m_percent <= 100 ? Qt::ArrowCursor : Qt::OpenHandCursor);
}

void CImageView::Scale(bool larger) {
    m_offset = QPoint();
    SetPercent(m_percent + (larger ? kPercentStep : -kPercentStep));
}

bool CImageView::BaseRect(int viewW, int viewH, int w, int h, QRect& out) const {
    if (viewW <= 0 || viewH <= 0 || w <= 0 || h <= 0)
        return false;
    if (!m_fitToWindow || m_naturalOnly) {
        out = QRect((viewW - w) / 2, (viewH - h) / 2, w, h);
        return true;
    }
    // Ratios rounded to single precision, as the layout has always been
    // computed.
    const float r = static_cast<float>(static_cast<double>(w) / h);
    const float v = static_cast<float>(static_cast<double>(viewW) / viewH);
    if (v >= r) {
        const int width = static_cast<int>(r * static_cast<float>(viewH));
        out = QRect((viewW - width) / 2, 0, width, viewH);
    } else {
        const int height = static_cast<int>(static_cast<float>(viewW) / r);
        out = QRect(0, (viewH - height) / 2, viewW, height);
    }
    return true;
}

void CImageView::GetDisplayRect(const QRect& view, int imageWidth, int imageHeight, QRect& out) {
    const int W = view.width();
    const int H = view.height();
    if (QSize(W, H) != m_lastViewSize) {
        m_percent = 100;
        m_offset = QPoint();
        m_lastViewSize = QSize(W, H);
    }
    QRect base;
    if (!BaseRect(W, H, imageWidth, imageHeight, base)) {
        out = QRect();
        return;
    }
    const double f = m_percent / 100.0;
    const int width = static_cast<int>(base.width() * f);
    const int height = static_cast<int>(base.height() * f);
    int left = (W - width) / 2;
    int top = (H - height) / 2;
    if (width > W) {
        const int m = (width - W) / 2;
        m_offset.setX(qBound(-m, m_offset.x(), m));
        left += m_offset.x();
    } else {
        m_offset.setX(0);
    }
    if (height < H) {
        m_offset.setY(0);
    } else {
        const int m = (height - H) / 2;
        m_offset.setY(qBound(-m, m_offset.y(), m));
        top += m_offset.y();
    }
    out = QRect(left, top, width, height);
}

void CImageView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    GetDisplayRect(rect(), m_display.width(), m_display.height(), m_paintedRect);
    painter.fillRect(rect(), Qt::black);
    if (!m_display.isNull() && !m_paintedRect.isEmpty())
        painter.drawPixmap(m_paintedRect, m_display);
}
