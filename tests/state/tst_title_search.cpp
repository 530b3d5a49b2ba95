/*
 * Tests the search over catalogue titles from the folding of a single text up to what a user is
 * shown. The folding and search-text tests call TitleForms directly, while the others build a
 * StateRig, put lists in with applyCatalog and run the find tasks to their end. The results are
 * compared as lists of names, so both the choice and the order of the items are checked. The rig's
 * timers move only when a test advances them, which lets a test tell an index built by the timer
 * from one built by a search.
 */
#include "scripted_source.h"
#include "state_rig.h"

#include "support/test_env.h"
#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "state/catalogue_search.h"
#include "state/catalogues.h"
#include "state/title_search.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

QStringList titleNames(const QList<MediaItem> &items)
{
    QStringList out;
    for (const MediaItem &item : items)
        out << item.name();
    return out;
}

// Ids count up from 1 in the order of the titles, so they are unique within one list, and all
// items are in the group "f". Two lists made here reuse the same ids, so a test that replaces a
// catalogue has to tell the items apart by name.
QList<MediaItem> films(const QStringList &titles)
{
    QList<MediaItem> out;
    for (qsizetype i = 0; i < titles.size(); ++i)
        out << testItem(MediaKind::movie, QString::number(i + 1), titles[i], QStringLiteral("f"));
    return out;
}

// A failed search comes back as one made-up title with the error in it. An empty list would let a
// failure pass in the tests that expect no results, and the message would be lost.
QStringList searchFor(StateRig &rig, const QString &query, MediaKind kind, int perKind = 60)
{
    const auto found = StateRig::run(rig->search().find(query, {kind}, perKind));
    return found.ok() ? titleNames(*found.value) : QStringList{QStringLiteral("<failed: %1>").arg(found.errorMessage())};
}

} // namespace

class TestTitleSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so settings
    // stored under the home folder by one test, such as locked groups or Kids mode, do not reach
    // the next.
    void init() { TestEnv::freshHome(); }

    void folding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        // A dropped character leaves nothing in its place. Here "One | HD" loses the bar but keeps
        // the space on each side of it, so two spaces stay between "one" and "hd".
        QTest::newRow("ascii keeps letters, digits and spaces") << "BBC One | HD+ 2!" << "bbc one  hd 2";
        QTest::newRow("accents dropped") << "Café Élan" << "cafe elan";
        QTest::newRow("stroke letters") << "Łódź" << "lodz";
        QTest::newRow("sharp s and ligatures") << "Straße ﬁlm Æon" << "strasse film aeon";
        QTest::newRow("cyrillic") << "Москва 24" << "москва 24";
        // The sigma at the end of a word folds to the ordinary one. A query in capitals has just
        // one form of the letter, so without this "ΚΟΣΜΟΣ" would not match a name ending in "ς".
        QTest::newRow("greek, final sigma") << "Άλφα Κόσμος" << "αλφα κοσμοσ";
        QTest::newRow("arabic, vowel marks dropped") << "الجَزيرة" << "الجزيرة";
        QTest::newRow("full-width digits") << "ＴＶ１" << "tv1";
        QTest::newRow("punctuation only") << "«—…»" << "";
    }
    void folding()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(TitleForms::fold(text), folded);
    }

    // The clean title folded, "|", the name folded, whether the title stands in the name or not.
    void searchTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("title inside the name") << "FR | Cinéma Télé HD" << "cinema tele|fr  cinema tele hd";
        // The two halves treat spaces differently: the clean title loses "HD" and joins the spaces
        // around it, while the folded name keeps its double spaces. As folding drops "|", the bar
        // between the halves cannot be mistaken for part of a name.
        QTest::newRow("title with spaces joined") << "Film  HD  Night" << "film night|film  hd  night";
        QTest::newRow("year taken out") << "Straße (2019)" << "strasse|strasse 2019";
        // Both halves of the surrogate pair must go together. The space after the emoji stays,
        // which is why the clean title also begins with a space.
        QTest::newRow("name with a surrogate pair") << "\U0001F4FA Ciné HD" << " cine| cine hd";
        QTest::newRow("blank") << "   " << "|   ";
        // Taking the tag out would leave no title at all, so a name that is only a tag is kept as
        // its own title.
        QTest::newRow("only a tag") << "HD" << "hd|hd";
    }
    void searchTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QCOMPARE(TitleForms::searchText(name), text);
        // The text of a whole list is made of the same search texts, with a line break after the
        // item's text, the last one included.
        QCOMPARE(TitleForms(QList<MediaItem>{testItem(MediaKind::movie, QStringLiteral("1"), name)}).searchTexts(), text + u'\n');
    }

    void tooShortQueriesBuildNothing_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("one letter") << "t";
        QTest::newRow("punctuation") << "!?-";
        // The length is judged after folding: "é." has two characters but folds to "e", which is
        // as short as the single letter in the first row.
        QTest::newRow("letter and marks") << "é.";
    }
    void tooShortQueriesBuildNothing()
    {
        QFETCH(QString, query);
        StateRig rig;
        rig->catalogues().applyCatalog(MediaKind::movie, {}, films({QStringLiteral("The Matrix")}));
        QCOMPARE(searchFor(rig, query, MediaKind::movie), QStringList());
        // The rig's timers have not been advanced, so an index here could only have come from the
        // search. A query that is too short has to be turned down before the build starts, not
        // after it.
        QVERIFY(!rig->search().hasIndex(MediaKind::movie));
    }

    // Titles beginning with the query come before titles holding it, and at most perKind come.
    void startMatchesFirst()
    {
        StateRig rig;
        QStringList titles{QStringLiteral("Into the Wild"), QStringLiteral("UK: The Matrix (1999)"),
                           QStringLiteral("Theory of Everything"), QStringLiteral("Elsewhere")};
        for (int i = 0; i < 70; ++i)
            titles << QStringLiteral("The Film %1").arg(i);
        rig->catalogues().applyCatalog(MediaKind::movie, {}, films(titles));
        const QStringList found = searchFor(rig, QStringLiteral("the"), MediaKind::movie);
        // Of the 74 titles, 72 begin with "the" once cleaned: the Matrix one, "Theory of
        // Everything" and the 70 numbered films. They fill all 60 places, so "Into the Wild" is
        // cut off although it stands first in the catalogue.
        QCOMPARE(found.size(), 60);
        QCOMPARE(found[0], QStringLiteral("UK: The Matrix (1999)")); // the cleaned title starts with it
        QCOMPARE(found[1], QStringLiteral("Theory of Everything"));
        QVERIFY(!found.contains(QStringLiteral("Into the Wild")));
        const QStringList few = searchFor(rig, QStringLiteral("the"), MediaKind::movie, 300);
        // With room for 300 the 72 titles that begin with the query are followed by the one that
        // only holds it, which makes 73. "Elsewhere" does not contain "the" and stays out.
        QCOMPARE(few.size(), 73);
        QCOMPARE(few.last(), QStringLiteral("Into the Wild"));
    }

    void everyScriptIsFound_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        QTest::newRow("without accents") << "cafe" << "Café Society";
        QTest::newRow("accent on the query side") << "élan" << "Elan Vital";
        QTest::newRow("stroke letter") << "lodz" << "TVP Łódź";
        QTest::newRow("cyrillic") << "москва" << "Москва 24";
        QTest::newRow("greek in capitals") << "ΚΟΣΜΟΣ" << "Άλφα Κόσμος";
        QTest::newRow("arabic") << "الجزيرة" << "الجَزيرة الإخبارية";
    }
    void everyScriptIsFound()
    {
        QFETCH(QString, query);
        QFETCH(QString, expected);
        StateRig rig;
        rig->catalogues().applyCatalog(MediaKind::movie, {},
                          films({QStringLiteral("Café Society"), QStringLiteral("Elan Vital"), QStringLiteral("TVP Łódź"),
                                 QStringLiteral("Москва 24"), QStringLiteral("Άλφα Κόσμος"),
                                 QStringLiteral("الجَزيرة الإخبارية")}));
        // The whole result is compared, so a query must also not match the five other titles.
        QCOMPARE(searchFor(rig, query, MediaKind::movie), QStringList{expected});
    }

    // A catalogue's title forms are made once, from when it arrives: the film sort keys come from
    // them, and a new catalogue gets new ones.
    void titleFormsAreMadeOncePerCatalogue()
    {
        StateRig rig;
        const QList<MediaItem> list = films({QStringLiteral("UK: The Matrix (1999)"), QStringLiteral("Café Society")});
        rig->catalogues().applyCatalog(MediaKind::movie, {}, list);
        const auto first = StateRig::run(rig->catalogues().titleForms(MediaKind::movie));
        QVERIFY(first.ok() && *first.value);
        const TitleForms &forms = **first.value;
        QCOMPARE(forms.size(), 2);
        QCOMPARE(forms.clean(0).title, QStringLiteral("The Matrix"));
        QCOMPARE(forms.clean(0).year, std::optional<QString>(QStringLiteral("1999")));
        QCOMPARE(forms.searchTexts(), QStringLiteral("the matrix|uk the matrix 1999\ncafe society|cafe society\n"));
        // Nothing has asked for sort keys here. They are ready because making the title forms
        // makes them too.
        QVERIFY(rig->catalogues().sortKeysReady(MediaKind::movie));
        const auto again = StateRig::run(rig->catalogues().titleForms(MediaKind::movie));
        // The pointers are compared, not the contents: equal contents could also come from forms
        // that were made a second time.
        QVERIFY(again.ok() && *again.value == *first.value);

        rig->catalogues().applyCatalog(MediaKind::movie, {}, films({QStringLiteral("Heat 1995")}));
        const auto next = StateRig::run(rig->catalogues().titleForms(MediaKind::movie));
        QVERIFY(next.ok() && *next.value != *first.value);
        QCOMPARE((*next.value)->clean(0).title, QStringLiteral("Heat"));
        QCOMPARE(searchFor(rig, QStringLiteral("heat"), MediaKind::movie), QStringList{QStringLiteral("Heat 1995")});
    }

    void kindsInTheOrderAsked()
    {
        StateRig rig;
        rig->catalogues().applyCatalog(MediaKind::live, {}, {testItem(MediaKind::live, QStringLiteral("1"), QStringLiteral("Star TV"))});
        rig->catalogues().applyCatalog(MediaKind::movie, {}, films({QStringLiteral("Star Wars")}));
        // The live list was put in first but is asked for second, so the order of the results can
        // come only from the request.
        const auto found = StateRig::run(rig->search().find(QStringLiteral("star"), {MediaKind::movie, MediaKind::live}));
        QVERIFY(found.ok());
        QCOMPARE(titleNames(*found.value), (QStringList{QStringLiteral("Star Wars"), QStringLiteral("Star TV")}));
    }

    void lockedGroupsAreLeftOut()
    {
        StateRig rig;
        rig->catalogues().applyCatalog(MediaKind::live, {},
                          {testItem(MediaKind::live, QStringLiteral("1"), QStringLiteral("News One"), QStringLiteral("open")),
                           testItem(MediaKind::live, QStringLiteral("2"), QStringLiteral("News Late"), QStringLiteral("locked"))});
        // The lock is set after the catalogue is in and no new list follows, so the search has to
        // go by the settings as they are when it runs.
        QVERIFY(StateRig::run(rig->settings().browse().setLockedGroups({QStringLiteral("locked")})).ok());
        QCOMPARE(searchFor(rig, QStringLiteral("news"), MediaKind::live), QStringList{QStringLiteral("News One")});
    }

    // Kids mode finds what it shows: the allowed films and the Kids channels only.
    void kidsModeFindsOnlyWhatKidsMaySee()
    {
        StateRig rig;
        rig->catalogues().applyCatalog(MediaKind::live, {},
                          {testItem(MediaKind::live, QStringLiteral("1"), QStringLiteral("Cartoon Fun"), QStringLiteral("kids")),
                           testItem(MediaKind::live, QStringLiteral("2"), QStringLiteral("Cartoon Late"), QStringLiteral("adult"))});
        rig->catalogues().applyCatalog(MediaKind::movie, {},
                          {testItem(MediaKind::movie, QStringLiteral("1"), QStringLiteral("Cartoon Movie"), QStringLiteral("kids")),
                           testItem(MediaKind::movie, QStringLiteral("2"), QStringLiteral("Cartoon Noir"), QStringLiteral("adult"))});
        // This search runs before any Kids setting is made and finds both channels. The later
        // searches use the same catalogue, so their shorter results come from the settings alone.
        QCOMPARE(searchFor(rig, QStringLiteral("cartoon"), MediaKind::live).size(), 2);
        // Channels are allowed one at a time by item key, kind and id as in "live:1", but films by
        // whole group, as in "movie:kids". Both lists are filled before the mode is switched on.
        QVERIFY(StateRig::run(rig->settings().kids().setKidChannels({QStringLiteral("live:1")})).ok());
        QVERIFY(StateRig::run(rig->settings().kids().setKidVodGroups({QStringLiteral("movie:kids")})).ok());
        QVERIFY(StateRig::run(rig->settings().kids().setKidsMode(true)).ok());
        QCOMPARE(searchFor(rig, QStringLiteral("cartoon"), MediaKind::live), QStringList{QStringLiteral("Cartoon Fun")});
        QCOMPARE(searchFor(rig, QStringLiteral("cartoon"), MediaKind::movie), QStringList{QStringLiteral("Cartoon Movie")});
        QVERIFY(StateRig::run(rig->settings().kids().setKidsMode(false)).ok());
        QCOMPARE(searchFor(rig, QStringLiteral("cartoon"), MediaKind::live).size(), 2);
    }

    // The index is built 12 s after a catalogue arrives, once per list, and a new list gets a
    // new one.
    void indexFollowsTheList()
    {
        StateRig rig;
        rig->catalogues().applyCatalog(MediaKind::movie, {}, films({QStringLiteral("Alpha")}));
        rig.timers.advance(11s);
        QVERIFY(!rig->search().hasIndex(MediaKind::movie));
        rig.timers.advance(1s);
        // The timer fires at 12 s, but the index may be finished only later, so the check runs the
        // event loop until it is there or the wait times out.
        QTRY_VERIFY(rig->search().hasIndex(MediaKind::movie));
        QCOMPARE(searchFor(rig, QStringLiteral("alpha"), MediaKind::movie), QStringList{QStringLiteral("Alpha")});
        rig->catalogues().applyCatalog(MediaKind::movie, {}, films({QStringLiteral("Beta")}));
        // The index of the old list must be out of use as soon as the new list is in, otherwise a
        // search made right now would still find "Alpha".
        QVERIFY(!rig->search().hasIndex(MediaKind::movie));
        // Two searches at once share one build.
        auto first = startTask(rig->search().find(QStringLiteral("beta"), {MediaKind::movie}));
        auto second = startTask(rig->search().find(QStringLiteral("alpha"), {MediaKind::movie}));
        QTRY_VERIFY(first->finished && second->finished);
        QCOMPARE(titleNames(*first->value), QStringList{QStringLiteral("Beta")});
        // "Alpha" is only in the replaced list, so an empty result shows that the second search
        // used the new index as well.
        QVERIFY(second->value->isEmpty());
        QVERIFY(rig->search().hasIndex(MediaKind::movie));
    }
};

LURO_TEST(TestTitleSearch)
#include "tst_title_search.moc"
