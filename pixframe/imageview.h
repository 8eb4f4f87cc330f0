// The photo viewer's picture surface. It paints one picture on black,
// fitted into the view keeping its aspect ratio or at its natural size,
// zoomed from 25 % to 400 % in steps of 10, dragged while it is larger than
// the view (never beyond its edges), turned by quarter turns (always from
// the unturned picture, so nothing is lost) and, for an animation, sampled
// every 50 ms while its movie plays. A view size change starts again at
// 100 % without pan. Empty views and null pictures are drawn as black.
// GUI thread only.
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QMovie;

class CImageView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinPercent = 25;
    static constexpr int kMaxPercent = 400;
    static constexpr int kPercentStep = 10;
    static constexpr int kFrameMs = 50;

    explicit CImageView(QWidget* parent = nullptr);
    ~CImageView() override;

    // A new still picture at 100 %, unturned, without pan (the movie
    // stops). Whether it is wider or taller than the view.
    bool SetImage(const QPixmap& pixmap);
    // Replaces what is painted; zoom, pan and angle stay.
    void UpdateImage(const QPixmap& pixmap);
    // 100 %, no pan, from the next paint.
    void ResetRect();
    void SetViewPort(int x, int y);
    // Fit mode (`fit`) or natural size, at 100 % without pan.
    void AdjustWnd(bool fit);
    // Zoom, clamped into 25..400.
    void SetPercent(double percent);
    // Ten percent larger or smaller, without pan.
    void Scale(bool larger);
    // Loads the animation `fileName` and shows its first frame (as
    // SetImage); it plays from OnPlayMovie. `naturalOnly`: always at
    // natural size, centred. A file whose canvas is refused (see
    // CPictureReader) shows an empty picture. Whether the first frame is
    // larger than the view.
    bool SetMovie(const QString& fileName, bool naturalOnly);
    // A quarter turn from the unturned picture.
    void Rotate(bool clockwise);
    // The unturned picture turned by `angle` degrees is painted; angle,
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
    QSize ImageSize() const { return {m_imageWidth, m_imageHeight}; }
    const QPixmap& Source() const { return m_source; }
    const QPixmap& Display() const { return m_display; }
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
    void TakeSize(const QPixmap& pixmap);
    // The base rectangle before zoom: fitted or natural; false when there
    // is nothing to place (an empty view or picture).
    bool BaseRect(int viewW, int viewH, int w, int h, QRect& out) const;

    QPixmap m_source;
    QPixmap m_display;
    QSize m_lastViewSize{0, 0};
    QPoint m_dragStartOffset;
    QPoint m_offset;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_percent = 100;
    bool m_dragging = false;
    QPoint m_pressPos;
    QMovie* m_movie = nullptr;
    int m_timerId = 0;
    int m_lastFrame = -1;
    float m_angle = 0.0f;
    bool m_fitToWindow = true;
    bool m_naturalOnly = true;
    QRect m_paintedRect;
};
