// The picture path alone: hands the same decoded-size picture to a video
// widget of the player's window size N times and repaints it each time
// (upload, draw, read back, paint into the window), then prints the CPU
// time of the whole process per picture (the software renderer's threads
// included) and the wall time per picture.
//   picture_bench [WIDTHxHEIGHT [COUNT [--hdr]]]   (default 1920x1080 300)
// Runs under an X server (bench/playback_bench.sh starts one; any Xvfb
// will do).
#include "engineoutputinit.h"
#include "xvideowidget.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <ctime>

extern "C" {
#include <libavutil/frame.h>
}

namespace {
double Seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// A moving pattern of bars, so that every picture differs.
void Fill(AVFrame* f, int n, bool deep) {
    for (int p = 0; p < 3; ++p) {
        const int w = p ? (f->width + 1) / 2 : f->width, h = p ? (f->height + 1) / 2 : f->height;
        for (int y = 0; y < h; ++y) {
            uint8_t* line = f->data[p] + static_cast<ptrdiff_t>(y) * f->linesize[p];
            for (int x = 0; x < w; ++x) {
                const int v = p ? 64 + ((x / 32 + n) % 4) * 32 : 16 + ((x + y + n * 4) % 220);
                if (deep)
                    reinterpret_cast<uint16_t*>(line)[x] = static_cast<uint16_t>(v * 4);
                else
                    line[x] = static_cast<uint8_t>(v);
            }
        }
    }
}
}   // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int width = 1920, height = 1080, count = 300;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: picture_bench [WIDTHxHEIGHT [COUNT [--hdr]]]\n");
        return 2;
    }
    if (argc > 2)
        count = std::atoi(argv[2]);
    const bool hdr = argc > 3 && std::strcmp(argv[3], "--hdr") == 0;
    EngineOutputInit();
    XVideoWidget widget;
    widget.resize(1280, 720);
    widget.show();
    app.processEvents();
    widget.Init(width, height);

    AVFrame* frames[4];
    for (int i = 0; i < 4; ++i) {
        frames[i] = av_frame_alloc();
        frames[i]->format = hdr ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P;
        frames[i]->width = width;
        frames[i]->height = height;
        if (hdr) {
            frames[i]->color_trc = AVCOL_TRC_SMPTE2084;
            frames[i]->color_primaries = AVCOL_PRI_BT2020;
            frames[i]->colorspace = AVCOL_SPC_BT2020_NCL;
        }
        if (av_frame_get_buffer(frames[i], 64) < 0)
            return 1;
        Fill(frames[i], i, hdr);
    }
    // Warm up: contexts, programs, textures.
    for (int i = 0; i < 10; ++i) {
        widget.PrepareData(frames[i % 4]);
        widget.repaint();
    }
    const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID), wall0 = Seconds(CLOCK_MONOTONIC);
    const int uploads0 = widget.UploadCount();
    for (int i = 0; i < count; ++i) {
        widget.PrepareData(frames[i % 4]);
        widget.repaint();
    }
    app.processEvents();
    const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0, wall = Seconds(CLOCK_MONOTONIC) - wall0;
    std::printf("%dx%d%s into 1280x720: %.2f ms CPU and %.2f ms wall per picture (%d pictures)\n", width, height,
                hdr ? " HDR" : "", cpu * 1000 / count, wall * 1000 / count, widget.UploadCount() - uploads0);
    for (AVFrame*& f : frames)
        av_frame_free(&f);
    return 0;
}
