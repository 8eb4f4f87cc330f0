/*
 * Picks the first video and first audio stream and marks the rest discarded so the demuxer skips
 * them. It then builds per-stream probe options that give each discarded stream an empty codec
 * whitelist. ProbeOptions reads the discard marks Apply left, so it must be built after Apply.
 */
#include "streamchoice.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

StreamChoice StreamChoice::Of(const AVFormatContext* fc, bool audioOnly) {
    StreamChoice choice;
    for (unsigned i = 0; i < fc->nb_streams; ++i) {
        const AVMediaType type = fc->streams[i]->codecpar->codec_type;
        // Streams audio, video, audio give video 1 and audio 0. With audioOnly, video stays -1.
        if (type == AVMEDIA_TYPE_VIDEO && choice.video < 0 && !audioOnly)
            choice.video = static_cast<int>(i);
        else if (type == AVMEDIA_TYPE_AUDIO && choice.audio < 0)
            choice.audio = static_cast<int>(i);
    }
    return choice;
}

void StreamChoice::Apply(AVFormatContext* fc, bool keepUnknown) const {
    if (Empty())
        return;
    for (unsigned i = 0; i < fc->nb_streams; ++i) {
        AVStream* st = fc->streams[i];
        const int index = static_cast<int>(i);
        if (index == video || index == audio)
            st->discard = AVDISCARD_DEFAULT;
        else if (!keepUnknown || st->codecpar->codec_type != AVMEDIA_TYPE_UNKNOWN)
            st->discard = AVDISCARD_ALL;
    }
}

StreamChoice::ProbeOptions::ProbeOptions(const AVFormatContext* fc) : m_count(fc->nb_streams) {
    if (m_count == 0)
        return;
    m_options = static_cast<AVDictionary**>(av_calloc(m_count, sizeof(AVDictionary*)));
    // If allocation fails, Get returns null and the probe runs with no per-stream options.
    if (!m_options)
        return;
    for (unsigned i = 0; i < m_count; ++i) {
        // No decoder is on an empty whitelist.
        if (fc->streams[i]->discard == AVDISCARD_ALL)
            av_dict_set(&m_options[i], "codec_whitelist", "", 0);
    }
}

StreamChoice::ProbeOptions::~ProbeOptions() {
    if (!m_options)
        return;
    for (unsigned i = 0; i < m_count; ++i)
        av_dict_free(&m_options[i]);
    av_freep(&m_options);
}
