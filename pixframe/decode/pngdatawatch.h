// Looks, while a PNG decodes, at how far its image data inflates past its
// rows. Its decoder inflates all the data that follows the rows too, a
// kilobyte at a time: for minutes where the data is built to inflate to
// gigabytes. The plan (PictureHeader) bounds the data's length by what its
// rows can take; a PNG whose data is still long enough to inflate far
// past them (PictureHeader::Still::pngMayInflatePast) is read through a
// device of its own on a thread of its own, beside its decoder, which
// thereby takes no longer: a file is opened again through the decoder's
// descriptor (the file the decoder reads, whatever is at its name by
// then). Once the data is found to inflate past the rows, the decoder's
// reads fail, so it ends. A device whose data cannot be read again on its
// own (neither a file nor a buffer) is looked at before decoding.
#pragma once

#include "picturereader.h"
#include "stoppabledevice.h"

#include <QString>
#include <atomic>
#include <memory>
#include <thread>

class QIODevice;

class CPngDataWatch {
public:
    // Starts looking at the picture on `device` (open), read for `plan`.
    CPngDataWatch(QIODevice* device, const CPictureReader::Plan& plan);
    ~CPngDataWatch();
    CPngDataWatch(const CPngDataWatch&) = delete;
    CPngDataWatch& operator=(const CPngDataWatch&) = delete;

    // The device to decode from (`device` itself when nothing is watched).
    QIODevice* Device();
    // Whether the data was found to inflate far past the rows already
    // (looked at before decoding): nothing is to be decoded.
    bool Found() const { return m_past; }
    // Ends the watch: why the picture is refused when its data inflates
    // far past its rows; empty otherwise.
    QString Finish();

private:
    QIODevice* m_device;
    std::unique_ptr<CStoppableDevice> m_guarded;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_past{false};
    QString m_refusal;
};
