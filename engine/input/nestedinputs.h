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
    // Whether the part that made them give out was given up because the
    // network gave no answer to its last try (NoAnswer).
    bool GaveOutUnanswered() const { return m_gaveOutUnanswered.load(); }
    // Whether a part was refused for leading from https to plain http.
    bool LedToPlainHttp() const { return m_ledToPlainHttp.load(); }
    // fc's nested inputs are tried again (a seek to another place).
    static void Forget(AVFormatContext* fc);
    // fc's session plays (its open is done): from now on a part whose host
    // will not give it when first asked (refused, not reachable) is asked
    // again as one cut at its first byte is (ResumedInput), not passed
    // over. At the open, the first part in a row that cannot be had (a
    // playlist, a segment, a key) is asked again the same way, then passed
    // over (a variant playlist left out of a master playlist, as FFmpeg's
    // HLS reader does); the next that cannot be had at once is passed over
    // after 1 s, the one after it 2 s; after three in a row nothing more
    // is asked for (the open fails, and is not tried again:
    // TransferInput::PartsGaveOut). A key given up leaves the segments that
    // need it unasked: the session's parts give out.
    static void Playing(AVFormatContext* fc);
    // Whether the session plays (Playing was called).
    bool SessionPlays() const { return m_playing.load(); }

    // For ResumedInput: FFmpeg's own opening and closing of an input of
    // `fc` (an https address whose redirects led to plain http is refused,
    // PeerCheck::LeftHttps), and the verdict on a transfer that could not
    // be had.
    int OpenSource(AVFormatContext* fc, AVIOContext** pb, const char* url, int flags, AVDictionary** options) const;
    int CloseSource(AVFormatContext* fc, AVIOContext* pb) const;
    void GiveOut();
    // The part at `url` could not be had after its tries (`unanswered`:
    // the network gave the last one no answer): while playing the
    // session's parts give out; at the open it is left out, counted.
    void GaveUp(const char* url, bool unanswered);

private:
    static NestedInputs* Of(const AVFormatContext* fc);
    static int Open(AVFormatContext* fc, AVIOContext** pb, const char* url, int flags, AVDictionary** options);
    static int Close(AVFormatContext* fc, AVIOContext* pb);
    // At the open: the part at `url` could not be had and is passed over;
    // the pause before the next (none without `fc`: its tries were
    // paced), or the end of what is asked for (`unanswered`: the network
    // gave its last try no answer).
    void PassedOver(AVFormatContext* fc, const char* url, bool unanswered);

    std::shared_ptr<const PeerCheck> m_check;
    int (*m_open)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) = nullptr;
    int (*m_close)(AVFormatContext*, AVIOContext*) = nullptr;
    std::atomic<bool> m_gaveOut{false};
    std::atomic<bool> m_gaveOutUnanswered{false};
    std::atomic<bool> m_playing{false};
    int m_failedInARow = 0;   // at the open
    std::atomic<bool> m_keyGivenUp{false};   // the part just given up was no decrypted segment
    mutable std::atomic<bool> m_ledToPlainHttp{false};
};
