/*
 * Checks each translation table except English in two ways, run once per language code from the
 * same data rows. initTestCase() runs the Python scanner once and keeps its JSON in m_report; if
 * that fails, Qt Test runs none of the tests below. tables() takes the file from disk, compares
 * every text with its key and then loads the same code through I18n. noTextMissing() does not open
 * the tables itself but goes by the scanner's report.
 */
#include "support/await.h"
#include "support/test_registry.h"

#include "i18n.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

namespace {

const QStringList &tableCodes()
{
    // Built on the first call and kept, so the returned reference stays valid for the loops over
    // it.
    static const QStringList codes = [] {
        QStringList out = I18n::supportedCodes();
        out.removeAll(QStringLiteral("en"));
        return out;
    }();
    return codes;
}

QString tablePath(const QString &code)
{
    return QStringLiteral(LURO_SOURCE_DIR "/assets/i18n/") + code + QStringLiteral(".json");
}

// The placeholders "{0}", "{1}", ... of a text, sorted, each as often as it occurs.
QStringList placeholders(const QString &text)
{
    // Matches "{0}" and "{12}" but not "{01}", and also Qt's own "%1" to "%99". "%0" is no
    // placeholder.
    static const QRegularExpression placeholder(QStringLiteral(R"(\{(?:0|[1-9][0-9]*)\}|%[1-9][0-9]?)"));
    QStringList out;
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        out << it.next().captured(0);
    // Sorted so that a translation may change the order: "{1} of {0}" equals "{0} of {1}", while a
    // dropped or doubled placeholder still differs.
    std::sort(out.begin(), out.end());
    return out;
}

// The text as a JSON string, so that line breaks and quotes show as escapes and each entry of a
// failure list stays on one line. QJsonDocument takes an array or object at the top, hence the
// array, whose two brackets are cut off again.
QString quoted(const QString &text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

} // namespace

// The shipped translation tables against the texts of the code: read as the program reads them,
// placeholders kept, and no text of the code missing (the scanner of scripts/i18n-texts.py finds them).
class TestTranslations : public QObject
{
    Q_OBJECT

    QJsonObject m_report;

private Q_SLOTS:
    void initTestCase()
    {
        QProcess scan;
        scan.start(QStringLiteral(LURO_PYTHON),
                   {QStringLiteral(LURO_SOURCE_DIR "/scripts/i18n-texts.py"), QStringLiteral("json"),
                    QStringLiteral("--source"), QStringLiteral(LURO_SOURCE_DIR)});
        // Also false when the interpreter could not be started, so that case ends here and not at
        // the exit code.
        QVERIFY2(scan.waitForFinished(120000), "the scanner did not finish");
        QVERIFY2(scan.exitCode() == 0, scan.readAllStandardError().constData());
        QJsonParseError error{};
        // Output that does not parse gives an empty object here; the check of the error below
        // reports it.
        m_report = QJsonDocument::fromJson(scan.readAllStandardOutput(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        // A scan that found next to nothing would report nothing missing either, and
        // noTextMissing() would pass without having compared anything.
        QVERIFY(m_report.value(QStringLiteral("texts")).toObject().size() > 100);
    }

    void tables_data()
    {
        QTest::addColumn<QString>("code");
        for (const QString &code : tableCodes())
            QTest::newRow(qPrintable(code)) << code;
    }

    // Qt's reader, as the program's: one object of texts, or the whole table is dropped.
    void tables()
    {
        QFETCH(QString, code);
        QFile file(tablePath(code));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QVERIFY(document.isObject());
        // Faults are gathered over the whole table, so one run lists them all.
        QStringList notText;
        QStringList otherPlaceholders;
        const QJsonObject table = document.object();
        for (auto it = table.begin(); it != table.end(); ++it) {
            // An empty translation is let through without comparing placeholders; a filled one
            // must have those of its key.
            if (!it.value().isString())
                notText << quoted(it.key());
            else if (!it.value().toString().isEmpty() && placeholders(it.value().toString()) != placeholders(it.key()))
                otherPlaceholders << quoted(it.key()) + QStringLiteral(" -> ") + quoted(it.value().toString());
        }
        QVERIFY2(notText.isEmpty(), qPrintable(QStringLiteral("values that are not text:\n  ") + notText.join(u"\n  ")));
        QVERIFY2(otherPlaceholders.isEmpty(),
                 qPrintable(QStringLiteral("translations whose placeholders differ from their text's:\n  ")
                            + otherPlaceholders.join(u"\n  ")));

        // The program reads the same table.
        I18n language;
        const auto done = awaitTask(language.load(code));
        QVERIFY2(done.ok(), qPrintable(done.errorMessage()));
        // An entry lost in loading would make the program's table smaller than the one read here.
        QCOMPARE(I18n::table().size(), table.size());
    }

    void noTextMissing_data() { tables_data(); }

    // A text of the code missing from a table fails with the list to add; keys that no code uses
    // any more are only reported.
    void noTextMissing()
    {
        QFETCH(QString, code);
        const QJsonObject texts = m_report.value(QStringLiteral("texts")).toObject();
        const QJsonObject report = m_report.value(QStringLiteral("languages")).toObject().value(code).toObject();
        const QJsonArray unused = report.value(QStringLiteral("unused")).toArray();
        // The size is cast because %lld needs a long long whatever the width of qsizetype.
        if (!unused.isEmpty())
            qInfo("%s: %lld keys no code uses", qPrintable(code), qlonglong(unused.size()));
        QStringList missing;
        for (const QJsonValue &text : report.value(QStringLiteral("missing")).toArray()) {
            // The brackets hold the first item that the report lists under this text.
            missing << quoted(text.toString()) + QStringLiteral("  (")
                           + texts.value(text.toString()).toArray().first().toString() + u')';
        }
        // One arg(code) fills both %2. The texts are appended after the arg() calls, so a "%1"
        // inside one of them is not replaced.
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 texts to add to assets/i18n/%2.json "
                                                              "(scripts/i18n-texts.py missing --lang %2):\n  ")
                                                   .arg(missing.size())
                                                   .arg(code)
                                               + missing.join(u"\n  ")));
    }
};
LURO_TEST(TestTranslations)

#include "tst_translations.moc"
