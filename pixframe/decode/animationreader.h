// Reads an animation's frames ahead of playing them, within bounds: the
// canvas is held to the decode budget (CPictureReader), at most kMaxFrames
// frames are read and at most kMaxWorkPixels canvas pixels decoded over
// all of them (the frames past either bound are left out and the ones read
// loop), and the frames kept take at most kMaxKeptPixels together (read
// scaled down when the whole animation would take more). The bounds count
// the true size of a frame as the plan read it (an icon's largest image,
// not its table's size); a frame decoded larger than planned fails the
// whole animation. An animation whose frames, each read at the size kept
// (what its decoder holds to read one, CPictureReader::ReadBytes), and the
// frames kept together would take more than kMaxBytes is refused. A still
// picture reads as one frame. Thread-safe: every
// call reads on its own.
#pragma once

#include "picturereader.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>
#include <atomic>

class QIODevice;

class CAnimationReader {
public:
    static constexpr int kMaxFrames = 1000;
    // Half the decode budget.
    static constexpr qint64 kMaxKeptPixels = CPictureReader::kMaxPixels / 2;
    static constexpr qint64 kMaxWorkPixels = CPictureReader::kMaxPixels * 16;
    // The decode budget: a frame's read (the decoder's canvas with it) and
    // the frames kept, together.
    static constexpr qint64 kMaxBytes = CPictureReader::kBudgetBytes;
    // Frames that ask for less (or nothing) are shown this long, as
    // browsers do.
    static constexpr int kShortDelayMs = 20;
    static constexpr int kDefaultDelayMs = 100;

    struct Animation {
        QSize size;                // as shown (the canvas within kMaxSide)
        QVector<QImage> frames;    // ready for the screen, at most `size`
        QVector<int> delays;       // milliseconds each frame stays
        int loops = -1;            // further rounds after the first; -1 for ever
        qint64 bytes = 0;          // what reading them was planned to hold at most
        QString why;               // why there are no frames
    };

    // The animation on `device` (open; format from its content). Stops
    // early, with what it has, once `cancel` is set.
    static Animation Read(QIODevice* device, const std::atomic<bool>* cancel = nullptr);
    static Animation Read(const QString& path);

    // The frames and the size each is kept at, for a canvas of `size`
    // (as shown) of `canvasPixels` decoded pixels and `count` frames.
    static int FramesToRead(qint64 canvasPixels, int count);
    static QSize KeptSize(const QSize& size, int frames);
};
