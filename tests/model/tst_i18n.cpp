/*
 * Checks the translation layer against small JSON tables written to a temporary asset folder, so
 * most results don't depend on the shipped files. Before each test, init() points the asset root
 * at that folder and rewrites the German table; afterwards cleanup() returns to English and
 * restores the shipped root. The tests load through one shared I18n object but read through static
 * functions, so a loaded language stays visible until something replaces it. Loading is
 * asynchronous, and load() waits for the task so that the lines after it see the finished state.
 */
#include "support/await.h"
#include "support/test_registry.h"

#include "i18n.h"
#include "models/media.h"
#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Qt Test runs the private slots as tests, except init(), cleanup() and initTestCase(), which it
// calls around them, and the _data() slots, which supply the rows for the test of the same name.
class TestI18n : public QObject
{
    Q_OBJECT

    QTemporaryDir m_assets;
    // The asset root as it was before init() first replaced it. cleanup() puts it back, and
    // shippedTables() reads the real tables from it.
    QString m_shippedAssets;
    I18n m_language;

    // Truncate replaces a table left by an earlier test, and the file is closed when it goes out
    // of scope, before a load can read it.
    void writeTable(const QString &code, const QByteArray &content)
    {
        QDir(m_assets.path()).mkpath(QStringLiteral("i18n"));
        QFile file(m_assets.path() + QStringLiteral("/i18n/") + code + QStringLiteral(".json"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // Checks only that the task reports no error. Unsupported codes and unreadable tables don't
    // count as errors, so a test has to look at current() and table() to learn what was loaded.
    void load(const QString &code)
    {
        const auto done = awaitTask(m_language.load(code));
        QVERIFY2(done.ok(), qPrintable(done.errorMessage()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_assets.isValid());
        m_shippedAssets = AppPaths::assetRoot();
    }
    void init()
    {
        AppPaths::setAssetRoot(m_assets.path());
        // Each entry serves a case: a singular with its own key, an empty value, swapped
        // placeholders, and a month name that prettyDate() looks up.
        writeTable(QStringLiteral("de"), R"({"{0} channels":"{0} Kanäle","1 channel":"1 Kanal","Back":"",)"
                                            R"("{0} of {1}":"{1}: {0}","Mar":"März"})");
    }
    void cleanup()
    {
        // Runs after each data row too, so every row starts in English.
        load(QStringLiteral("en"));
        AppPaths::setAssetRoot(m_shippedAssets);
    }

    // The English text is itself the lookup key, so an empty table still gives the right words.
    // Only 1 takes the singular; 0 takes the plural, as 12 does.
    void englishNeedsNoTable()
    {
        QCOMPARE(I18n::current(), QStringLiteral("en"));
        QVERIFY(I18n::table().isEmpty());
        QCOMPARE(Luro::trChannels(12), QStringLiteral("12 channels"));
        QCOMPARE(Luro::trChannels(1), QStringLiteral("1 channel"));
        QCOMPARE(Luro::trChannels(0), QStringLiteral("0 channels"));
    }

    // An empty or absent entry falls back to its key. Arguments go in after the lookup and by
    // number: "{1}: {0}" with 3 and 10 gives "10: 3".
    void translatesThroughTheTable()
    {
        load(QStringLiteral("de"));
        QCOMPARE(I18n::current(), QStringLiteral("de"));
        QCOMPARE(I18n::locale().language(), QLocale::German);
        QCOMPARE(Luro::trChannels(12), QStringLiteral("12 Kanäle"));
        QCOMPARE(Luro::trChannels(1), QStringLiteral("1 Kanal"));
        QCOMPARE(Luro::tr(QStringLiteral("Back")), QStringLiteral("Back")); // empty entry
        QCOMPARE(Luro::tr(QStringLiteral("Not in the table")), QStringLiteral("Not in the table"));
        QCOMPARE(Luro::tr(QStringLiteral("{0} of {1}"), {3, 10}), QStringLiteral("10: 3"));
        QCOMPARE(prettyDate(QStringLiteral("2024-03-07")), QStringLiteral("7 März 2024"));
    }

    void readersFollowTheNewestOwner()
    {
        load(QStringLiteral("de"));
        auto other = std::make_unique<I18n>();
        QCOMPARE(I18n::current(), QStringLiteral("en")); // a new owner starts in English
        QCOMPARE(Luro::trChannels(1), QStringLiteral("1 channel"));
        auto pending = other->load(QStringLiteral("de"));
        other.reset(); // gone while its table is still being read
        // The task has to finish without error although the object that started it is already
        // destroyed.
        QVERIFY(awaitTask(std::move(pending)).ok());
        QCOMPARE(I18n::current(), QStringLiteral("de"));
        QCOMPARE(Luro::trChannels(1), QStringLiteral("1 Kanal"));
    }

    // German is loaded first, so the empty table shows that its entries were dropped and not
    // merely never there.
    void unsupportedCodeBecomesEnglish()
    {
        load(QStringLiteral("de"));
        load(QStringLiteral("ja"));
        QCOMPARE(I18n::current(), QStringLiteral("en"));
        QVERIFY(I18n::table().isEmpty());
        QCOMPARE(Luro::trChannels(2), QStringLiteral("2 channels"));
    }

    // An unreadable table leaves the interface in English, in the chosen language's direction.
    void unreadableTables_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("content"); // null: no file
        // Needs a code that no test here writes a table for, because the folder is kept from one
        // test to the next.
        QTest::newRow("missing file") << QStringLiteral("pl") << QByteArray();
        QTest::newRow("bad JSON") << QStringLiteral("ar") << QByteArray(R"({"Back": "رجوع")");
        QTest::newRow("top level a list") << QStringLiteral("fr") << QByteArray(R"(["Back"])");
        // One bad value discards the whole table, so "Back" doesn't become "Terug" either.
        QTest::newRow("value not text") << QStringLiteral("nl") << QByteArray(R"({"Back":"Terug","{0} channels":3})");
    }
    void unreadableTables()
    {
        QFETCH(QString, code);
        QFETCH(QByteArray, content);
        if (!content.isNull())
            writeTable(code, content);
        load(QStringLiteral("de"));
        load(code);
        // The requested code is kept even though its table failed, unlike an unsupported code,
        // which turns into "en".
        QCOMPARE(I18n::current(), code);
        QVERIFY(I18n::table().isEmpty());
        QCOMPARE(Luro::tr(QStringLiteral("Back")), QStringLiteral("Back"));
        QCOMPARE(I18n::rtl(), code == QStringLiteral("ar"));
    }

    // Starting from English, the codes in effect are de, de, en, en; only the first and third
    // loads differ from the one before, hence two signals.
    void changesOnlyOnADifferentCode()
    {
        QSignalSpy spy(&m_language, &I18n::changes);
        load(QStringLiteral("de"));
        load(QStringLiteral("de"));
        load(QStringLiteral("en"));
        load(QStringLiteral("xx")); // becomes "en" again
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("de"));
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("en"));
    }

    // The German table is read in the background; English completes at once. The earlier load
    // must not overwrite the later one when its read comes back.
    void laterLoadWins()
    {
        auto german = m_language.load(QStringLiteral("de"));
        load(QStringLiteral("en"));
        // The overtaken task still ends with ok(), so its result doesn't tell a caller that German
        // wasn't applied.
        const auto done = awaitTask(std::move(german));
        QVERIFY(done.ok());
        QCOMPARE(I18n::current(), QStringLiteral("en"));
        QVERIFY(I18n::table().isEmpty());
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("result");
        QTest::newRow("count") << "{0} channels" << QStringList{"12"} << "12 channels";
        QTest::newRow("no arguments") << "{0} channels" << QStringList{} << "{0} channels";
        QTest::newRow("moved") << "{1} before {0}" << QStringList{"a", "b"} << "b before a";
        QTest::newRow("repeated") << "{0}-{0}" << QStringList{"ab"} << "ab-ab";
        // Inserted text isn't scanned again: "{0}" becomes "{1}" and stays so, while the
        // template's own "{1}" becomes "x".
        QTest::newRow("argument holds a later placeholder") << "{0} and {1}" << QStringList{"{1}", "x"} << "{1} and x";
        QTest::newRow("argument holds its own placeholder") << "[{0}]" << QStringList{"{0}"} << "[{0}]";
        QTest::newRow("argument missing") << "{0} of {2}" << QStringList{"a", "b"} << "a of {2}";
        // The split gives eleven arguments, so index 10 is "ten". Stopping after one digit would
        // miss it.
        QTest::newRow("two digits") << "{10}{1}" << QString("0 1 2 3 4 5 6 7 8 9 ten").split(u' ') << "ten1";
        QTest::newRow("leading zero is no placeholder") << "{01}" << QStringList{"a", "b"} << "{01}";
        QTest::newRow("braces around") << "{{0}}" << QStringList{"x"} << "{x}";
        QTest::newRow("not placeholders") << "{ 0} {0 {} {" << QStringList{"x"} << "{ 0} {0 {} {";
    }
    void placeholders()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, args);
        QFETCH(QString, result);
        Luro::TextArgs textArgs;
        for (const QString &arg : args)
            textArgs << arg;
        // English has no table entries, so the text passes the lookup unchanged and only the
        // filling in of arguments is tested.
        QCOMPARE(I18n::t(text, textArgs), result);
    }

    void argumentForms()
    {
        const QString all = QStringLiteral("{0}|{1}|{2}|{3}|{4}|{5}|{6}|{7}");
        const std::vector<int> three(3);
        const QString text = QStringLiteral("text");
        // Each argument has its own C++ type. The first number doesn't fit in 32 bits, size()
        // passes an unsigned size, and 1e20 must be written out in full, without an exponent.
        QCOMPARE(Luro::tr(all, {qint64(1'709'841'600'000), -3, three.size(), 7L, 2.5, 1e20,
                                QLatin1String("latin"), QStringView(text)}),
                 QStringLiteral("1709841600000|-3|3|7|2.5|100000000000000000000|latin|text"));
        QCOMPARE(Luro::tr("{0}{1}", {"utf-8 é", QChar(u'!')}), QStringLiteral("utf-8 é!"));
    }

    void directionWrappers_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("en") << QStringLiteral("en") << false;
        QTest::newRow("de") << QStringLiteral("de") << false;
        QTest::newRow("ar") << QStringLiteral("ar") << true;
    }
    void directionWrappers()
    {
        QFETCH(QString, code);
        QFETCH(bool, wraps);
        // An empty object is enough, because the direction comes from the code and not from the
        // table's content.
        writeTable(QStringLiteral("ar"), "{}");
        load(code);
        QCOMPARE(I18n::rtl(), wraps);
        const QString name = QStringLiteral("BBC One");
        QCOMPARE(Luro::bidi(QString()), QString());
        QCOMPARE(Luro::ltrText(QString()), QString());
        // In Unicode, U+2068 lets the text's first strong character choose its direction, U+2066
        // forces left to right, which keeps a time range in order, and U+2069 closes either one.
        // Empty text gets no marks at all.
        QCOMPARE(Luro::bidi(name), wraps ? QChar(0x2068) + name + QChar(0x2069) : name);
        QCOMPARE(Luro::ltrText(QStringLiteral("20:00–21:00")),
                 wraps ? QChar(0x2066) + QStringLiteral("20:00–21:00") + QChar(0x2069) : QStringLiteral("20:00–21:00"));
    }

    // The territory is ignored, so pt_BR gives "pt". A language outside the supported ones gives
    // "en", as does the C locale.
    void deviceDefault_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("code");
        QTest::newRow("Portuguese (Brazil)") << "pt_BR" << "pt";
        QTest::newRow("German (Austria)") << "de_AT" << "de";
        QTest::newRow("Arabic (Egypt)") << "ar_EG" << "ar";
        QTest::newRow("Turkish") << "tr_TR" << "tr";
        QTest::newRow("Japanese") << "ja_JP" << "en";
        QTest::newRow("retired Hebrew code") << "iw_IL" << "en";
        QTest::newRow("C locale") << "C" << "en";
    }
    void deviceDefault()
    {
        QFETCH(QString, device);
        QFETCH(QString, code);
        QCOMPARE(I18n::deviceDefault(QLocale(device)), code);
    }

    void supportedLanguages()
    {
        const QStringList codes = QString("en es de fr it pt nl pl tr ar").split(u' ');
        QCOMPARE(I18n::supportedCodes(), codes);
        const QList<QLocale> locales = I18n::supported();
        QCOMPARE(locales.size(), 10);
        // Codes and locales are matched by index, so a new language has to take the same place in
        // both lists.
        for (int i = 0; i < codes.size(); ++i)
            QCOMPARE(QLocale::languageToCode(locales[i].language()), codes[i]);
        QCOMPARE(I18n::languages().at(9).name, QStringLiteral("العربية"));
    }

    // Every shipped table is a readable JSON object.
    void shippedTables()
    {
        // init() has just set the temporary root, so the shipped one has to be put back before its
        // files can be found.
        AppPaths::setAssetRoot(m_shippedAssets);
        for (const QString &code : I18n::supportedCodes()) {
            if (code == QStringLiteral("en"))
                continue;
            QFile file(AppPaths::asset(QStringLiteral("i18n/") + code + QStringLiteral(".json")));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            QVERIFY2(QJsonDocument::fromJson(file.readAll()).isObject(), qPrintable(code));
            // load() also succeeds on a broken table and still reports the code as current, so it
            // is the direct parse above that proves the file readable.
            load(code);
            QCOMPARE(I18n::current(), code);
        }
    }

    void epoch()
    {
        QSignalSpy spy(&m_language, &I18n::epochChanged);
        // Compares with the starting value instead of a fixed number, since the epoch may have
        // moved already.
        const int before = I18n::epoch();
        m_language.advanceEpoch();
        QCOMPARE(I18n::epoch(), before + 1);
        m_language.setEpoch(before + 1); // no change, no notice
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), before + 1);
    }
};
LURO_TEST(TestI18n)

#include "tst_i18n.moc"
