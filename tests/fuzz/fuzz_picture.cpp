// Fuzz target for the photo viewer's picture reader: a picture file read
// for display within its bounds, and an animation's frames read ahead at
// the size the reader allows, as the window plays it. So that random
// input reaches the size checks of every format, the first byte chooses a
// container whose header the harness writes with sizes from the input:
//   0 the input as it is, 1 GIF, 2 JPEG, 3 PNG, 4 BMP, 5 ICO, 6 WebP (an
//   animation's canvas and frame headers), 7 TIFF (a directory's sizes and
//   the offset of the next),
// followed by the rest of the input (PNG: as the image data chunk).
#include "animationreader.h"
#include "fuzzcheck.h"
#include "picturereader.h"

#include <QFile>
#include <QTemporaryDir>
#include <zlib.h>

namespace {

// Reads the input's bytes from the front.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    quint32 Take(int bytes) {
        quint32 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | (m_pos < m_size ? m_data[m_pos++] : 0);
        return v;
    }
    QByteArray Rest() const { return m_pos < m_size ? FuzzBytes(m_data + m_pos, m_size - m_pos) : QByteArray(); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

void Le(QByteArray& out, quint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xff));
}

void Be(QByteArray& out, quint32 v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xff));
}

void PngChunk(QByteArray& out, const char* type, const QByteArray& body) {
    Be(out, static_cast<quint32>(body.size()), 4);
    const QByteArray typed = QByteArray(type) + body;
    out.append(typed);
    Be(out, static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()),
                                       static_cast<uInt>(typed.size()))),
       4);
}

void RiffChunk(QByteArray& out, const char* type, const QByteArray& data) {
    out.append(type, 4);
    Le(out, static_cast<quint32>(data.size()), 4);
    out.append(data);
    if (data.size() % 2)
        out.append('\0');
}

QByteArray Picture(Input in) {
    QByteArray out;
    switch (in.Take(1) % 8) {
    case 1:   // logical screen, then frames as the input has them
        out = "GIF89a";
        Le(out, in.Take(2), 2);
        Le(out, in.Take(2), 2);
        out.append(static_cast<char>(in.Take(1)));
        out.append("\0\0", 2);
        break;
    case 2: {   // start of frame, baseline, three components
        out = QByteArray("\xff\xd8\xff\xc0\x00\x11\x08", 7);
        Be(out, in.Take(2), 2);
        Be(out, in.Take(2), 2);
        out.append(QByteArray("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10));
        break;
    }
    case 3: {
        out = QByteArray("\x89PNG\r\n\x1a\n", 8);
        QByteArray header;
        Be(header, in.Take(4), 4);
        Be(header, in.Take(4), 4);
        header.append(static_cast<char>(in.Take(1)));   // bit depth
        header.append(static_cast<char>(in.Take(1)));   // colour type
        header.append("\0\0", 2);
        header.append(static_cast<char>(in.Take(1) & 1));   // interlace
        PngChunk(out, "IHDR", header);
        PngChunk(out, "IDAT", qCompress(in.Rest()).mid(4));
        PngChunk(out, "IEND", QByteArray());
        return out;
    }
    case 4: {   // file header, info header
        out = "BM";
        out.append(8, '\0');
        Le(out, 54, 4);
        Le(out, 40, 4);
        Le(out, in.Take(4), 4);
        Le(out, in.Take(4), 4);
        Le(out, 1, 2);
        Le(out, in.Take(1) % 33, 2);
        Le(out, in.Take(1) % 4, 4);
        out.append(20, '\0');
        break;
    }
    case 5: {   // one entry, its image the rest of the input
        Le(out, 0, 2);
        Le(out, 1, 2);
        Le(out, 1, 2);
        out.append(static_cast<char>(in.Take(1)));
        out.append(static_cast<char>(in.Take(1)));
        out.append(6, '\0');
        Le(out, static_cast<quint32>(in.Rest().size()), 4);
        Le(out, 22, 4);
        break;
    }
    case 6: {   // the extended form: flags, canvas, then frames as the input sizes them
        QByteArray chunks;
        QByteArray x(1, static_cast<char>(in.Take(1)));
        x.append(3, '\0');
        Le(x, in.Take(3), 3);
        Le(x, in.Take(3), 3);
        RiffChunk(chunks, "VP8X", x);
        for (int frames = in.Take(1) % 4; frames > 0; --frames) {
            QByteArray frame;
            for (int field = 0; field < 5; ++field)
                Le(frame, in.Take(3), 3);
            frame.append(static_cast<char>(in.Take(1)));
            QByteArray bitstream;   // a key frame's header of the size the input gives
            bitstream.append("\x10\x02\x00\x9d\x01\x2a", 6);
            Le(bitstream, in.Take(2), 2);
            Le(bitstream, in.Take(2), 2);
            RiffChunk(frame, "VP8 ", bitstream);
            RiffChunk(chunks, "ANMF", frame);
        }
        out = "RIFF";
        Le(out, static_cast<quint32>(4 + chunks.size() + in.Rest().size()), 4);
        out.append("WEBP");
        out.append(chunks);
        break;
    }
    case 7: {   // classic, little endian: one directory of width, length, samples, then the next's offset
        out = QByteArray("II\x2a\x00\x08\x00\x00\x00", 8);
        Le(out, 5, 2);
        const quint16 tags[] = {256, 257, 258, 277, 278};
        for (const quint16 tag : tags) {
            Le(out, tag, 2);
            Le(out, 4, 2);   // long
            Le(out, 1, 4);
            Le(out, in.Take(4), 4);
        }
        Le(out, in.Take(4), 4);
        break;
    }
    default: break;
    }
    return out + in.Rest();
}

const QString& Path() {
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("picture"));
    return path;
}

// A picture within the most the reader lets a decoder hold. (Not within
// the view's bound: a decoder that stops part way hands back what it has,
// at the size it decoded, unscaled, and an animation's canvas may exceed
// its first frame.)
bool Held(const QImage& image) {
    return qint64(image.width()) * image.height() <= CPictureReader::kMaxScaledPixels;
}

// What the window does with an animation: its frames read ahead, each at
// the size the reader allows, through the view of the file its decoder is
// given.
void Frames(const QString& path) {
    const CAnimationReader::Animation animation = CAnimationReader::Read(path);
    if (animation.frames.isEmpty()) {
        FUZZ_CHECK(!animation.why.isEmpty());
        return;
    }
    FUZZ_CHECK(qint64(animation.size.width()) * animation.size.height() <= CPictureReader::kMaxPixels);
    FUZZ_CHECK(animation.frames.size() <= CAnimationReader::kMaxFrames);
    for (const QImage& frame : animation.frames)
        FUZZ_CHECK(Held(frame));
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzApp();
    QFile file(Path());
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Picture(Input(data, size)));
    file.close();

    QString why;
    const QImage image = CPictureReader::Read(Path(), &why);
    if (image.isNull()) {
        FUZZ_CHECK(!why.isEmpty());
    } else {
        FUZZ_CHECK(Held(image));
    }
    Frames(Path());
    return 0;
}
