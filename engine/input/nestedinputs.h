// The inputs a session's demuxer opens by itself over the network (an HLS
// playlist's variant playlists, its segments and keys; a DASH manifest's
// segments), each opened through the session's format context, as the
// session's own input is, with its host's certificate checked (PeerCheck).
#pragma once

#include <memory>

struct AVDictionary;
struct AVFormatContext;
struct AVIOContext;
class PeerCheck;

class NestedInputs {
public:
    explicit NestedInputs(std::shared_ptr<const PeerCheck> check);
    NestedInputs(const NestedInputs&) = delete;
    NestedInputs& operator=(const NestedInputs&) = delete;

    // `fc` (and the contexts its demuxer nests in it) opens its inputs
    // through this object from now on; it must outlive them, until fc is
    // closed.
    void Install(AVFormatContext* fc);

private:
    static NestedInputs* Of(const AVFormatContext* fc);
    static int Open(AVFormatContext* fc, AVIOContext** pb, const char* url, int flags, AVDictionary** options);

    std::shared_ptr<const PeerCheck> m_check;
    int (*m_open)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) = nullptr;
};
