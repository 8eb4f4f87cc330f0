// The inputs a session's demuxer opens by itself over the network (an HLS
// playlist's variant playlists, its segments and keys; a DASH manifest's
// segments), each opened through the session's format context, as the
// session's own input is, with its host's certificate checked (PeerCheck),
// and read through a ResumedInput, which asks a transfer that broke off
// before its end again from where it broke. Once one of them cannot be had
// (its ResumedInput gave it up), the session's nested inputs give out:
// every open after it is refused, so that the demuxer comes at once to the
// end of what it read, which is no end of the media (GaveOut), until a
// seek tries afresh elsewhere (Forget).
#pragma once

#include <atomic>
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
    // Whether fc's nested inputs gave out; false for a context without.
    static bool GaveOut(const AVFormatContext* fc);
    bool GaveOut() const { return m_gaveOut.load(); }
    // Whether a part was refused for leading from https to plain http.
    bool LedToPlainHttp() const { return m_ledToPlainHttp.load(); }
    // fc's nested inputs are tried again (a seek to another place).
    static void Forget(AVFormatContext* fc);
    // fc's session plays (its open is done): from now on a part whose host
    // will not give it when first asked (refused, not reachable) is asked
    // again as one cut at its first byte is (ResumedInput), not passed
    // over. At the open, a part that cannot be opened is passed over (a
    // variant playlist left out of a master playlist, as FFmpeg's HLS
    // reader does), the next asked for after 1 s, then 2 s, and after
    // three in a row nothing more is (the open fails, and is not tried
    // again: TransferInput::PartsGaveOut).
    static void Playing(AVFormatContext* fc);

    // For ResumedInput: FFmpeg's own opening and closing of an input of
    // `fc` (an https address whose redirects led to plain http is refused,
    // PeerCheck::LeftHttps), and the verdict on a transfer that could not
    // be had.
    int OpenSource(AVFormatContext* fc, AVIOContext** pb, const char* url, int flags, AVDictionary** options) const;
    int CloseSource(AVFormatContext* fc, AVIOContext* pb) const;
    void GiveOut();

private:
    static NestedInputs* Of(const AVFormatContext* fc);
    static int Open(AVFormatContext* fc, AVIOContext** pb, const char* url, int flags, AVDictionary** options);
    static int Close(AVFormatContext* fc, AVIOContext* pb);
    // At the open: the pause after a part that could not be opened (`ret`),
    // or the end of what is asked for.
    void PaceAtOpen(AVFormatContext* fc, int ret);

    std::shared_ptr<const PeerCheck> m_check;
    int (*m_open)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) = nullptr;
    int (*m_close)(AVFormatContext*, AVIOContext*) = nullptr;
    std::atomic<bool> m_gaveOut{false};
    std::atomic<bool> m_playing{false};
    int m_failedInARow = 0;   // at the open
    mutable std::atomic<bool> m_ledToPlainHttp{false};
};
