#include "support/test_registry.h"

#include "services/guide/guide_smarts.h"

#include <QTest>

namespace {

GProg prog(const QString &title, const QStringList &cats = {}, int minutes = 60, std::optional<QString> desc = std::nullopt)
{
    return GProg{u"c"_qs, title, std::move(desc), 1'000'000, 1'000'000 + qint64(minutes) * 60, cats};
}

} // namespace

class TestGuideSmarts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void kinds()
    {
        QCOMPARE(sportKindNames.size(), size_t(11));
        QCOMPARE(sportKindNames[0], u"Football");
        QCOMPARE(sportKindNames[8], u"NFL & US Sports");
        QCOMPARE(sportKindNames[10], u"Other sport");
    }

    void classify_data()
    {
        QTest::addColumn<GProg>("p");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("sport"); // empty: not sport
        QTest::addColumn<int>("score");
        const auto row = [](const char *name, GProg p, const char *channel, const char *sport, int score) {
            QTest::newRow(name) << p << QString::fromUtf8(channel) << QString::fromUtf8(sport) << score;
        };
        // Football and the versus rule.
        row("versus on a sport channel", prog(u"Arsenal v Chelsea"_qs, {}, 120), "Sky Sports Premier League", "Football", 7);
        row("versus on a US channel", prog(u"Arsenal v Chelsea"_qs, {}, 120), "ESPN", "NFL & US Sports", 7);
        row("soccer word on a US channel", prog(u"Premier League: Arsenal v Chelsea"_qs, {}, 120), "ESPN", "Football", 7);
        row("football documentary", prog(u"The History of Football"_qs), "History Channel", "", 1);
        row("football with sport category", prog(u"The History of Football"_qs, {u"sport"_qs}), "History Channel", "Football", 1);
        row("versus with sport category", prog(u"Lions v Tigers"_qs, {u"sport"_qs}), "Channel X", "Football", 7);
        row("versus on a mixed channel", prog(u"Lions v Tigers"_qs, {u"sport"_qs}), "Sky Sports Mix", "Other sport", 7);
        row("sport category alone", prog(u"Gladiators Final"_qs, {u"sport"_qs}), "Channel X", "Other sport", 1);
        row("US group prefix", prog(u"Lions v Tigers"_qs, {u"sport"_qs}), "US: Channel X", "NFL & US Sports", 7);
        // The rule table and its order.
        row("NFL before Football", prog(u"NFL Sunday Night Football"_qs, {}, 180), "Channel X", "NFL & US Sports", 1);
        row("american football", prog(u"College Football Live"_qs, {}, 180), "Channel X", "NFL & US Sports", 1);
        row("motorsport", prog(u"Formula 1: Monaco Grand Prix"_qs, {}, 120), "Sky Sports F1", "F1 & Motorsport", 1);
        row("boxing and ufc", prog(u"UFC Fight Night"_qs), "TNT Sports 1", "Boxing & UFC", 1);
        row("rugby", prog(u"Live: Six Nations Rugby (New)"_qs, {}, 120), "BBC One", "Rugby", 12);
        row("cricket before football", prog(u"Cricket: England v India"_qs, {}, 300), "Sky Sports Cricket", "Cricket", 7);
        row("darts before championship", prog(u"World Darts Championship"_qs), "Channel X", "Darts & Snooker", 1);
        row("golf by category", prog(u"The Masters"_qs, {u"golf"_qs}), "Sky Sports Golf", "Golf", 1);
        row("golf channel, no marker", prog(u"The Masters"_qs), "Sky Sports Golf", "", 1);
        row("golf channel names the kind", prog(u"The Masters"_qs, {u"sport"_qs}), "Sky Sports Golf", "Golf", 1);
        row("tennis", prog(u"Wimbledon Highlights"_qs), "BBC Two", "Tennis", 3);
        row("racing with context", prog(u"Cheltenham Festival"_qs), "Racing TV", "Racing", 1);
        row("racing without context", prog(u"Cheltenham Festival"_qs), "Channel X", "", 1);
        row("racing from the channel", prog(u"The Big Day"_qs, {u"sport"_qs}), "Racing TV", "Racing", 1);
        // Filler and filters.
        row("off air", prog(u"Off Air"_qs, {u"sport"_qs}), "Sky Sports News", "", 0);
        row("tba", prog(u"TBA"_qs, {u"football"_qs}, 120), "BBC One", "", 0);
        row("teleshopping", prog(u"Teleshopping"_qs, {}, 120), "BBC One", "", 0);
        row("film channel 24 minutes", prog(u"Casablanca"_qs, {}, 24), "Classic Movies", "", 0);
        row("film channel 25 minutes", prog(u"Casablanca"_qs, {}, 25), "Classic Movies", "", 4);
        row("film channel 55 minutes", prog(u"Casablanca"_qs, {}, 55), "Classic Movies", "", 5);
        row("over 300 minutes", prog(u"Casablanca"_qs, {}, 301), "Classic Movies", "", 0);
        row("300 minutes", prog(u"Casablanca"_qs, {}, 300), "Classic Movies", "", 5);
        row("film category", prog(u"Casablanca"_qs, {u"movie"_qs, u"drama"_qs}), "Channel X", "", 5);
        row("weather title", prog(u"Weather"_qs), "Channel X", "", 0);
        row("weather with sport", prog(u"Sport Weather"_qs), "Channel X", "", 1);
        row("news category", prog(u"Evening Show"_qs, {u"news"_qs}), "BBC One", "", 0);
        row("big channel", prog(u"Evening Show"_qs), "BBC One HD", "", 3);
        // New and live markers.
        row("new in the description", prog(u"Evening Show"_qs, {}, 30, u"Brand new series."_qs), "Channel X", "", 3);
        row("new category", prog(u"Evening Show"_qs, {u"new series"_qs}, 30), "Channel X", "", 3);
        row("premiere title", prog(u"Series Premiere: The Show"_qs, {}, 30), "Channel X", "", 3);
        row("live in the description", prog(u"Arsenal Highlights"_qs, {u"football"_qs}, 60, u"Live coverage of the match."_qs),
            "Channel X", "Football", 7);
        row("live but not sport", prog(u"Live from London"_qs, {}, 60), "Channel X", "", 1);
        row("live title on sport channel", prog(u"Live Mystery"_qs, {}, 60), "Eurosport 1", "Other sport", 7);
    }
    void classify()
    {
        QFETCH(GProg, p);
        QFETCH(QString, channel);
        QFETCH(QString, sport);
        QFETCH(int, score);
        const std::optional<QString> kind = GuideSmarts::sportOf(p, channel);
        QCOMPARE(kind.value_or(QString()), sport);
        QCOMPARE(GuideSmarts::pickScore(p, channel), score);
        const GuideClassification whole = classifyGuide({p}, {{p.channel, channel}});
        QCOMPARE(int(whole.sportKinds.at(0)), int(GuideSmarts::sportKind(p, channel)));
        QCOMPARE(int(whole.pickScores.at(0)), score);
    }

    // Every filler word of the pattern, alone or leading a longer title, is filler; a word that
    // only begins with one is not.
    void junk_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("junk");
        for (const char *word : {"Off Air", "OffAir", "off air", "Close", "CLOSE", "Closedown", "No Event", "To Be Announced",
                                 "TBA", "tbc", "Coming Up", "Programme Start", "Programmes Start", "Station Close",
                                 "Teleshopping", "No Information", "No Programme"}) {
            QTest::addRow("%s", word) << QString::fromLatin1(word) << true;
            if (QByteArrayView(word).compare("Close", Qt::CaseInsensitive) != 0)
                QTest::addRow("%s: more", word) << QString::fromLatin1(word) + u": Back at 6am"_qs << true;
        }
        QTest::newRow("close with punctuation") << u"Close."_qs << true;
        QTest::newRow("station close later") << u"Station Close at 1am"_qs << true;
        QTest::newRow("Closer") << u"Closer"_qs << false;
        QTest::newRow("Close Encounters") << u"Close Encounters of the Third Kind"_qs << false;
        QTest::newRow("Close-Up") << u"Close-Up"_qs << false;
        QTest::newRow("Closet Cases") << u"Closet Cases"_qs << false;
        QTest::newRow("Tbilisi") << u"Tbilisi Grand Tour"_qs << false;
        QTest::newRow("Offairs") << u"Offairs of State"_qs << false;
        QTest::newRow("Teleshoppingland") << u"Teleshoppingland"_qs << false;
        QTest::newRow("Coming Upstairs") << u"Coming Upstairs"_qs << false;
        QTest::newRow("not at the start") << u"The Show: TBA"_qs << false;
        // Letters beyond ASCII that fold to a filler word's letter without case.
        QTest::newRow("long s") << u"\u017Ftation Close"_qs << true;
        QTest::newRow("long s inside") << u"Tele\u017Fhopping"_qs << true;
        QTest::newRow("other letters") << u"T\u00E9l\u00E9shopping"_qs << false;
    }
    void junk()
    {
        QFETCH(QString, title);
        QFETCH(bool, junk);
        const GProg p = prog(title, {u"sport"_qs}, 120);
        QCOMPARE(GuideSmarts::isJunk(p), junk);
        // Filler is never sport and scores 0; the same title otherwise is sport and scores.
        QCOMPARE(GuideSmarts::sportOf(p, u"Channel X"_qs).has_value(), !junk);
        QCOMPARE(GuideSmarts::pickScore(p, u"BBC One"_qs) > 0, !junk);
        QCOMPARE(int(classifyGuide({p}, {{p.channel, u"BBC One"_qs}}).pickScores.at(0)) > 0, !junk);
    }

    void liveEvent_data()
    {
        QTest::addColumn<GProg>("p");
        QTest::addColumn<bool>("live");
        QTest::newRow("live: title") << prog(u"LIVE: Match"_qs) << true;
        QTest::newRow("(live)") << prog(u"Final (Live)"_qs) << true;
        QTest::newRow("leading live") << prog(u"  Live Darts"_qs) << true;
        QTest::newRow("delivery is not live") << prog(u"Delivery Man"_qs) << false;
        QTest::newRow("versus") << prog(u"Leeds vs. Hull"_qs) << true;
        QTest::newRow("at") << prog(u"Jets at Bills"_qs) << true;
        QTest::newRow("live in description") << prog(u"Final"_qs, {}, 60, u"Live from Wembley"_qs) << true;
        QTest::newRow("plain") << prog(u"Final Score"_qs) << false;
    }
    void liveEvent()
    {
        QFETCH(GProg, p);
        QFETCH(bool, live);
        QCOMPARE(GuideSmarts::isLiveEvent(p), live);
    }

    // The whole-guide pass (with its caches) agrees with the one-programme tests, and leaves
    // programmes of unknown channels at 0.
    void wholeGuide()
    {
        const QStringList titles = {u"Arsenal v Chelsea"_qs, u"Live: Six Nations Rugby (New)"_qs, u"Off Air"_qs,
                                    u"The Masters"_qs, u"Casablanca"_qs, u"Weather"_qs, u"NFL Sunday Night Football"_qs};
        const QList<QStringList> categories = {{}, {u"sport"_qs}, {u"golf"_qs}, {u"movie"_qs}, {u"news"_qs}};
        const QStringList channels = {u"Sky Sports Golf"_qs, u"ESPN"_qs, u"BBC One"_qs, u"Classic Movies"_qs, u"Sky Sports Mix"_qs};
        GProgList progs;
        GuideNames names;
        for (int c = 0; c < channels.size(); ++c)
            names.insert(u"ch%1"_qs.arg(c), channels[c]);
        for (int i = 0; i < 600; ++i) {
            GProg p = prog(titles[i % titles.size()], categories[i % categories.size()], 20 + (i * 7) % 300,
                           i % 4 ? std::nullopt : std::optional<QString>(u"Live coverage, brand new"_qs));
            p.channel = u"ch%1"_qs.arg(i % (channels.size() + 1)); // one reference in six has no name
            progs.append(p);
        }
        const GuideClassification whole = classifyGuide(progs, names);
        QCOMPARE(whole.sportKinds.size(), progs.size());
        QCOMPARE(whole.pickScores.size(), progs.size());
        int named = 0;
        for (qsizetype i = 0; i < progs.size(); ++i) {
            const auto name = names.constFind(progs[i].channel);
            if (name == names.cend()) {
                QCOMPARE(int(whole.sportKinds[i]), 0);
                QCOMPARE(int(whole.pickScores[i]), 0);
                continue;
            }
            ++named;
            QCOMPARE(int(whole.sportKinds[i]), int(GuideSmarts::sportKind(progs[i], *name)));
            QCOMPARE(int(whole.pickScores[i]), GuideSmarts::pickScore(progs[i], *name));
        }
        QCOMPARE(named, 500);
    }

    // A guide large enough to be classified on several threads gives what one thread gives.
    void largeGuideOnThreads()
    {
        const QStringList titles = {u"Arsenal v Chelsea"_qs, u"Live: Six Nations Rugby (New)"_qs, u"Off Air"_qs, u"Casablanca"_qs,
                                    u"Weather"_qs, u"The Masters"_qs};
        const QStringList channels = {u"Sky Sports Golf"_qs, u"ESPN"_qs, u"BBC One"_qs, u"Classic Movies"_qs};
        GuideNames names;
        for (int c = 0; c < channels.size(); ++c)
            names.insert(u"ch%1"_qs.arg(c), channels[c]);
        GProgList progs;
        const int count = 160'001;
        progs.reserve(count);
        for (int i = 0; i < count; ++i) {
            GProg p = prog(titles[(i / 7) % titles.size()], i % 3 ? QStringList{u"sport"_qs} : QStringList{}, 20 + (i % 11) * 10,
                           i % 5 ? std::nullopt : std::optional<QString>(u"Brand new"_qs));
            p.channel = u"ch%1"_qs.arg((i / 1000) % (channels.size() + 1));
            progs.append(p);
        }
        const GuideClassification whole = classifyGuide(progs, names);
        for (qsizetype i = 0; i < progs.size(); i += 97) {
            const auto name = names.constFind(progs[i].channel);
            const int kind = name == names.cend() ? 0 : GuideSmarts::sportKind(progs[i], *name);
            const int score = name == names.cend() ? 0 : GuideSmarts::pickScore(progs[i], *name);
            QCOMPARE(int(whole.sportKinds[i]), kind);
            QCOMPARE(int(whole.pickScores[i]), score);
        }
        QCOMPARE(int(whole.sportKinds.last()), int(GuideSmarts::sportKind(progs.last(), names.value(progs.last().channel))));
    }
};
LURO_TEST(TestGuideSmarts)

#include "tst_guide_smarts.moc"
