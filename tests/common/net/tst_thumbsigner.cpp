// Signed addresses of the thumbnail host: signatures against vectors the
// stand-in service computes on its own (Python's hashlib), the address
// layout and the rendition rule, and the stand-in's check of them: a fresh
// address is served, an expired one or one signed with another salt is
// refused.
#include "serviceconfig.h"
#include "standinservice.h"
#include "thumbsigner.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Forty lower-case hexadecimal digits, the form addressLayout accepts. Its first five digits give
// the path levels d/a3/9a checked there.
const QString kHash = QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709");
// Mixed case on purpose: the signature is computed over the hash exactly as given.
const QString kOtherHash = QStringLiteral("0123456789ABCDEF0123456789abcdef01234567");

// The test's own reference: MD5 over the Latin-1 concatenation of salt, hash and the decimal
// expiry, in standard Base64. The 16 digest bytes give 24 characters ending in "==", so 22 are
// left once the padding is dropped.
QString StandardBase64(const QString& salt, const QString& hash, quint32 t) {
    const QByteArray text = (salt + hash + QString::number(t)).toLatin1();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toBase64());
}

// The first expiry from `from` whose plain Base64 signature holds `c`.
quint32 ExpiryWith(const QString& salt, const QString& hash, QChar c, quint32 from) {
    // There is no upper bound; the loop returns only once a signature holds `c`.
    for (quint32 t = from;; ++t) {
        if (StandardBase64(salt, hash, t).contains(c))
            return t;
    }
}

// Status and body of a GET.
int Get(const QString& url, QByteArray* body = nullptr) {
    // The manager and the event loop live on the stack, so the call blocks until the reply ends
    // and needs no state from the test object.
    QNetworkAccessManager net;
    QNetworkReply* reply = net.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished would never emit finished again, so exec would wait
    // forever; the loop runs only while the reply is pending.
    if (!reply->isFinished())
        loop.exec();
    if (body)
        *body = reply->readAll();
    // With no HTTP status, for example on a failed connection, this gives 0, which matches neither
    // 200 nor 403.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}
}   // namespace

class TestThumbSigner : public QObject {
    Q_OBJECT

    StandinService m_service;
    QTemporaryDir m_media;
    // The exact file bytes, compared with the bodies served in servedOrRefused.
    QByteArray m_preview, m_original;

private slots:
    void initTestCase();
    void signatureVectors_data();
    void signatureVectors();
    void addressLayout_data();
    void addressLayout();
    void servedOrRefused_data();
    void servedOrRefused();
};

void TestThumbSigner::initTestCase() {
    QVERIFY(m_media.isValid());
    // Sizes 8 and 64 make the two files differ, so comparing a body tells the preview from the
    // original.
    for (auto [name, size, bytes] : {std::make_tuple("preview.png", 8, &m_preview),
                                     std::make_tuple("original.png", 64, &m_original)}) {
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(m_media.filePath(QLatin1String(name)), "PNG"));
        QFile f(m_media.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        *bytes = f.readAll();
    }
    // Registers kHash with its preview and original file names, relative to the m_media directory
    // passed to Start.
    const QJsonObject pictures{{kHash, QJsonObject{{"preview", "preview.png"}, {"original", "original.png"}}}};
    QVERIFY2(m_service.Start(QJsonObject{{"pictures", pictures}}, m_media.path()), qPrintable(m_service.Error()));
    // servedOrRefused signs with thumbBase and thumbSalt from ServiceConfig::Current() and expects
    // 200 from m_service, so the client configuration must point there after this call.
    QVERIFY(m_service.UseForClient());
}

void TestThumbSigner::signatureVectors_data() {
    QTest::addColumn<QString>("salt");
    QTest::addColumn<QString>("hash");
    QTest::addColumn<quint32>("expiry");
    const QString salt = ServiceConfig::Current().thumbSalt;
    QTest::newRow("configured salt") << salt << kHash << quint32(1700003600);
    QTest::newRow("upper-case hash kept as sent") << salt << kOtherHash << quint32(1700003600);
    // Searches for an expiry whose plain Base64 holds '+', so the row exercises its replacement by
    // '-'. The next row does the same for '/' and '_'.
    QTest::newRow("'+' in plain Base64") << salt << kHash << ExpiryWith(salt, kHash, QLatin1Char('+'), 1700000000);
    QTest::newRow("'/' in plain Base64") << salt << kHash << ExpiryWith(salt, kHash, QLatin1Char('/'), 1700000000);
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so the expiry must be
    // handled as unsigned; it is sent to the service as a qint64.
    QTest::newRow("other salt") << "123456" << kHash << quint32(4000000000u);
    QTest::newRow("smallest expiry") << salt << kOtherHash << quint32(1);
}

void TestThumbSigner::signatureVectors() {
    QFETCH(QString, salt);
    QFETCH(QString, hash);
    QFETCH(quint32, expiry);
    // One signature is checked three ways: against m_service's own result, by its shape (22
    // characters, none of '+', '/' or '='), and against the plain Base64 with '+' made '-', '/'
    // made '_' and '=' removed.
    const QString mine = CThumbSigner::Signature(salt, hash, expiry);
    const QJsonObject python = m_service.Admin(QStringLiteral("thumb/sign"), "POST",
                                               QJsonObject{{"sha1", hash}, {"t", qint64(expiry)}, {"salt", salt}});
    QCOMPARE(mine, python.value(QLatin1String("s")).toString());
    QCOMPARE(mine.size(), 22);
    QVERIFY(!mine.contains(QLatin1Char('+')) && !mine.contains(QLatin1Char('/')) &&
            !mine.contains(QLatin1Char('=')));
    QString plain = StandardBase64(salt, hash, expiry);
    plain.replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_')).remove(QLatin1Char('='));
    QCOMPARE(mine, plain);
    QCOMPARE(CThumbSigner::HashPath(QStringLiteral("http://h"), hash) + QStringLiteral("0"),
             QStringLiteral("http://h") + python.value(QLatin1String("path")).toString() + QStringLiteral("0"));
}

// The rendition suffix is "0" for the original and "800" for the preview. A mode-0 request for a
// file of at most 1048576 bytes gets the original, and its mode becomes 1; one byte more keeps the
// preview. Any non-zero mode is an original and is kept as it is.
void TestThumbSigner::addressLayout_data() {
    QTest::addColumn<QString>("hash");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("suffix");   // empty: no address
    QTest::addColumn<int>("modeAfter");
    QTest::newRow("small file: original") << kHash << qint64(1048576) << 0 << "0" << 1;
    QTest::newRow("larger file: preview") << kHash << qint64(1048577) << 0 << "800" << 0;
    QTest::newRow("original asked") << kHash << qint64(1048577) << 1 << "0" << 1;
    QTest::newRow("original of a small file") << kHash << qint64(10) << 1 << "0" << 1;
    QTest::newRow("mode 2 is an original") << kHash << qint64(5000000) << 2 << "0" << 2;
    // A hash that is not exactly 40 hexadecimal digits gives an empty address and leaves the mode
    // at 0.
    QTest::newRow("no hash") << "" << qint64(10) << 0 << "" << 0;
    QTest::newRow("hash with a path in it") << "da39a/../../api?x=1#" + kHash.left(20) << qint64(10) << 0 << ""
                                            << 0;
    QTest::newRow("39 digits") << kHash.left(39) << qint64(10) << 0 << "" << 0;
    QTest::newRow("not hexadecimal") << QString(40, QLatin1Char('g')) << qint64(10) << 0 << "" << 0;
}

void TestThumbSigner::addressLayout() {
    QFETCH(QString, hash);
    QFETCH(qint64, size);
    QFETCH(int, mode);
    QFETCH(QString, suffix);
    QFETCH(int, modeAfter);
    // Sign writes the chosen rendition back into `mode`, which the check after it compares with
    // modeAfter.
    const CThumbSigner signer(QStringLiteral("https://thumb.example:8443"), QStringLiteral("680912"));
    const qint64 now = 1700000000;
    QCOMPARE(CThumbSigner::Rendition(hash, size, mode), modeAfter);
    const QString url = signer.Sign(hash, size, mode, now);
    QCOMPARE(mode, modeAfter);
    if (suffix.isEmpty()) {
        QCOMPARE(url, QString());
        return;
    }
    // The expiry is the signing time plus 3600 seconds: 1700000000 gives 1700003600.
    const QString expiry = QString::number(now + 3600);
    // The path is the first hash digit, the next two, then the two after those, then the whole
    // hash with '_' and the rendition suffix. The signature and expiry follow as s and t.
    QCOMPARE(url, QStringLiteral("https://thumb.example:8443/thumb/%1/%2/%3/%4_%5?s=%6&t=%7")
                      .arg(hash.left(1), hash.mid(1, 2), hash.mid(3, 2), hash, suffix,
                           CThumbSigner::Signature(QStringLiteral("680912"), hash, now + 3600), expiry));
    QVERIFY(url.startsWith(QStringLiteral("https://thumb.example:8443/thumb/d/a3/9a/") + hash + QLatin1Char('_')));
}

void TestThumbSigner::servedOrRefused_data() {
    QTest::addColumn<QString>("salt");      // empty: the configured one
    QTest::addColumn<qint64>("age");        // seconds the address was signed before now
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("status");
    // Signing at now - age gives the expiry now - age + 3600. Age 3500 leaves 100 seconds; age
    // 3700 expired 100 seconds ago and gets 403.
    QTest::newRow("preview") << "" << qint64(0) << 0 << 200;
    QTest::newRow("original") << "" << qint64(0) << 1 << 200;
    QTest::newRow("nearly expired") << "" << qint64(3500) << 0 << 200;
    QTest::newRow("expired") << "" << qint64(3700) << 0 << 403;
    QTest::newRow("wrong salt") << "000000" << qint64(0) << 0 << 403;
    // Age -4000 puts the expiry 7600 seconds ahead, more than the one hour Sign gives, and
    // m_service refuses it.
    QTest::newRow("signed in the future") << "" << qint64(-4000) << 0 << 403;
}

void TestThumbSigner::servedOrRefused() {
    QFETCH(QString, salt);
    QFETCH(qint64, age);
    QFETCH(int, mode);
    QFETCH(int, status);
    const ServiceConfig cfg = ServiceConfig::Current();
    // An empty salt column means the configured salt, so only the "000000" row signs with a salt
    // other than the configured one.
    const CThumbSigner signer(cfg.thumbBase, salt.isEmpty() ? cfg.thumbSalt : salt);
    // 5000000 bytes is above 1048576, so mode 0 keeps the preview and mode 1 gets the original.
    const QString url = signer.Sign(kHash, 5000000, mode, QDateTime::currentSecsSinceEpoch() - age);
    QByteArray body;
    QCOMPARE(Get(url, &body), status);
    if (status == 200)
        QCOMPARE(body, mode == 0 ? m_preview : m_original);
}

QTEST_GUILESS_MAIN(TestThumbSigner)
#include "tst_thumbsigner.moc"
