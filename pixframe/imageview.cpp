// CImageView: pictures, zoom, layout and painting.
#include "imageview.h"

#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <cmath>

CImageView::CImageView(QWidget* parent) : QWidget(parent) {}

CImageView::~CImageView() = default;

// Any multiple of 90 degrees, negative ones included, keeps the exact size and swaps the sides on
// odd quarter turns: 400 × 300 at -90 gives fabs 90 / 90 = 1, odd, so 300 × 400. Any other angle
// takes the bounding box of the turned rectangle, rounded outward, for example about 495 × 495 at
// 45 degrees.
void CImageView::TakeSize() {
    m_imageWidth = qMax(0, m_size.width());
    m_imageHeight = qMax(0, m_size.height());
    // An empty size leaves the dimensions at zero or above, so BaseRect later refuses to place
    // anything and the view stays black.
    if (m_size.isEmpty())
        return;
    if (std::fmod(m_paintAngle, 90.0f) == 0.0f) {
        if (qRound(std::fabs(m_paintAngle) / 90.0f) % 2 == 1)
            std::swap(m_imageWidth, m_imageHeight);
        return;
    }
    const QRect turned =
        QTransform().rotate(m_paintAngle).mapRect(QRectF(QPointF(0, 0), QSizeF(m_size))).toAlignedRect();
    m_imageWidth = turned.width();
    m_imageHeight = turned.height();
}

bool CImageView::SetImage(const QPixmap& pixmap) {
    return SetImage(pixmap, pixmap.size());
}

// Clears animation state and sets m_naturalOnly to false, so fit mode applies again; SetAnimation
// sets it afterwards. A null pixmap gives an empty size. The return compares the unturned size
// with the widget, which is correct here because the angle was just reset.
bool CImageView::SetImage(const QPixmap& pixmap, const QSize& size) {
    StopMovie();
    m_frames.clear();
    m_delays.clear();
    m_naturalOnly = false;
    ResetRect();
    m_lastFrame = -1;
    m_angle = m_paintAngle = 0.0f;
    m_copies = {pixmap};
    m_size = pixmap.isNull() ? QSize() : size;
    TakeSize();
    update();
    return m_size.width() > width() || m_size.height() > height();
}

// Ignored while there is no picture, so a copy alone never becomes the picture. Sorting by width
// keeps the smallest copy first, so Source takes the widest and CopyFor the first that is large
// enough.
void CImageView::AddCopy(const QPixmap& pixmap) {
    if (pixmap.isNull() || m_copies.isEmpty())
        return;
    m_copies.append(pixmap);
    std::sort(m_copies.begin(), m_copies.end(),
              [](const QPixmap& a, const QPixmap& b) { return a.width() < b.width(); });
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
    // 405 becomes 400 and 20 becomes 25; the int cast truncates a fraction such as 112.7 to 112.
    // The cursor is set even when the zoom did not change.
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

QPixmap CImageView::Source() const {
    return m_copies.isEmpty() ? QPixmap() : m_copies.last();
}

QPixmap CImageView::Display() const {
    const QPixmap source = Source();
    if (source.isNull() || std::fmod(m_paintAngle, 360.0f) == 0.0f)
        return source;
    return QPixmap::fromImage(
        source.toImage().transformed(QTransform().rotate(m_paintAngle), Qt::SmoothTransformation));
}

// The one-pixel tolerance absorbs rounding of the scaled target. When no copy is large enough, the
// widest is used. paintEvent makes sure the list is not empty.
const QPixmap& CImageView::CopyFor(const QSizeF& target) const {
    for (const QPixmap& copy : m_copies) {
        if (copy.width() >= target.width() - 1 && copy.height() >= target.height() - 1)
            return copy;
    }
    return m_copies.last();
}

bool CImageView::BaseRect(int viewW, int viewH, int w, int h, QRect& out) const {
    if (viewW <= 0 || viewH <= 0 || w <= 0 || h <= 0)
        return false;
    if (!m_fitToWindow || m_naturalOnly) {
        // Natural size is centred and may be larger than the view, which gives a negative origin.
        out = QRect((viewW - w) / 2, (viewH - h) / 2, w, h);
        return true;
    }
    // Ratios rounded to single precision, as the layout has always been
    // computed.
    const float r = static_cast<float>(static_cast<double>(w) / h);
    const float v = static_cast<float>(static_cast<double>(viewW) / viewH);
    // A 1000 × 500 view and a 400 × 300 picture give r ≈ 1.333 and v = 2, so the picture fills the
    // height: width = int(1.333 × 500) = 666, out = (167, 0, 666, 500).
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
    // A view size change resets zoom and pan, so a pan from the old size is never clamped against
    // the new one.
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
    // Zoom scales the base rectangle: 666 × 500 at 150 % gives 999 × 750 in a 1000 × 500 view. The
    // width fits, so the x pan is forced to 0. The 750 height leaves m = 125, so the y pan is
    // clamped to ±125.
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
    // The layout is worked out on every paint, and this also clamps any pan that a drag set out of
    // range.
    GetDisplayRect(rect(), m_imageWidth, m_imageHeight, m_paintedRect);
    painter.fillRect(rect(), Qt::black);
    m_paintedCopy = QSize();
    if (m_copies.isEmpty() || m_copies.last().isNull() || m_paintedRect.isEmpty())
        return;
    // The unturned picture's rectangle at the painted scale, about the
    // painted rectangle's centre.
    const double scale = double(m_paintedRect.width()) / m_imageWidth;
    const QSizeF unturned(m_size.width() * scale, m_size.height() * scale);
    const QPixmap& copy = CopyFor(unturned * devicePixelRatioF());
    m_paintedCopy = copy.size();
    if (std::fmod(m_paintAngle, 360.0f) == 0.0f) {
        painter.drawPixmap(m_paintedRect, copy);
        return;
    }
    const QRectF painted(m_paintedRect);
    // The painter turns about the painted rectangle's centre and draws the unturned rectangle
    // centred on the origin, so the turned result fills the bounding box that TakeSize computed.
    painter.translate(painted.center());
    painter.rotate(m_paintAngle);
    painter.drawPixmap(QRectF(QPointF(-unturned.width() / 2, -unturned.height() / 2), unturned), copy,
                       QRectF(copy.rect()));
}
