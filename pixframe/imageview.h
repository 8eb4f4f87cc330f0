// The photo viewer's picture surface. It paints one picture on black,
// fitted into the view keeping its aspect ratio or at its natural size,
// zoomed from 25 % to 400 % in steps of 10, dragged while it is larger than
// the view (never beyond its edges), turned by quarter turns (always from
// the unturned picture, so nothing is lost) and, for an animation, sampled
// every 50 ms while it plays. A view size change starts again at 100 %
// without pan. Empty views and null pictures are drawn as black.
//
// A picture has its size as shown and one or more copies of its pixels: a
// large picture may first come at the size of the view and later whole
// (AddCopy), or whole and then scaled to the view; each paint draws the
// smallest copy that is at least as sharp as the screen needs. Turns are applied when painting, so neither a
// turn nor an animation frame copies or transforms a picture's pixels; an
// animation's frames are decoded beforehand (CAnimationReader), and a
// sample that finds the same frame changes nothing. GUI thread only.
#pragma once

#include "animationreader.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>
#include <QWidget>

class CImageView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinPercent = 25;
    static constexpr int kMaxPercent = 400;
    static constexpr int kPercentStep = 10;
    static constexpr int kFrameMs = 50;

    explicit CImageView(QWidget* parent = nullptr);
    ~CImageView() override;

    // A new still picture at 100 %, unturned, without pan (an animation
    // stops). Whether it is wider or taller than the view.
    bool SetImage(const QPixmap& pixmap);
    // The same for a picture of `size` (as shown) painted from `pixmap`,
    // a copy of it at that size or smaller.
    bool SetImage(const QPixmap& pixmap, const QSize& size);
    // Another copy of the picture shown (sharper, or smaller and cheaper to
    // paint); zoom, pan and angle stay.
    void AddCopy(const QPixmap& pixmap);
    // 100 %, no pan, from the next paint.
    void ResetRect();
    void SetViewPort(int x, int y);
    // Fit mode (`fit`) or natural size, at 100 % without pan.
    void AdjustWnd(bool fit);
    // Zoom, clamped into 25..400.
    void SetPercent(double percent);
    // Ten percent larger or smaller, without pan.
    void Scale(bool larger);
    // An animation of `size` (as shown): its frames, each shown for its
    // delay, `loops` further rounds (-1: for ever); its first frame is
    // shown as SetImage does, it plays from OnPlayMovie. `naturalOnly`:
    // always at natural size, centred. Whether it is larger than the view.
    bool SetAnimation(CAnimationReader::Animation animation, bool naturalOnly);
    // Reads the animation `fileName` here (a small one, such as the
    // loading animation; the last one read is kept) and shows it as
    // SetAnimation. A file that is refused or does not decode shows an
    // empty picture.
    bool SetMovie(const QString& fileName, bool naturalOnly);
    // A quarter turn from the unturned picture.
    void Rotate(bool clockwise);
    // The unturned picture is painted turned by `angle` degrees; angle,
    // zoom and pan stay.
    void RotateAngle(float angle);
    // Where a picture of `imageWidth` × `imageHeight` goes in `view`: the
    // layout with the zoom and the pan, which it clamps and keeps. A view
    // size change resets zoom and pan first.
    void GetDisplayRect(const QRect& view, int imageWidth, int imageHeight, QRect& out);

    // State, for the window and tests.
    int Percent() const { return m_percent; }
    QPoint Offset() const { return m_offset; }
    float Angle() const { return m_angle; }
    bool FitToWindow() const { return m_fitToWindow; }
    bool NaturalOnly() const { return m_naturalOnly; }
    // The picture's size as shown, turned.
    QSize ImageSize() const { return {m_imageWidth, m_imageHeight}; }
    // The sharpest copy of the picture (an animation's current frame),
    // unturned.
    QPixmap Source() const;
    // The sharpest copy as painted: turned.
    QPixmap Display() const;
    // The size of the copy the last paint drew.
    QSize PaintedCopy() const { return m_paintedCopy; }
    bool MoviePlaying() const;
    // The rectangle the picture was painted into last.
    QRect PaintedRect() const { return m_paintedRect; }

public slots:
    void OnPlayMovie();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void StopMovie();
    // The picture's turned size from its size as shown and the angle.
    void TakeSize();
    // The base rectangle before zoom: fitted or natural; false when there
    // is nothing to place (an empty view or picture).
    bool BaseRect(int viewW, int viewH, int w, int h, QRect& out) const;
    // The copy to paint into `target` (device pixels, unturned).
    const QPixmap& CopyFor(const QSizeF& target) const;
    // The frame shown `ms` after the animation started.
    int FrameAt(qint64 ms) const;

    QVector<QPixmap> m_copies;   // the picture, smallest copy first
    QSize m_size;                // as shown, unturned
    float m_paintAngle = 0.0f;   // the turn the picture is painted with
    QSize m_lastViewSize{0, 0};
    QPoint m_dragStartOffset;
    QPoint m_offset;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_percent = 100;
    bool m_dragging = false;
    QPoint m_pressPos;
    int m_timerId = 0;
    int m_lastFrame = -1;
    float m_angle = 0.0f;
    bool m_fitToWindow = true;
    bool m_naturalOnly = true;
    QRect m_paintedRect;
    QSize m_paintedCopy;

    // The animation shown, if any.
    QVector<QPixmap> m_frames;
    QVector<int> m_delays;
    int m_loops = -1;
    bool m_playing = false;
    QElapsedTimer m_clock;
    // The last animation SetMovie read.
    QString m_movieFile;
    CAnimationReader::Animation m_movie;
};
