// CImageView: dragging, quarter turns and animations.
#include "imageview.h"

#include "screenimage.h"

#include <QMouseEvent>
#include <QTimerEvent>

// Only the left button starts a drag. The press position and the pan at that moment are kept so
// that each move sets the pan from where the drag began.
void CImageView::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    m_dragging = false;
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_pressPos = event->globalPos();
    m_dragStartOffset = m_offset;
    setCursor(m_percent <= 100 ? Qt::ArrowCursor : Qt::ClosedHandCursor);
}

void CImageView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging)
        return;
    // The pan may go past the picture's edges here; the next paint's GetDisplayRect clamps it.
    m_offset = m_dragStartOffset + (event->globalPos() - m_pressPos);
    update();
}

void CImageView::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    setCursor(m_percent > 100 ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void CImageView::RotateAngle(float angle) {
    m_paintAngle = angle;
    TakeSize();
    update();
}

void CImageView::Rotate(bool clockwise) {
    // The angle accumulates in m_angle and is always applied from the unturned picture. The reset
    // to 100 % without pan comes after the turn.
    m_angle += clockwise ? 90.0f : -90.0f;
    RotateAngle(m_angle);
    ResetRect();
}

void CImageView::StopMovie() {
    m_playing = false;
}

bool CImageView::SetAnimation(CAnimationReader::Animation animation, bool naturalOnly) {
    QVector<QPixmap> frames;
    frames.reserve(animation.frames.size());
    for (QImage& frame : animation.frames)
        frames << ScreenImage::Take(std::move(frame));
    animation.frames.clear();
    const bool larger = SetImage(frames.value(0), frames.isEmpty() ? QSize() : animation.size);
    m_frames = frames;
    m_delays = animation.delays;
    m_loops = animation.loops;
    m_lastFrame = m_frames.isEmpty() ? -1 : 0;
    m_naturalOnly = naturalOnly;
    return larger;
}

bool CImageView::SetMovie(const QString& fileName, bool naturalOnly) {
    // Reads the file only when its name differs from the last one read, so showing the loading
    // animation again does not decode it again.
    if (fileName != m_movieFile) {
        m_movie = CAnimationReader::Read(fileName);
        m_movieFile = fileName;
    }
    return SetAnimation(m_movie, naturalOnly);
}

void CImageView::OnPlayMovie() {
    m_playing = !m_frames.isEmpty();
    m_clock.start();
    // Each call restarts the clock and goes back to frame 0. Killing the previous timer ensures
    // that only one timer drives the frames.
    if (m_playing && m_lastFrame != 0) {
        m_copies = {m_frames.first()};
        m_lastFrame = 0;
        update();
    }
    if (m_timerId != 0)
        killTimer(m_timerId);
    m_timerId = startTimer(kFrameMs, Qt::CoarseTimer);
}

bool CImageView::MoviePlaying() const {
    return m_playing;
}

int CImageView::FrameAt(qint64 ms) const {
    qint64 round = 0;
    // With delays 100 and 200 a round lasts 300 ms. At 450 ms with endless loops, at = 150, which
    // passes frame 0 and lands in frame 1. With loops = 1, 650 / 300 = 2 > 1, so the last frame is
    // shown. A total of zero or less always shows frame 0.
    for (const int delay : m_delays)
        round += delay;
    if (round <= 0)
        return 0;
    if (m_loops >= 0 && ms / round > m_loops)
        return m_frames.size() - 1;   // the last round has ended on the last frame
    qint64 at = ms % round;
    for (int i = 0; i < m_delays.size(); ++i) {
        if (at < m_delays.at(i))
            return i;
        at -= m_delays.at(i);
    }
    return m_frames.size() - 1;
}

void CImageView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timerId && m_playing && m_frames.size() > 1) {
        const int frame = FrameAt(m_clock.elapsed());
        if (frame != m_lastFrame) {
            // The frame's pixmap is shared, not copied; the turn is
            // applied when painting.
            m_copies = {m_frames.at(frame)};
            m_lastFrame = frame;
            update();
        }
    }
    QWidget::timerEvent(event);
}
