/*
 * Checks that scores and results disappear from sport titles and descriptions while other
 * programmes keep their texts, and that team names are read out of titles and matched against
 * followed names. The hiding depends on a switch shared by the whole process, turned on before a
 * test and cleared after it. The functions ending in _data list input and expected output as rows,
 * and the slot of the same name without that ending runs once per row. The hiding rows pass
 * through three entry points, loose texts, a programme list and a guide record, which must all
 * agree.
 */
#include "guide_fixtures.h"

#include "support/test_registry.h"

#include "services/guide/no_spoilers.h"

using namespace GuideFixtures;

namespace {

// Marks "no text at all" in a row. The columns are plain QString, so they cannot carry an empty
// optional, and an empty string is a case of its own.
const QString kNone = u"<none>"_qs;

// Only the marker becomes nullopt. An empty text gives an optional that holds an empty string,
// which keeps the "empty description stays" row apart from the rows without a description.
std::optional<QString> optionalText(const QString &text)
{
    return text == kNone ? std::nullopt : std::optional(text);
}

// This channel counts as sport whatever its programme is called, so rows using it test the hiding
// itself and not the detection of sport.
const QString kSportChannel = u"Sky Sports Main Event"_qs;

} // namespace

class TestNoSpoilers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every data row, not just once per function, so a row cannot
    // inherit the switch from the one before.
    void init() { NoSpoilers::setIsOn([] { return true; }); }
    // An empty function means off, which off() relies on too. Without this the mode would stay on
    // for test classes run later in the same process.
    void cleanup() { NoSpoilers::setIsOn({}); }

    void hiding_data()
    {
        QTest::addColumn<QString>("channelName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("hiddenTitle");
        QTest::addColumn<QString>("hiddenDescription");
        const QString note = u"Result hidden (no-spoiler mode)"_qs;
        // A score alone is masked in place: "2-1" turns into "?-?" and the words around it
        // survive.
        QTest::newRow("score goes, the rest stays") << kSportChannel << u"Premier League: Arsenal 2-1 Chelsea"_qs
                                                    << kNone << u"Premier League: Arsenal ?-? Chelsea"_qs << kNone;
        // The mask is written with a dash even where the score had a colon, so "2:1" also ends as
        // "?-?".
        QTest::newRow("clock-style score") << kSportChannel << u"Arsenal 2:1 Chelsea"_qs << kNone
                                           << u"Arsenal ?-? Chelsea"_qs << kNone;
        // Guards the colon form against swallowing clock times: "20:00" has the same shape as
        // "2:1" but must come through unchanged.
        QTest::newRow("a time is no score") << kSportChannel << u"Premier League Live 20:00"_qs << kNone
                                            << u"Premier League Live 20:00"_qs << kNone;
        // The bracketed part is replaced as a whole, brackets and "pens" included. Leaving "(?-?
        // pens)" would still tell that the match went to penalties.
        QTest::newRow("penalties note goes with the score")
            << kSportChannel << u"Cup Final: Spurs 1-1 Leeds (4-3 pens)"_qs << kNone
            << u"Cup Final: Spurs ?-? Leeds ?-?"_qs << kNone;
        // A word such as "beat" gives the result away without any digits, so masking is not enough
        // and the whole title is replaced. With no lead-in to keep, the label "Sport" stands in
        // front.
        QTest::newRow("result without a colon: the kind label") << kSportChannel << u"Arsenal beat Chelsea"_qs
                                                                << kNone << u"Sport: result hidden"_qs << kNone;
        // The text before the colon is kept and all after it goes, so the "3-0" vanishes with the
        // sentence and is not turned into "?-?".
        QTest::newRow("result: the lead-in stays") << kSportChannel << u"Highlights: Arsenal beat Chelsea 3-0"_qs
                                                   << kNone << u"Highlights: result hidden"_qs << kNone;
        // The lead-in here is empty. Keeping it would show ": result hidden", so the label is used
        // as if there were no colon.
        QTest::newRow("a colon first counts as none") << kSportChannel << u": Arsenal beat Chelsea"_qs << kNone
                                                      << u"Sport: result hidden"_qs << kNone;
        QTest::newRow("description with a score and result")
            << kSportChannel << u"Premier League Football"_qs << u"Kane scored twice in a 2\u20130 win"_qs
            << u"Premier League Football"_qs << note;
        QTest::newRow("harmless description stays") << kSportChannel << u"Premier League Football"_qs
                                                    << u"Build-up to the derby"_qs << u"Premier League Football"_qs
                                                    << u"Build-up to the derby"_qs;
        // The expected value is an empty text, not a missing one, and no note may appear where
        // there was nothing to hide.
        QTest::newRow("empty description stays") << kSportChannel << u"Premier League Football"_qs << QString()
                                                 << u"Premier League Football"_qs << QString();
        // Both texts hold result words and the title even a score, yet nothing changes, because
        // hiding applies to sport only.
        QTest::newRow("a film on a film channel is no sport") << u"Film4"_qs << u"The Boy Who Won 2-1"_qs
                                                              << u"He won."_qs << u"The Boy Who Won 2-1"_qs
                                                              << u"He won."_qs;
        QTest::newRow("sport-only channel makes it sport") << u"Sky Sports News"_qs << u"Transfer Deadline Day"_qs
                                                           << u"Who scored the winner?"_qs
                                                           << u"Transfer Deadline Day"_qs << note;
        QTest::newRow("sport-only channel, result title") << u"Sky Sports News"_qs << u"United stun City"_qs << kNone
                                                          << u"Sport: result hidden"_qs << kNone;
    }
    // Each row is run through clean(), list() and prog() with the same expected texts, so a rule
    // that reaches only one of them fails here.
    void hiding()
    {
        QFETCH(QString, channelName);
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(QString, hiddenTitle);
        QFETCH(QString, hiddenDescription);
        const HiddenTexts texts = NoSpoilers::clean(title, optionalText(description), channelName);
        QCOMPARE(texts.title, hiddenTitle);
        QCOMPARE(texts.description, optionalText(hiddenDescription));

        // The same through the per-channel list and the guide record, every other field kept.
        EpgProgramme p = programme(title, kNow, kNow + 3600, optionalText(description));
        // Gives the fields that hiding must leave alone recognisable values, so a copy that
        // forgets one of them fails the comparisons below.
        p.hasArchive = true;
        p.sourceStart = u"2023-11-14 22:13:20"_qs;
        p.archiveCommand = u"cmd"_qs;
        const EpgProgramme listed = NoSpoilers::list({p}, channelName).first();
        QCOMPARE(listed.title, hiddenTitle);
        QCOMPARE(listed.description, optionalText(hiddenDescription));
        QCOMPARE(listed.start, p.start);
        QCOMPARE(listed.end, p.end);
        QVERIFY(listed.hasArchive);
        QCOMPARE(listed.sourceStart, p.sourceStart);
        QCOMPARE(listed.archiveCommand, p.archiveCommand);
        // The category list is empty, so channel name and texts alone decide whether this record
        // is sport.
        const GProg record{u"ch"_qs, title, optionalText(description), kNow, kNow + 60, {}};
        const GProg hidden = NoSpoilers::prog(record, channelName);
        QCOMPARE(hidden.title, hiddenTitle);
        QCOMPARE(hidden.desc, optionalText(hiddenDescription));
        QCOMPARE(hidden.channel, record.channel);
        QCOMPARE(hidden.start, record.start);
    }

    // Categories take part in the sport test of a guide record.
    void categoriesMakeSport()
    {
        // BBC One is not a sport channel and the title names no sport, so the category is what
        // tips the decision. It also supplies the label, "Football" in place of the general
        // "Sport".
        const GProg record{u"bbc.one.uk"_qs, u"Arsenal beat Chelsea"_qs, std::nullopt, kNow, kNow + 60, {u"football"_qs}};
        const GProg hidden = NoSpoilers::prog(record, u"BBC One"_qs);
        QCOMPARE(hidden.title, u"Football: result hidden"_qs);
        QCOMPARE(hidden.cats, record.cats);
        // The counter-check: the same record without its category keeps its title, result and all.
        QCOMPARE(NoSpoilers::prog(GProg{record.channel, record.title, std::nullopt, kNow, kNow + 60, {}}, u"BBC One"_qs).title,
                 record.title);
    }

    void off()
    {
        NoSpoilers::setIsOn({});
        QVERIFY(!NoSpoilers::on());
        const QList<EpgProgramme> list{programme(u"Arsenal 2-1 Chelsea"_qs, kNow, kNow + 60)};
        // Compares addresses, not contents. With the mode off the list must come back sharing its
        // storage with the original, so even an equal rebuilt copy would fail.
        QCOMPARE(NoSpoilers::list(list, kSportChannel).constData(), list.constData());
        const HiddenTexts texts = NoSpoilers::clean(u"Arsenal beat Chelsea 2-1"_qs, u"A 2-1 win"_qs, kSportChannel);
        QCOMPARE(texts.title, u"Arsenal beat Chelsea 2-1"_qs);
        QCOMPARE(texts.description, std::optional(u"A 2-1 win"_qs));
        const GProg record{u"ch"_qs, u"Arsenal 2-1 Chelsea"_qs, std::nullopt, 0, 60, {}};
        QCOMPARE(NoSpoilers::prog(record, kSportChannel), record);
        QVERIFY(!NoSpoilers::previewHidden(kSportChannel, std::nullopt, u"Arsenal v Chelsea"_qs));

        // A function that is set but answers false is off as well: its answer counts, not its
        // presence.
        NoSpoilers::setIsOn([] { return false; });
        QVERIFY(!NoSpoilers::on());
    }

    void previewHidden_data()
    {
        QTest::addColumn<QString>("channelName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("sport-only channel, whatever is on") << kSportChannel << u"Cooking with Friends"_qs << true;
        // With no title known, the channel decides: a sport-only channel is hidden, while the last
        // row shows a general one.
        QTest::newRow("sport-only channel, nothing known") << u"DAZN 1"_qs << kNone << true;
        QTest::newRow("general channel, sport on") << u"BBC One"_qs << u"Premier League Football: Arsenal v Chelsea"_qs
                                                   << true;
        QTest::newRow("general channel, drama on") << u"BBC One"_qs << u"EastEnders"_qs << false;
        QTest::newRow("general channel, nothing known") << u"BBC One"_qs << kNone << false;
    }
    void previewHidden()
    {
        QFETCH(QString, channelName);
        QFETCH(QString, title);
        QFETCH(bool, hidden);
        // The middle argument is empty in every row, so these cases rest on channel name and title
        // alone.
        QCOMPARE(NoSpoilers::previewHidden(channelName, std::nullopt, optionalText(title)), hidden);
    }

    void teamsIn_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("teams");
        // Both ends are trimmed: "Live:" in front and "- Premier League" behind are no part of a
        // name, and "vs." with its dot counts as the separator.
        QTest::newRow("lead-in and note") << u"Live: Arsenal vs. Chelsea - Premier League"_qs
                                          << QStringList{u"Arsenal"_qs, u"Chelsea"_qs};
        QTest::newRow("sport lead-in, highlights tail") << u"Football: Leeds V Hull Highlights"_qs
                                                        << QStringList{u"Leeds"_qs, u"Hull"_qs};
        QTest::newRow("bracketed note") << u"Celtic vs Rangers (Scottish Cup)"_qs
                                        << QStringList{u"Celtic"_qs, u"Rangers"_qs};
        QTest::newRow("bar note") << u"NFL: Jets vs Bills | Week 3"_qs << QStringList{u"Jets"_qs, u"Bills"_qs};
        QTest::newRow("live tail") << u"Lions v Tigers live"_qs << QStringList{u"Lions"_qs, u"Tigers"_qs};
        // Three names cannot be read as one pairing, so the answer is an empty list and not the
        // first two.
        QTest::newRow("three teams") << u"Arsenal v Chelsea v Spurs"_qs << QStringList{};
        QTest::newRow("no versus word") << u"Arsenal against Chelsea"_qs << QStringList{};
        QTest::newRow("one-letter team") << u"A v Chelsea"_qs << QStringList{};
        // The second name has 61 characters, one more than allowed, and that rejects the first
        // name too.
        QTest::newRow("name over 60 characters") << u"Arsenal v "_qs + QString(61, u'x') << QStringList{};
        // The "V" belongs to "Vienna", so it must not be taken for the separator.
        QTest::newRow("v inside a word") << u"Vienna Derby"_qs << QStringList{};
    }
    void teamsIn()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, teams);
        QCOMPARE(MyTeams::teamsIn(title), teams);
    }

    void matches_data()
    {
        QTest::addColumn<QStringList>("followed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("match");
        QTest::newRow("whole name") << QStringList{u"Man Utd"_qs} << u"Man Utd v Leeds"_qs << true;
        QTest::newRow("any case") << QStringList{u"Man Utd"_qs} << u"LIVE: MAN UTD V LEEDS"_qs << true;
        QTest::newRow("part of a word") << QStringList{u"Utd"_qs} << u"Utdx v Leeds"_qs << false;
        QTest::newRow("inside a longer name") << QStringList{u"Hull"_qs} << u"Solihull v Leeds"_qs << false;
        // The search has to go on after a rejected hit: "hull" inside "Solihull" is refused, then
        // the separate "Hull" counts.
        QTest::newRow("a later whole word") << QStringList{u"Hull"_qs} << u"Solihull v Hull"_qs << true;
        QTest::newRow("trimmed name") << QStringList{u" Leeds "_qs} << u"Man Utd v Leeds"_qs << true;
        QTest::newRow("pattern characters literal") << QStringList{u"A.F.C. Wimbledon"_qs}
                                                    << u"A.F.C. Wimbledon v Hull"_qs << true;
        // Together with the row before, this shows that a name is compared as text. Read as a
        // regular expression, its dots would accept the "x" letters.
        QTest::newRow("dots are no wildcards") << QStringList{u"A.F.C. Wimbledon"_qs} << u"AxFxCx Wimbledon v Hull"_qs
                                               << false;
        QTest::newRow("second of two teams") << QStringList{u"Arsenal"_qs, u"Leeds"_qs} << u"Hull v Leeds"_qs << true;
        // Nothing is left of this name after trimming. It must be ignored, since an empty text is
        // contained in every title.
        QTest::newRow("empty name") << QStringList{u"  "_qs} << u"Hull v Leeds"_qs << false;
        QTest::newRow("nobody followed") << QStringList{} << u"Hull v Leeds"_qs << false;
    }
    void matches()
    {
        QFETCH(QStringList, followed);
        QFETCH(QString, title);
        QFETCH(bool, match);
        QCOMPARE(MyTeams::matches(title, TextSet::fromList(followed)), match);
    }
};

// The include that follows is needed because a class with Q_OBJECT is defined in a .cpp file,
// whose generated meta-object code has to be compiled along with it.
LURO_TEST(TestNoSpoilers)
#include "tst_no_spoilers.moc"
