// The audio render thread's conversion steps on their own: volume, speed
// change and resampling of real decoded streams, with no device involved.
#include "audiorenderthread.h"
#include "enginetestmedia.h"
#include "outputtestmedia.h"

#include <QtTest>
#include <cmath>
#include <cstring>
#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace {
// Every audio frame of a file, decoded, handed to `use`; false on failure.
bool DecodeAll(const QString& path, const std::function<void(AVFrame*)>& use) {
    AVFormatContext* fc = nullptr;
    if (avformat_open_input(&fc, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return false;
    // From here on a failure only clears ok: the reading and flushing are skipped, but the frees
    // at the end still run.
    bool ok = avformat_find_stream_info(fc, nullptr) >= 0;
    // Without an audio stream, stream is negative and ok becomes false below.
    const int stream = ok ? av_find_best_stream(fc, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1;
    AVCodecContext* cc = nullptr;
    if (stream >= 0) {
        const AVCodec* codec = avcodec_find_decoder(fc->streams[stream]->codecpar->codec_id);
        cc = codec ? avcodec_alloc_context3(codec) : nullptr;
        ok = cc && avcodec_parameters_to_context(cc, fc->streams[stream]->codecpar) >= 0 &&
             avcodec_open2(cc, codec, nullptr) >= 0;
    } else {
        ok = false;
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Takes every frame the decoder has ready; each frame is unreferenced right after `use`, so
    // `use` must copy anything it keeps.
    auto drain = [&] {
        while (avcodec_receive_frame(cc, frame) == 0) {
            use(frame);
            av_frame_unref(frame);
        }
    };
    while (ok && av_read_frame(fc, pkt) >= 0) {
        // Packets of other streams are skipped, and a packet the decoder refuses is dropped
        // without ending the read.
        if (pkt->stream_index == stream && avcodec_send_packet(cc, pkt) >= 0)
            drain();
        av_packet_unref(pkt);
    }
    if (ok) {
        // A null packet puts the decoder into draining, so the frames it still holds come out.
        avcodec_send_packet(cc, nullptr);
        drain();
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&cc);
    avformat_close_input(&fc);
    return ok;
}

// A frame of `samples` interleaved 16-bit samples of a rising chirp.
AVFrame* ChirpFrame(int rate, int channels, int samples, int64_t& position) {
    AVFrame* f = av_frame_alloc();
    f->format = AV_SAMPLE_FMT_S16;
    f->sample_rate = rate;
    f->nb_samples = samples;
    // With format, nb_samples and the layout set, av_frame_get_buffer allocates data[0] for
    // interleaved S16 samples.
    av_channel_layout_default(&f->ch_layout, channels);
    av_frame_get_buffer(f, 0);
    int16_t* out = reinterpret_cast<int16_t*>(f->data[0]);
    // position carries on across calls, so frames made one after another form one continuous
    // chirp. Its frequency is 200 + 200*t Hz, for example 400 Hz at 1 s.
    for (int i = 0; i < samples; ++i, ++position) {
        const double t = static_cast<double>(position) / rate;
        const double v = 12000 * std::sin(2 * M_PI * (200 * t + 100 * t * t));   // 200 Hz rising 200 Hz/s
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] = static_cast<int16_t>(v);
    }
    return f;
}

// Zero crossings per second in each `window`-sample slice of a mono signal.
QVector<double> CrossingRates(const QVector<int16_t>& s, int rate, int window) {
    QVector<double> rates;
    for (int start = 0; start + window <= s.size(); start += window) {
        int crossings = 0;
        // A crossing is a sign change between neighbouring samples. A tone of f Hz crosses 2f
        // times a second, so a 400 Hz stretch gives a rate of about 800.
        for (int i = start + 1; i < start + window; ++i)
            crossings += (s[i - 1] < 0) != (s[i] < 0);
        rates.append(crossings * static_cast<double>(rate) / window);
    }
    return rates;
}
}   // namespace

class TestAudioConvert : public QObject {
    Q_OBJECT

private slots:
    void volume_data();
    void volume();
    void speedOneIsBitExact();
    void speedChangesDuration_data();
    void speedChangesDuration();
    void speedTwoHasNoRepeats();
    void normalSpeedBypassesChanger();
    void resampleFiles_data();
    void resampleFiles();
    void formatChangeRebuilds();
    void undecodableFormatRefused();
};

void TestAudioConvert::volume_data() {
    QTest::addColumn<int>("sample");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<int>("expected");
    QTest::newRow("half positive") << 1001 << 50 << 1 << 500;
    QTest::newRow("half negative") << -1001 << 50 << 1 << -500;
    QTest::newRow("full keeps") << 1001 << 100 << 1 << 1001;
    QTest::newRow("full keeps extremes") << -32768 << 100 << 1 << -32768;
    QTest::newRow("silence") << 30000 << 0 << 1 << 0;
    QTest::newRow("repeated twice") << 1000 << 50 << 2 << 250;
}

void TestAudioConvert::volume() {
    QFETCH(int, sample);
    QFETCH(int, volume);
    QFETCH(int, repeat);
    QFETCH(int, expected);
    int16_t buf[3] = {static_cast<int16_t>(sample), static_cast<int16_t>(sample), 32767};
    // A size of 4 bytes covers only the first two samples. The volume is applied repeat times, so
    // 1000 at 50% twice gives 250.
    CAudioRenderThread::AdjustVolume(reinterpret_cast<char*>(buf), 4, repeat, volume / 100.0);
    QCOMPARE(int(buf[0]), expected);
    QCOMPARE(int(buf[1]), expected);
    QCOMPARE(int(buf[2]), 32767);   // beyond the size given: untouched
}

void TestAudioConvert::speedOneIsBitExact() {
    CAudioRenderThread t;
    t.PrepareOutput(44100, 2);
    // A fixed byte pattern; at 1.0 the output must equal it byte for byte, three rounds in a row,
    // with nothing held back.
    QByteArray in(4096 * 4, Qt::Uninitialized);
    for (int i = 0; i < in.size(); ++i)
        in[i] = static_cast<char>((i * 7919) & 0xff);
    for (int round = 0; round < 3; ++round) {
        const int out = t.AdjustSpeed(in.data(), in.size(), 1.0f);
        QCOMPARE(out, in.size());
        QVERIFY(std::memcmp(t.TempoOutput(), in.constData(), static_cast<size_t>(in.size())) == 0);
        QCOMPARE(t.TempoHeldMs(), 0.0);
    }
}

void TestAudioConvert::speedChangesDuration_data() {
    QTest::addColumn<float>("speed");
    for (float s : {0.5f, 1.5f, 2.0f, 3.0f, 4.0f})
        QTest::newRow(qPrintable(QString::number(s))) << s;
}

void TestAudioConvert::speedChangesDuration() {
    QFETCH(float, speed);
    CAudioRenderThread t;
    t.PrepareOutput(44100, 2);
    // 172 blocks of 1024 stereo frames are 176128 frames, about 3.99 s at 44100 Hz.
    const int blockFrames = 1024, blocks = 172;   // about 4 s
    int64_t position = 0;
    qint64 outBytes = 0;
    std::vector<char> block;
    for (int b = 0; b < blocks; ++b) {
        AVFrame* f = ChirpFrame(44100, 2, blockFrames, position);
        block.assign(f->data[0], f->data[0] + blockFrames * 4);
        av_frame_free(&f);
        const int out = t.AdjustSpeed(block.data(), static_cast<int>(block.size()), speed);
        QVERIFY(out >= 0);
        outBytes += out;
    }
    // FlushSpeed returns what the changer still held, after which it must hold nothing.
    outBytes += t.FlushSpeed();
    QCOMPARE(t.TempoHeldMs(), 0.0);
    // Input bytes divided by the speed: at 2.0, 176128*4/2 = 352256 bytes, allowed within 2%.
    const double expected = static_cast<double>(blockFrames) * blocks * 4 / speed;
    QVERIFY2(std::fabs(outBytes - expected) < expected * 0.02,
             qPrintable(QStringLiteral("%1 bytes out, %2 expected").arg(outBytes).arg(expected)));
}

void TestAudioConvert::speedTwoHasNoRepeats() {
    // A rising chirp played at double speed keeps its pitch: the frequency
    // along the output must only rise. A segment played twice would fall back.
    CAudioRenderThread t;
    t.PrepareOutput(44100, 1);
    int64_t position = 0;
    QVector<int16_t> out;
    std::vector<char> block;
    // 130 blocks of 1024 mono samples, about 3 s of input and so about 1.5 s of output.
    for (int b = 0; b < 130; ++b) {
        AVFrame* f = ChirpFrame(44100, 1, 1024, position);
        block.assign(f->data[0], f->data[0] + 2048);
        av_frame_free(&f);
        const int n = t.AdjustSpeed(block.data(), 2048, 2.0f);
        const int16_t* s = reinterpret_cast<const int16_t*>(t.TempoOutput());
        for (int i = 0; i < n / 2; ++i)
            out.append(s[i]);
    }
    const int n = t.FlushSpeed();
    const int16_t* s = reinterpret_cast<const int16_t*>(t.TempoOutput());
    for (int i = 0; i < n / 2; ++i)
        out.append(s[i]);
    // Windows of 4410 samples, 0.1 s each.
    const QVector<double> rates = CrossingRates(out, 44100, 4410);
    QVERIFY(rates.size() > 10);
    // Each window may fall at most 40 crossings per second below the window before it; the last
    // window is not checked.
    for (int i = 1; i < rates.size() - 1; ++i)   // the flushed end may be short
        QVERIFY2(rates[i] >= rates[i - 1] - 40,
                 qPrintable(QStringLiteral("window %1: %2 after %3").arg(i).arg(rates[i]).arg(rates[i - 1])));
    // Twice the sweep rate, as the input went by twice as fast.
    QVERIFY(rates.last() > rates.first() + 2 * 200 * 2.5);
}

void TestAudioConvert::normalSpeedBypassesChanger() {
    // As the render thread plays: a block at normal speed bypasses the speed
    // changer once it holds nothing. Across 1x -> 1.5x -> 1x every sample
    // comes out once: the length adds up and the chirp only rises.
    CAudioRenderThread t;
    t.PrepareOutput(44100, 1);
    int64_t position = 0;
    QVector<int16_t> out;
    std::vector<char> block;
    auto append = [&out](const char* data, int bytes) {
        const int16_t* s = reinterpret_cast<const int16_t*>(data);
        for (int i = 0; i < bytes / 2; ++i)
            out.append(s[i]);
    };
    // Expected output is 40*1024 + 60*1024/1.5 + 70*1024 = 40960 + 40960 + 71680 = 153600 samples.
    const struct { float speed; int blocks; } phases[] = {{1.0f, 40}, {1.5f, 60}, {1.0f, 70}};
    double expected = 0;
    int bypassed = 0;
    for (const auto& phase : phases) {
        expected += phase.blocks * 1024 / phase.speed;
        for (int b = 0; b < phase.blocks; ++b) {
            AVFrame* f = ChirpFrame(44100, 1, 1024, position);
            block.assign(f->data[0], f->data[0] + 2048);
            av_frame_free(&f);
            // Checked only on the first block of the second 1x phase. In the first phase, position
            // is exactly 1024 after the first frame, so the test is false there. In the last phase
            // the changer still holds sound from the 1.5x phase.
            if (phase.speed == 1.0f && b == 0 && position > 1024)
                QVERIFY2(!t.PassesSpeed(1.0), "the changer's held sound must come out first");
            if (t.PassesSpeed(phase.speed)) {
                ++bypassed;
                append(block.data(), 2048);
                continue;
            }
            const int n = t.AdjustSpeed(block.data(), 2048, phase.speed);
            QVERIFY(n >= 0);
            append(t.TempoOutput(), n);
        }
    }
    append(t.TempoOutput(), t.FlushSpeed());
    QCOMPARE(bypassed, 40 + 69);   // all at 1x but the block that empties the changer
    QVERIFY2(std::fabs(out.size() - expected) < expected * 0.02,
             qPrintable(QStringLiteral("%1 samples out, %2 expected").arg(out.size()).arg(expected)));
    const QVector<double> rates = CrossingRates(out, 44100, 4410);
    for (int i = 1; i < rates.size() - 1; ++i)
        QVERIFY2(rates[i] >= rates[i - 1] - 40,
                 qPrintable(QStringLiteral("window %1: %2 after %3").arg(i).arg(rates[i]).arg(rates[i - 1])));
}

void TestAudioConvert::resampleFiles_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("outRate");
    QTest::addColumn<int>("outChannels");
    QTest::addColumn<double>("seconds");
    QTest::newRow("22050 Hz mono") << TestMedia::Path("audio_only.m4a") << 44100 << 1 << 3.0;
    QTest::newRow("96 kHz 5.1") << TestMedia::Path("audio_96k_6ch.mka") << 48000 << 2 << 1.0;
    QTest::newRow("FLAC large frames") << OutputTestMedia::Path("flac_bigframes.mka") << 48000 << 2 << 4.0;
    QTest::newRow("TS channel changes") << OutputTestMedia::Path("ts_channels.ts") << 48000 << 2 << 6.0;
}

void TestAudioConvert::resampleFiles() {
    QFETCH(QString, path);
    QFETCH(int, outRate);
    QFETCH(int, outChannels);
    QFETCH(double, seconds);
    // An empty path means the file could not be found or made; the row fails here.
    QVERIFY(!path.isEmpty());
    CAudioRenderThread t;
    t.PrepareOutput(outRate, outChannels);
    std::vector<char> d;
    qint64 inSamples = 0, outBytes = 0;
    int inRate = 0, failures = 0, blocks = 0;
    QVERIFY(DecodeAll(path, [&](AVFrame* f) {
        inSamples += f->nb_samples;
        inRate = f->sample_rate;
        // The return value is the byte count of the 16-bit output in d, or negative on failure.
        const int n = t.Resample(f, d);
        if (n < 0)
            ++failures;
        else
            outBytes += n;
        ++blocks;
        // 22050 Hz frames of 1024 samples come out as about 2048.
        if (f->sample_rate * 2 == outRate && blocks > 2 && (n / (outChannels * 2) < 2040 || n / (outChannels * 2) > 2056))
            ++failures;
    }));
    QCOMPARE(failures, 0);
    const double expected = static_cast<double>(inSamples) * outRate / inRate;
    const double got = static_cast<double>(outBytes) / (outChannels * 2);
    // The resampler holds back a few milliseconds at most.
    QVERIFY2(got <= expected + 1 && got > expected - outRate * 0.01,
             qPrintable(QStringLiteral("%1 samples out, %2 expected").arg(got).arg(expected)));
    // The output's length must also match the file's duration within 0.1 s.
    QVERIFY(std::fabs(got / outRate - seconds) < 0.1);
}

void TestAudioConvert::formatChangeRebuilds() {
    // Stereo 48 kHz, then 5.1 at 44.1 kHz, then mono 22.05 kHz: each part
    // converts to its own length at the output rate.
    CAudioRenderThread t;
    t.PrepareOutput(48000, 2);
    std::vector<char> d;
    const int rates[] = {48000, 44100, 22050};
    const int channels[] = {2, 6, 1};
    qint64 total = 0;
    for (int part = 0; part < 3; ++part) {
        int64_t position = 0;
        for (int i = 0; i < 20; ++i) {
            AVFrame* f = ChirpFrame(rates[part], channels[part], 1024, position);
            const int n = t.Resample(f, d);
            av_frame_free(&f);
            QVERIFY(n > 0);
            // n/4 is the number of frames: two channels of two bytes each.
            total += n / 4;
        }
    }
    // Each part is 20480 input frames: 20480 + 22291 + 44582, about 87353 frames at 48 kHz,
    // allowed within 48 frames (1 ms).
    const double expected = 20 * 1024 * (1.0 + 48000.0 / 44100 + 48000.0 / 22050);
    QVERIFY2(std::fabs(total - expected) < 48, qPrintable(QStringLiteral("%1 vs %2").arg(total).arg(expected)));
}

void TestAudioConvert::undecodableFormatRefused() {
    CAudioRenderThread t;
    t.PrepareOutput(48000, 2);
    std::vector<char> d;
    int64_t position = 0;
    AVFrame* f = ChirpFrame(48000, 2, 1024, position);
    // An out-of-range format value, and then a zero sample rate, must each be refused with -1.
    f->format = AV_SAMPLE_FMT_NB + 5;   // no such sample format
    QCOMPARE(t.Resample(f, d), -1);
    f->format = AV_SAMPLE_FMT_S16;
    f->sample_rate = 0;
    QCOMPARE(t.Resample(f, d), -1);
    av_frame_free(&f);
}

QTEST_GUILESS_MAIN(TestAudioConvert)
#include "tst_audioconvert.moc"
