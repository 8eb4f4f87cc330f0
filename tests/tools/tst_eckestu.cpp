// The stand-in encoding library: both directions round-trip, damaged or
// foreign texts are refused, and no output ever outgrows its capacity.
#include "standinlib.h"

#include <QtTest>

namespace {
// Filler put into output buffers before a library call; any byte still equal to it afterwards was
// not written, which is how the refusal and capacity tests see writes and overruns.
const char GUARD = char(0xA5);

// The play request template the player fills.
QByteArray PlayRequest() {
    // Quotes, commas and a space after a comma make this a realistic request text; roundTrip,
    // refusals and the data rows all build on it.
    return "{\"format\":\"app\",\"user_id\":\"1001\",\"pickcode\":\"abc123\",\"definition_filter\":\"1\", "
           "\"appversion\":\"2.0.1\"}";
}

// Builds exactly 4000 bytes of mixed ASCII and multi-byte UTF-8: each piece is tagged with the
// size so far, the loop overshoots 4000, and left(4000) cuts back by bytes, possibly inside a
// character, which the byte-level round trip must still keep.
QByteArray LongText() {
    QByteArray text;
    while (text.size() < 4000)
        text += QString::fromUtf8("片段-%1 ").arg(text.size()).toUtf8();
    return text.left(4000);
}
}   // namespace

// Every slot calls through the one m_lib that initTestCase loads; MakeParam plays the service side
// with key 1 only.
class TestEckestu : public QObject {
    Q_OBJECT

    StandinLib m_lib;

    // Service side: the play parameter carrying `text`; failure: empty.
    QByteArray MakeParam(const QByteArray& text, QByteArray key1 = StandinLib::Key1()) {
        // Capacity 2n + 64, e.g. 264 for 100 bytes; outlen goes in as the capacity and comes back
        // as the bytes written, so left() drops the zero tail.
        uint32_t outlen = uint32_t(text.size()) * 2 + 64;
        QByteArray out(int(outlen), '\0');
        if (m_lib.paramEncode(StandinLib::Bytes(text), uint32_t(text.size()), StandinLib::Bytes(out), &outlen,
                              StandinLib::Bytes(key1)) < 0)
            return QByteArray();
        return out.left(int(outlen));
    }

private slots:
    // A failure here skips every later slot, which all call through the resolved pointers; the
    // message names the load or symbol error.
    void initTestCase() {
        QVERIFY2(m_lib.Load(), qPrintable(m_lib.lib.errorString()));
        QCOMPARE(m_lib.init(), 0);
        QCOMPARE(m_lib.init(), 0);   // any number of times
    }

    // The empty text and the 4000-byte text test both ends of the size bounds; the Chinese row
    // tests multi-byte input.
    void roundTrip_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("play request") << PlayRequest();
        QTest::newRow("UTF-8 Chinese") << QString::fromUtf8("{\"file_name\":\"电影 第01集.mp4\"}").toUtf8();
        QTest::newRow("4000 chars") << LongText();
    }
    void roundTrip() {
        QFETCH(QByteArray, text);

        // Player -> service: a NUL-free text within 2n + 289 bytes.
        const QByteArray request = m_lib.EncodeRequest(text);
        // Even the empty text must encode to something, so an empty result can only mean failure.
        QVERIFY(!request.isEmpty());
        // For the 4000-byte row this bound is 8289 bytes.
        QVERIFY(request.size() <= 2 * text.size() + 289);
        QVERIFY(!request.contains('\0'));
        QByteArray k1 = StandinLib::Key1(), k2 = StandinLib::Key2();
        uint32_t outlen = uint32_t(request.size());
        // The capacity is the request's own length; left(outlen) drops the GUARD bytes the decoder
        // did not write.
        QByteArray plain(request.size(), GUARD);
        QCOMPARE(m_lib.requestDecode(StandinLib::Bytes(request), uint32_t(request.size()), StandinLib::Bytes(plain),
                                     &outlen, StandinLib::Bytes(k1), StandinLib::Bytes(k2)),
                 0);
        QCOMPARE(plain.left(int(outlen)), text);

        // Service -> player: decoded never longer than its input.
        const QByteArray param = MakeParam(text);
        QVERIFY(!param.isEmpty());
        QVERIFY(!param.contains('\0'));
        const QByteArray decoded = m_lib.DecodeParam(param);
        QCOMPARE(decoded, text);
        // The parameter is strictly longer than its text, so the empty row gives a non-empty
        // parameter that decodes to zero bytes.
        QVERIFY(decoded.size() < param.size());
    }

    // Every refusal is negative and leaves the output and its length alone.
    void refusals_data() {
        QTest::addColumn<bool>("param");   // play parameter, else play request
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("key1");
        QTest::addColumn<QByteArray>("key2");
        // Damaged inputs start from live, valid encodings; flipped swaps byte 10 between 'A' and
        // 'B' and turns any other byte into 'A', so it always differs.
        const QByteArray k1 = StandinLib::Key1(), k2 = StandinLib::Key2();
        const QByteArray param = MakeParam(PlayRequest());
        const QByteArray request = m_lib.EncodeRequest(PlayRequest());
        QByteArray flipped = param;
        flipped[10] = flipped[10] == 'A' ? 'B' : 'A';

        QTest::newRow("param: garbage") << true << QByteArray("this is no parameter") << k1 << k2;
        QTest::newRow("param: base64 of random bytes") << true << QByteArray("q83vEjRWeJq8") << k1 << k2;
        QTest::newRow("param: truncated") << true << param.left(param.size() - 4) << k1 << k2;
        QTest::newRow("param: one character changed") << true << flipped << k1 << k2;
        QTest::newRow("param: empty") << true << QByteArray("") << k1 << k2;
        // Key 1 rows change the last character, drop one, or add a non-alphanumeric one; key 2
        // rows change the last hex digit or use upper case; each must be refused.
        QTest::newRow("param: another key 1") << true << param << QByteArray("Kq7Lm2Xp9Rt4Vz8C") << k2;
        QTest::newRow("param: key 1 too short") << true << param << QByteArray("Kq7Lm2Xp9Rt4Vz8") << k2;
        QTest::newRow("param: key 1 not alphanumeric") << true << param << QByteArray("Kq7Lm2Xp9Rt4Vz8-") << k2;
        QTest::newRow("request: garbage") << false << QByteArray("0123456789abcdefXYZ") << k1 << k2;
        // Cutting 2 bytes keeps the length even while cutting 1 makes it odd, so both a length
        // check and a content check are exercised.
        QTest::newRow("request: truncated") << false << request.left(request.size() - 2) << k1 << k2;
        QTest::newRow("request: odd length") << false << request.left(request.size() - 1) << k1 << k2;
        QTest::newRow("request: another key 2")
            << false << request << k1 << QByteArray("3f6c1a9e5b7d2f804c1e6a3b9d5f7c22");
        QTest::newRow("request: key 2 upper case")
            << false << request << k1 << QByteArray("3F6C1A9E5B7D2F804C1E6A3B9D5F7C21");
    }
    void refusals() {
        QFETCH(bool, param);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, key1);
        QFETCH(QByteArray, key2);
        // 16 bytes beyond the input, all GUARD; untouched keeps a copy to show any partial write.
        QByteArray out(input.size() + 16, GUARD);
        const QByteArray untouched = out;
        uint32_t outlen = uint32_t(out.size());
        uint8_t keyout[16];
        // A parameter is decoded with key 1 alone (key2 is unused); a request is decoded with both
        // keys.
        const int rc = param ? m_lib.decode(StandinLib::Bytes(input), uint32_t(input.size()), StandinLib::Bytes(out),
                                            &outlen, StandinLib::Bytes(key1), keyout)
                             : m_lib.requestDecode(StandinLib::Bytes(input), uint32_t(input.size()),
                                                   StandinLib::Bytes(out), &outlen, StandinLib::Bytes(key1),
                                                   StandinLib::Bytes(key2));
        QVERIFY2(rc < 0, qPrintable(QString::number(rc)));
        QCOMPARE(out, untouched);
        // outlen must still be the capacity passed in, not 0 or a partial length.
        QCOMPARE(outlen, uint32_t(out.size()));
    }

    void refusesBadKeysAndNullPointers() {
        QByteArray in("abc"), out(400, '\0'), k1 = StandinLib::Key1(), k2 = StandinLib::Key2();
        // 31 characters, one short of the 32-character default key 2.
        QByteArray shortKey2 = k2.left(31);
        uint32_t outlen = uint32_t(out.size());
        auto encode = [&](uint8_t* o, uint32_t* n, uint8_t* a, uint8_t* b) {
            return m_lib.encode(StandinLib::Bytes(in), uint32_t(in.size()), o, n, a, b);
        };
        QVERIFY(encode(StandinLib::Bytes(out), &outlen, StandinLib::Bytes(k1), StandinLib::Bytes(shortKey2)) < 0);
        QVERIFY(encode(nullptr, &outlen, StandinLib::Bytes(k1), StandinLib::Bytes(k2)) < 0);
        QVERIFY(encode(StandinLib::Bytes(out), nullptr, StandinLib::Bytes(k1), StandinLib::Bytes(k2)) < 0);
        QVERIFY(encode(StandinLib::Bytes(out), &outlen, nullptr, StandinLib::Bytes(k2)) < 0);
        // outlen is checked only after all five refusals, so none of them may have written it.
        QVERIFY(m_lib.decode(nullptr, 0, StandinLib::Bytes(out), &outlen, StandinLib::Bytes(k1), nullptr) < 0);
        QCOMPARE(outlen, uint32_t(out.size()));
    }

    // A capacity one byte short fails without touching the buffer; an exact
    // one succeeds and writes nothing past it (no room for a NUL either).
    void capacity_data() {
        QTest::addColumn<bool>("param");   // decoding a play parameter, else encoding a request
        QTest::addColumn<int>("textSize");
        QTest::newRow("encode 100 chars") << false << 100;
        QTest::newRow("encode empty") << false << 0;
        QTest::newRow("decode 100 chars") << true << 100;
        QTest::newRow("decode 1 char") << true << 1;
    }
    void capacity() {
        QFETCH(bool, param);
        QFETCH(int, textSize);
        const QByteArray text(textSize, 'x');
        const QByteArray input = param ? MakeParam(text) : text;
        // The exact size each call needs: decoding gives back the text's length; encoding needs 2n
        // + 16, e.g. 216 for 100 chars and 16 for the empty text.
        const int needed = param ? textSize : 2 * textSize + 16;
        // The exact need must fit within the capacities MakeParam and EncodeRequest give, so those
        // helpers never run short.
        QVERIFY(needed <= (param ? input.size() : 2 * textSize + 289));   // 100 chars encode within 489 bytes
        QByteArray k1 = StandinLib::Key1(), k2 = StandinLib::Key2();
        uint8_t keyout[16];
        // outlen is reset to the capacity on every call, so the second call does not start from
        // the first call's leftover value.
        auto run = [&](QByteArray& out, uint32_t capacity, uint32_t& outlen) {
            outlen = capacity;
            return param ? m_lib.decode(StandinLib::Bytes(input), uint32_t(input.size()), StandinLib::Bytes(out),
                                        &outlen, StandinLib::Bytes(k1), keyout)
                         : m_lib.encode(StandinLib::Bytes(input), uint32_t(input.size()), StandinLib::Bytes(out),
                                        &outlen, StandinLib::Bytes(k1), StandinLib::Bytes(k2));
        };
        // 32 GUARD bytes past the needed size reveal any write beyond it.
        QByteArray out(needed + 32, GUARD);
        uint32_t outlen = 0;
        // needed - 1 for a zero need would wrap to the largest uint32_t, hence the guard.
        if (needed > 0) {
            QVERIFY(run(out, uint32_t(needed - 1), outlen) < 0);
            QCOMPARE(out, QByteArray(needed + 32, GUARD));
            QCOMPARE(outlen, uint32_t(needed - 1));
        }
        QCOMPARE(run(out, uint32_t(needed), outlen), 0);
        QCOMPARE(outlen, uint32_t(needed));
        QCOMPARE(out.mid(needed), QByteArray(32, GUARD));
        // Only decoding has a known expected output; the encoded bytes are checked by their length
        // and bounds alone.
        if (param)
            QCOMPARE(out.left(needed), text);
    }
};

// Runs without a GUI application object; the .moc include supplies the meta-object code for the
// Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(TestEckestu)
#include "tst_eckestu.moc"
