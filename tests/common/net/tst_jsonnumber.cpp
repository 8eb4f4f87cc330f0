// Integers read from JSON replies at the edges of their ranges: whole
// numbers kept exactly (beyond 2^53 too), fractions missing or cut as the
// field wants, and every number outside the target's range, infinite or
// written as text, a missing field.
#include "jsonnumber.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <limits>

namespace {
// The value of "v" in the JSON text `{"v":<number>}`, as the parser keeps it.
QJsonValue Parsed(const QByteArray& number) {
    return QJsonDocument::fromJson("{\"v\":" + number + "}").object().value(QLatin1String("v"));
}
}   // namespace

class TestJsonNumber : public QObject {
    Q_OBJECT

private slots:
    void read_data() {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<qint64>("int64");   // Int64 with -1 for missing
        QTest::addColumn<int>("asInt");      // Int with -1 for missing
        QTest::addColumn<qint64>("cut");     // Int64 cutting fractions, -1 for missing
        QTest::newRow("small") << QByteArray("42") << qint64(42) << 42 << qint64(42);
        QTest::newRow("negative") << QByteArray("-7") << qint64(-7) << -7 << qint64(-7);
        QTest::newRow("int's largest") << QByteArray("2147483647") << qint64(2147483647) << 2147483647
                                       << qint64(2147483647);
        QTest::newRow("past an int") << QByteArray("2147483648") << qint64(2147483648LL) << -1
                                     << qint64(2147483648LL);
        QTest::newRow("below an int") << QByteArray("-2147483649") << qint64(-2147483649LL) << -1
                                      << qint64(-2147483649LL);
        QTest::newRow("beyond 2^53, exact") << QByteArray("123456789012345678") << qint64(123456789012345678LL)
                                            << -1 << qint64(123456789012345678LL);
        QTest::newRow("64-bit largest") << QByteArray("9223372036854775807")
                                        << std::numeric_limits<qint64>::max() << -1
                                        << std::numeric_limits<qint64>::max();
        QTest::newRow("2^63") << QByteArray("9223372036854775808") << qint64(-1) << -1 << qint64(-1);
        QTest::newRow("-2^63 as a double") << QByteArray("-9.223372036854775808e18")
                                           << std::numeric_limits<qint64>::min() << -1
                                           << std::numeric_limits<qint64>::min();
        QTest::newRow("1e121") << QByteArray("1e121") << qint64(-1) << -1 << qint64(-1);
        QTest::newRow("-1e300") << QByteArray("-1e300") << qint64(-1) << -1 << qint64(-1);
        QTest::newRow("fraction") << QByteArray("300.9") << qint64(-1) << -1 << qint64(300);
        QTest::newRow("negative fraction") << QByteArray("-2.9") << qint64(-1) << -1 << qint64(-2);
        QTest::newRow("whole as a double") << QByteArray("3e2") << qint64(300) << 300 << qint64(300);
        QTest::newRow("text") << QByteArray("\"5\"") << qint64(-1) << -1 << qint64(-1);
        QTest::newRow("null") << QByteArray("null") << qint64(-1) << -1 << qint64(-1);
        QTest::newRow("true") << QByteArray("true") << qint64(-1) << -1 << qint64(-1);
    }
    void read() {
        QFETCH(QByteArray, number);
        QFETCH(qint64, int64);
        QFETCH(int, asInt);
        QFETCH(qint64, cut);
        const QJsonValue v = Parsed(number);
        QCOMPARE(JsonNumber::Int64(v, -1), int64);
        QCOMPARE(JsonNumber::Int(v, -1), asInt);
        QCOMPARE(JsonNumber::Int64(v, -1, JsonNumber::Fraction::Cut), cut);
    }

    // Infinite and not-a-number values (made in code; JSON text has none).
    void notFinite() {
        for (double d : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
            QCOMPARE(JsonNumber::Int64(QJsonValue(d), 7, JsonNumber::Fraction::Cut), qint64(7));
            QCOMPARE(JsonNumber::Int(QJsonValue(d), 7), 7);
        }
    }
};

QTEST_GUILESS_MAIN(TestJsonNumber)
#include "tst_jsonnumber.moc"
