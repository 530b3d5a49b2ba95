#include "support/test_registry.h"

#include "services/signin/login_details.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <cmath>

using namespace LoginDetailsReader;

namespace {

// A word of 20 pixels' height, about 9 pixels a letter.
ReadWord word(const char *text, double left, double top, int line, double height = 20)
{
    const QString t = QString::fromUtf8(text);
    return ReadWord{t, left, top, left + 9.0 * double(t.size()), top + height, line};
}

QStringList rowTexts(const QList<Row> &rows)
{
    QStringList out;
    for (const Row &row : rows) {
        QStringList cells;
        for (const Cell &cell : row)
            cells << cell.text;
        out << cells.join(QStringLiteral(" | "));
    }
    return out;
}

} // namespace

class TestLoginDetails : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sameRowAndBelow()
    {
        QCOMPARE(fromPlaces(rows({word("Username", 0, 0, 0), word("ann", 300, 0, 0)})).username, QStringLiteral("ann"));
        // A label followed by a label takes its value from below.
        const LoginDetails below = fromPlaces(rows({word("Username", 0, 0, 0), word("Password", 300, 0, 0),
                                                    word("ann", 0, 40, 1), word("pw123", 300, 40, 1)}));
        QCOMPARE(below.username, QStringLiteral("ann"));
        QCOMPARE(below.password, QStringLiteral("pw123"));
    }

    void headerRows()
    {
        // A header of two labels and a heading: the values come from the row below, never from the right.
        const LoginDetails header = fromPlaces(rows({word("Username", 0, 0, 0), word("Password", 200, 0, 0),
                                                     word("Status", 400, 0, 0), word("ann", 0, 40, 1),
                                                     word("pw123", 200, 40, 1), word("Active", 400, 40, 1)}));
        QCOMPARE(header.username, QStringLiteral("ann"));
        QCOMPARE(header.password, QStringLiteral("pw123"));
        // "Username" and "Status" fill their row: a header, so "Status" is no value.
        QCOMPARE(fromPlaces(rows({word("Username", 0, 0, 0), word("Status", 300, 0, 0), word("bob", 0, 40, 1)})).username,
                 QStringLiteral("bob"));
    }

    void farValuesAreNotTaken()
    {
        // More than 7 label heights below.
        QCOMPARE(fromPlaces(rows({word("Username", 0, 0, 0), word("ann", 0, 170, 1)})).username, QString());
        // Five rows down.
        QList<ReadWord> words{word("Username", 0, 0, 0)};
        for (int i = 1; i <= 4; ++i)
            words << word("zzz", 1000, 25.0 * i, i);
        words << word("ann", 0, 125, 5);
        QCOMPARE(fromPlaces(rows(words)).username, QString());
    }

    void skewIsTakenOut()
    {
        // Every line slopes down by 0.1: a label and its value far to the right still meet.
        QList<ReadWord> words;
        const auto sloped = [](const char *text, double left, double top, int line) {
            return word(text, left, top + 0.1 * left, line);
        };
        words << sloped("Server", 0, 0, 0) << sloped("abc.test", 400, 0, 0);
        words << sloped("Username", 0, 30, 1) << sloped("ann", 400, 30, 1);
        words << sloped("Password", 0, 60, 2) << sloped("pw123", 400, 60, 2);
        const QList<Row> found = rows(words);
        QCOMPARE(rowTexts(found), QStringList({QStringLiteral("Server | abc.test"), QStringLiteral("Username | ann"),
                                               QStringLiteral("Password | pw123")}));
        const LoginDetails got = readLoginDetails(QString(), words);
        QCOMPARE(got.toJson(), (LoginDetails{QStringLiteral("abc.test"), QStringLiteral("ann"), QStringLiteral("pw123")}.toJson()));
    }

    // A first word without height over a second straight below it gives no slope (it would be
    // infinite, and sort the rows into nonsense); the straight line beside it sets the skew.
    void wordsWithoutHeightGiveNoSlope()
    {
        const QList<ReadWord> words{ReadWord{QStringLiteral("a"), 0, 10, 10, 10, 0},
                                    ReadWord{QStringLiteral("b"), 0, 50, 10, 60, 0},
                                    ReadWord{QStringLiteral("c"), 0, 70, 10, 60, 0},
                                    word("Username", 0, 100, 1), word("ann", 300, 100, 1)};
        const QList<Row> found = rows(words);
        QVERIFY(rowTexts(found).contains(QStringLiteral("Username | ann")));
        QCOMPARE(fromPlaces(found).username, QStringLiteral("ann"));
        for (const Row &row : found) {
            for (const Cell &cell : row)
                QVERIFY(std::isfinite(cell.top) && std::isfinite(cell.bottom));
        }
    }

    void combination()
    {
        // The table's server wins over the text's; a field only the text has is still filled.
        const LoginDetails got = readLoginDetails(QStringLiteral("Server: other.test\nPassword: pw123"),
                                                  {word("Server", 0, 0, 0), word("abc.test", 300, 0, 0)});
        QCOMPARE(got.server, QStringLiteral("abc.test"));
        QCOMPARE(got.password, QStringLiteral("pw123"));
        // An empty word list gives the text reader's result after the final step.
        QCOMPARE(readLoginDetails(QStringLiteral("Username: ann smith")).username, QStringLiteral("ann_smith"));
    }

    void finalStep()
    {
        const LoginDetails link = finish({QStringLiteral("https://abc.test:8443/get.php?username=ann&password=pw1"),
                                          QStringLiteral("x"), QStringLiteral("y")});
        QCOMPARE(link.toJson(), (LoginDetails{QStringLiteral("https://abc.test:8443"), QStringLiteral("ann"),
                                              QStringLiteral("pw1")}.toJson()));
        const LoginDetails ftp = finish({QStringLiteral("ftp://abc.test/?username=ann&password=pw1"), {}, {}});
        QCOMPARE(ftp.username, QString());
        const QList<std::pair<QString, QString>> users{
            {QStringLiteral("ann smith"), QStringLiteral("ann_smith")}, {QStringLiteral("ann. smith"), QStringLiteral("ann.smith")},
            {QStringLiteral("ann -smith"), QStringLiteral("ann-smith")}, {QStringLiteral("a b c"), QStringLiteral("a b c")}};
        for (const auto &[in, out] : users)
            QCOMPARE(finish({{}, in, {}}).username, out);
        QCOMPARE(finish({{}, {}, QStringLiteral("ab cd")}).password, QStringLiteral("abcd"));
        QCOMPARE(finish({{}, {}, QStringLiteral("a bcd")}).password, QStringLiteral("a bcd"));
        QCOMPARE(finish({{}, QStringLiteral("ann"), QStringLiteral("ann")}).password, QString());
        QCOMPARE(finish({{}, QStringLiteral("ann"), QStringLiteral("• ann")}).password, QString());
    }

    void valuesForFields()
    {
        QCOMPARE(valueFor(QStringLiteral("server"), QStringLiteral("http://abc . test")), QStringLiteral("http://abc.test"));
        QCOMPARE(valueFor(QStringLiteral("server"), QStringLiteral("abc")), QString());
        QCOMPARE(valueFor(QStringLiteral("username"), QStringLiteral("Status")), QString());
        QCOMPARE(valueFor(QStringLiteral("username"), QStringLiteral("Password")), QString());
        QCOMPARE(valueFor(QStringLiteral("username"), QStringLiteral("• ann")), QStringLiteral("ann"));
    }
};

LURO_TEST(TestLoginDetails)
#include "tst_login_details.moc"
