#include "support/test_registry.h"

#include "platform/ecma_regex.h"
#include "services/guide/literal_prefilter.h"
#include "services/guide/xmltv_text.h"

#include <QRandomGenerator>
#include <QTest>

// The quick text tests the parser and the classifier lean on, against Qt's own answers.
class TestGuideTextSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findAgreesWithIndexOf()
    {
        QRandomGenerator rng(11);
        const QString alphabet = u"<>/pgrame \u00e9\U0001F600"_qs;
        const QStringList needles = {u"<programme"_qs, u"</programme>"_qs, u"<"_qs, u">"_qs, u"ra"_qs, u"\U0001F600"_qs};
        for (int round = 0; round < 400; ++round) {
            QString text;
            const int length = int(rng.bounded(0, 80));
            for (int i = 0; i < length; ++i)
                text += alphabet[int(rng.bounded(alphabet.size()))];
            if (round % 3 == 0)
                text.insert(int(rng.bounded(text.size() + 1)), needles[round % needles.size()]);
            for (const QString &needle : needles) {
                for (qsizetype from : {qsizetype(0), qsizetype(1), qsizetype(7), text.size()}) {
                    QCOMPARE(XmltvText::find(text, needle, from), text.indexOf(needle, from));
                    QCOMPARE(XmltvText::find(text, needle[0].unicode(), from), text.indexOf(needle[0], from));
                }
            }
        }
    }

    void caseFreeContains()
    {
        QVERIFY(XmltvText::containsAsciiNoCase(u"Brand NEW series"_qs, QLatin1StringView("new")));
        QVERIFY(XmltvText::containsAsciiNoCase(u"LIVE"_qs, QLatin1StringView("live")));
        QVERIFY(!XmltvText::containsAsciiNoCase(u"Deliv"_qs, QLatin1StringView("live")));
        QVERIFY(!XmltvText::containsAsciiNoCase(u"l"_qs, QLatin1StringView("live")));
    }

    void literalsOfPatterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("literals");
        QTest::newRow("optional blank") << u"formula ?1|\\bf1\\b|moto ?gp"_qs << QStringList{u"formula"_qs, u"f1"_qs, u"moto"_qs};
        QTest::newRow("groups and classes") << u"fu(ß|ss)ball|f[uú]tbol|serie [ab]|(thursday|sunday) night football"_qs
                                          << QStringList{u"ball"_qs, u"tbol"_qs, u"serie "_qs, u" night football"_qs};
        QTest::newRow("any character and digits") << u"women.s super league|euro 20\\d\\d|racing\\b"_qs
                                                 << QStringList{u"s super league"_qs, u"euro 20"_qs, u"racing"_qs};
        QTest::newRow("escaped plus") << u"canal\\+ ?sport"_qs << QStringList{u"canal+"_qs};
        QTest::newRow("a branch without literal") << u"sport|^\\s*[\\[|(]?\\s*(us|ca)"_qs << QStringList{};
    }
    void literalsOfPatterns()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, literals);
        QCOMPARE(LiteralPrefilter::requiredLiterals(pattern), literals);
    }

    // Whatever the pattern matches, the first test lets through.
    void prefilterNeverHidesAMatch()
    {
        const QStringList patterns = {
            uR"(formula ?1|\bf1\b|grand prix|motogp|moto ?gp|indycar|nascar|\bbtcc\b|rally|superbike|formula e|\bwec\b|le mans|motorsport)"_qs,
            uR"(american football|college football|\bnfl\b|(thursday|sunday|monday) night football|baseball|ice hockey|\bhockey\b)"_qs,
            uR"(soccer|league (one|two)|serie [ab]|copa (america|libertadores)|scottish (prem|cup|league)|euro 20\d\d|fu(ß|ss)ball|women.s super league|f[uú]tbol|football)"_qs,
            uR"(\bnews\b|weather|shopping|religio|paid programming|infomercial|parliament)"_qs,
        };
        const QStringList texts = {
            u"formula1 monaco"_qs, u"formula 1"_qs, u"live f1"_qs, u"motogp"_qs, u"moto gp"_qs, u"monday night football"_qs,
            u"ice hockey"_qs, u"league one"_qs, u"serie b"_qs, u"copa america"_qs, u"scottish cup"_qs, u"euro 2024"_qs,
            u"fußball"_qs, u"fussball"_qs, u"women's super league"_qs, u"fútbol"_qs, u"evening news"_qs, u"weather"_qs,
            u"the history of football"_qs, u"secret garden"_qs, u"f 1"_qs, u"euro 2"_qs, u"newsday"_qs, u""_qs, u"f"_qs,
        };
        for (const QString &pattern : patterns) {
            const LiteralPrefilter filter(pattern);
            QVERIFY(!filter.literals().isEmpty());
            const QRegularExpression re = Ecma::regex(pattern);
            for (const QString &text : texts) {
                if (re.match(text).hasMatch())
                    QVERIFY2(filter.mayMatch(text), qPrintable(pattern + u" / "_qs + text));
            }
            QVERIFY(!filter.mayMatch(u"secret garden"_qs));
        }
    }

    // Where the literal test answers for a plain pattern, it answers as the pattern does; where it
    // cannot be sure (a line break or a surrogate under '.', a lone surrogate), it says so.
    void verdictsAgreeWithThePatterns()
    {
        const QStringList patterns = {
            uR"(formula ?1|\bf1\b|grand prix|moto ?gp|\bthe open\b|racing\b)"_qs,
            uR"((thursday|sunday|monday) night football|league (one|two)|serie [ab]|euro 20\d\d|fu(ß|ss)ball|f[uú]tbol)"_qs,
            uR"(women.s super league|canal\+ ?sport|\bnews\b|u&dave|e4)"_qs,
        };
        const QStringList texts = {
            u"formula1"_qs, u"formula 1"_qs, u"formula  1"_qs, u"f1"_qs, u"live f1 race"_qs, u"xf1"_qs, u"f1x"_qs, u"f1_"_qs,
            u"\u00e9f1\u00e9"_qs, u"f1\U0001F600"_qs, u"grand prix"_qs, u"motogp"_qs, u"moto gp"_qs, u"the open"_qs,
            u"the opener"_qs, u"bathe open"_qs, u"racing"_qs, u"racing2"_qs, u"horse racing."_qs, u"sunday night football"_qs,
            u"friday night football"_qs, u"league one"_qs, u"league three"_qs, u"serie b"_qs, u"serie c"_qs, u"euro 2024"_qs,
            u"euro 20x4"_qs, u"fußball"_qs, u"fussball"_qs, u"fútbol"_qs, u"futbol"_qs, u"women's super league"_qs,
            u"women\ns super league"_qs, u"women\U0001F600s super league"_qs, u"womens super league"_qs,
            u"canal+sport"_qs, u"canal+ sport"_qs, u"canal sport"_qs, u"evening news"_qs, u"newsday"_qs, u"news_"_qs,
            u"u&dave"_qs, u"be4"_qs, u""_qs, u"e"_qs, u"f1 "_qs + QChar(0xD800), QString(QChar(0xDC00)) + u" news"_qs,
        };
        for (const QString &pattern : patterns) {
            const LiteralPrefilter filter(pattern);
            QVERIFY2(filter.exact(), qPrintable(pattern));
            const QRegularExpression re = Ecma::regex(pattern);
            for (const QString &text : texts) {
                const bool matches = re.match(text).hasMatch();
                const LiteralPrefilter::Verdict verdict = filter.verdict(text);
                const QString where = pattern + u" / "_qs + text;
                if (verdict == LiteralPrefilter::Verdict::Yes)
                    QVERIFY2(matches, qPrintable(where));
                if (verdict == LiteralPrefilter::Verdict::No)
                    QVERIFY2(!matches, qPrintable(where));
                const bool unsureText = text.contains(u'\n') || XmltvText::hasSurrogate(text);
                if (!unsureText)
                    QVERIFY2(verdict != LiteralPrefilter::Verdict::Unsure, qPrintable(where));
            }
        }
        // Several patterns in one pass answer as each alone.
        QList<QStringView> views;
        for (const QString &pattern : patterns)
            views.append(pattern);
        views.append(u"sport|^\\s*(us|ca)"); // no plain alternation: a first test only
        const LiteralPrefilter together(views);
        for (const QString &text : texts) {
            const LiteralPrefilter::Verdicts verdicts = together.verdicts(text);
            for (int i = 0; i < int(patterns.size()); ++i)
                QCOMPARE(verdicts.of(i), LiteralPrefilter(patterns[i]).verdict(text));
            QVERIFY(verdicts.of(3) != LiteralPrefilter::Verdict::Yes);
        }
        QCOMPARE(together.verdicts(u"cricket"_qs).of(3), LiteralPrefilter::Verdict::Unsure);
        // Repeats, anchors and look-arounds are never answered for.
        for (const QString &pattern : {u"a+b"_qs, u"^live"_qs, u"close(?=x)"_qs, u"\\s*new:"_qs, u"[^a]bc"_qs})
            QVERIFY2(!LiteralPrefilter(pattern).exact(), qPrintable(pattern));
    }

    void hashAndSame()
    {
        const QString a = u"Sky Sports Premier League"_qs;
        const QString b = QString(a.constData(), a.size()); // a copy of its own
        QVERIFY(XmltvText::same(a, b));
        QCOMPARE(XmltvText::hash(a), XmltvText::hash(b));
        QVERIFY(!XmltvText::same(a, a.left(24)));
        QVERIFY(XmltvText::hash(a) != XmltvText::hash(a.left(24)));
        QVERIFY(XmltvText::hash(u"ab"_qs) != XmltvText::hash(u"ba"_qs));
    }
};
LURO_TEST(TestGuideTextSearch)

#include "tst_guide_text_search.moc"
