// CImageView: dragging, quarter turns and animations.
#include "imageview.h"

#include "picturereader.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QMovie>
#include <QTimerEvent>
#include <QTransform>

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
    if (m_source.isNull()) {
        UpdateImage(m_source);
        return;
    }
    const QImage turned = m_source.toImage().transformed(QTransform().rotate(angle), Qt::SmoothTransformation);
    UpdateImage(QPixmap::fromImage(turned));
}

void CImageView::Rotate(bool clockwise) {
    m_angle += clockwise ? 90.0f : -90.0f;
    RotateAngle(m_angle);
    ResetRect();
}

void CImageView::StopMovie() {
    if (m_movie->state() != QMovie::NotRunning)
        m_movie->stop();
}

bool CImageView::SetMovie(const QString& fileName, bool naturalOnly) {
    StopMovie();
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    QString why;
    const QSize size = CPictureReader::BoundedSize(reader, &why);
    bool larger = false;
    if (size.isValid()) {
        m_movie->setScaledSize(size == reader.size() ? QSize() : size);
        m_movie->setFileName(fileName);
        if (m_movie->frameCount() > 0)
            m_movie->jumpToFrame(0);
        larger = SetImage(m_movie->currentPixmap());
    } else {
        m_movie->setFileName(QString());
        larger = SetImage(QPixmap());
    }
    m_naturalOnly = naturalOnly;
    return larger;
}

void CImageView::OnPlayMovie() {
    m_movie->stop();
    if (!m_movie->fileName().isEmpty())
        m_movie->start();
    if (m_timerId != 0)
        killTimer(m_timerId);
    m_timerId = startTimer(kFrameMs, Qt::CoarseTimer);
}

bool CImageView::MoviePlaying() const {
    return m_movie->state() == QMovie::Running;
}

void CImageView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timerId && m_movie->state() != QMovie::NotRunning) {
        const int frame = m_movie->currentFrameNumber();
        if (frame != m_lastFrame) {
            m_source = m_movie->currentPixmap();
            RotateAngle(m_angle);
            m_lastFrame = frame;
        }
    }
    QWidget::timerEvent(event);
}
