#include "search_rig.h"

#include "keys_journey.h"
#include "support/test_registry.h"

#include "services/guide/guide_index.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "state/catalogue_search.h"
#include "state/guide_access.h"
#include "state/kids_mode.h"
#include "state/live_lists.h"
#include "state/sources.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/search/search_sections.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QString kNoProgrammes = QStringLiteral("status:No programmes with that name in the guide.");

QStringList titlesOf(const QList<Playable> &playlist)
{
    QStringList out;
    for (const Playable &p : playlist)
        out << p.title;
    return out;
}

} // namespace

// The entries shown, compared as one line so that a failure prints them.
#define QCOMPARE_SHOWN(rig, expected) QCOMPARE((rig).shown().join(QStringLiteral(" | ")), QStringList(expected).join(QStringLiteral(" | ")))

class TstSearchScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What short, unmatched and punctuation-only queries show on each page.
    void shortAndEmptyQueries_data()
    {
        QTest::addColumn<bool>("vodOnly");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one letter") << false << "n" << QStringList{};
        QTest::newRow("one letter, films page") << true << "n" << QStringList{};
        QTest::newRow("two letters, no match") << false << "zq"
                                               << QStringList{"no-matches", "title:Programmes", kNoProgrammes};
        QTest::newRow("two letters, films page") << true << "zq" << QStringList{"no-matches"};
        QTest::newRow("punctuation only") << false << "?!" << QStringList{"no-matches", "title:Programmes", kNoProgrammes};
        QTest::newRow("two spaces: nothing to find, yet two typed") << false << "  " << QStringList{"no-matches"};
    }
    void shortAndEmptyQueries()
    {
        QFETCH(bool, vodOnly);
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        SearchRig rig;
        rig.signIn();
        rig.open(vodOnly);
        rig.type(typed);
        QCOMPARE_SHOWN(rig, expected);
        QVERIFY(rig.screen->results().isEmpty());
    }

    // A query finds films and series as posters, channels and programmes, in that order; a
    // query outside a-z finds its non-Latin titles.
    void fullPageSections()
    {
        SearchRig rig;
        rig.signIn();
        rig.open(false);
        rig.type(QStringLiteral("news"));
        QCOMPARE_SHOWN(rig, (QStringList{"poster:Newsroom Story", "poster:The News Hour", "title:Channels",
                                           "channel:News One", "channel:News Two", "channel:Late Newsroom",
                                           "title:Programmes", "hit:World News", "hit:Late News", "hit:News at Ten"}));
        QVERIFY(rig.screen->findChild<QPushButton *>(QStringLiteral("search-clear"))->isVisibleTo(rig.screen));

        rig.screen->clear();
        rig.type(QStringLiteral("нов"));
        QCOMPARE_SHOWN(rig, (QStringList{"title:Channels", "channel:Новости 24", "title:Programmes", kNoProgrammes}));
    }

    // Clear within the debounce, or while a search runs, leaves the page empty for good; of two
    // overlapping searches only the newer one shows.
    void clearAndOverlaps()
    {
        SearchRig rig;
        rig.signIn();
        rig.open(false);
        rig.type(QStringLiteral("news"), false);
        QTest::mouseClick(rig.screen->findChild<QPushButton *>(QStringLiteral("search-clear")), Qt::LeftButton);
        rig.runOut();
        QCOMPARE(rig.screen->text(), QString());
        QCOMPARE_SHOWN(rig, QStringList{});
        QVERIFY(rig.screen->results().isEmpty() && rig.screen->hits().isEmpty());
        QVERIFY(KeysJourney::focusIn(QStringLiteral("search-field")));

        // The debounce has run out and the index is still being built when the page is cleared.
        rig.state->search().clear();
        rig.type(QStringLiteral("news"), false);
        rig.timers.advance(SearchScreen::kDebounce);
        rig.screen->clear();
        rig.runOut();
        QCOMPARE_SHOWN(rig, QStringList{});

        // Two searches waiting for one index build: the older one's answer is void.
        rig.state->search().clear();
        rig.type(QStringLiteral("news"), false);
        rig.timers.advance(SearchScreen::kDebounce);
        qobject_cast<QLineEdit *>(rig.screen->field()->editor())->selectAll();
        rig.type(QStringLiteral("arena"));
        QCOMPARE_SHOWN(rig, (QStringList{"poster:Arena of Kings", "title:Channels", "channel:Sport Arena",
                                           "title:Programmes", kNoProgrammes}));
    }

    // The programmes fill in once the guide arrives, without a key; the films page neither loads
    // nor follows the guide.
    void guideArrival()
    {
        SearchRig rig;
        rig.signIn();
        rig.open(false);
        rig.state->guide().clear();
        rig.type(QStringLiteral("world"));
        QCOMPARE_SHOWN(rig, (QStringList{"no-matches", "title:Programmes", kNoProgrammes}));
        detach(rig.state->guideAccess().ensureGuide(true), QStringLiteral("Guide"));
        QVERIFY(rig.waitFor([&] { return rig.state->guide().loadedAt().has_value() && !rig.state->guide().loading(); }));
        rig.runOut();
        QCOMPARE_SHOWN(rig, (QStringList{"title:Programmes", "hit:World News"}));

        SearchRig films;
        films.signIn();
        films.open(true);
        QVERIFY(!films.state->guide().loading() && !films.state->guide().loadedAt());
        films.type(QStringLiteral("news"));
        QCOMPARE_SHOWN(films, (QStringList{"poster:Newsroom Story", "poster:The News Hour"}));
        const int generation = films.screen->generation();
        detach(films.state->guideAccess().ensureGuide(true), QStringLiteral("Guide"));
        QVERIFY(films.waitFor([&] { return films.state->guide().loadedAt().has_value(); }));
        films.runOut();
        QCOMPARE(films.screen->generation(), generation);
        QCOMPARE_SHOWN(films, (QStringList{"poster:Newsroom Story", "poster:The News Hour"}));
    }

    // Without a film source the full page searches channels and programmes, the films page finds
    // nothing.
    void withoutFilmSource()
    {
        SearchRig rig(QSize(1280, 720), false);
        rig.signIn();
        rig.open(false);
        QCOMPARE(rig.screen->kinds(*rig.state), QList<MediaKind>{MediaKind::live});
        rig.type(QStringLiteral("arena"));
        QCOMPARE_SHOWN(rig, (QStringList{"title:Channels", "channel:Sport Arena", "title:Programmes", kNoProgrammes}));

        SearchRig films(QSize(1280, 720), false);
        films.signIn();
        films.open(true);
        QVERIFY(films.screen->kinds(*films.state).isEmpty());
        films.type(QStringLiteral("arena"));
        QCOMPARE_SHOWN(films, QStringList{"no-matches"});
    }

    // OK on a found channel zaps through the found ones; on a recent one through the eight
    // shown; the recent rows carry the programme on now.
    void zapLists()
    {
        SearchRig rig;
        rig.signIn();
        const QList<MediaItem> all = rig.state->catalogues().itemsOf(MediaKind::live);
        for (qsizetype i = 0; i < all.size(); ++i) {
            rig.clock.set(SearchRig::startTime().addSecs(-600 + i));
            rig.state->library().markChannelWatched(all[i].key());
        }
        rig.clock.set(SearchRig::startTime());
        rig.open(false);
        QStringList recent;
        for (qsizetype i = all.size() - 1; i >= 0 && recent.size() < 8; --i)
            recent << QStringLiteral("recent:") + all[i].name();
        QCOMPARE_SHOWN(rig, QStringList{"title:Recently watched"} + recent);
        const QString second = QStringLiteral("search-recent-") + all[all.size() - 2].key();
        QVERIFY2(KeysJourney::moveFocusTo(second, Qt::Key_Down), KeysJourney::focusChain().constData());
        KeysJourney::press(Qt::Key_Return);
        QVERIFY(rig.waitFor([&] { return !rig.host->players.isEmpty(); }));
        QCOMPARE(titlesOf(rig.host->players.last().playlist).size(), 8);
        QCOMPARE(rig.host->players.last().startIndex, 1);

        rig.type(QStringLiteral("news"));
        QVERIFY(KeysJourney::moveFocusTo(QStringLiteral("search-channel-") + rig.channel("News Two").key(), Qt::Key_Down));
        KeysJourney::press(Qt::Key_Return);
        QVERIFY(rig.waitFor([&] { return rig.host->players.size() == 2; }));
        QCOMPARE(titlesOf(rig.host->players.last().playlist), (QStringList{"News One", "News Two", "Late Newsroom"}));
        QCOMPARE(rig.host->players.last().startIndex, 1);
    }

    // The recent channels show while the trimmed text is empty.
    void recentNowLine()
    {
        SearchRig rig;
        rig.signIn();
        rig.state->library().markChannelWatched(rig.channel("News One").key());
        rig.open(false);
        auto *row = rig.screen->findChild<QWidget *>(QStringLiteral("search-recent-") + rig.channel("News One").key());
        QVERIFY(row);
        rig.type(QStringLiteral(" "));
        QCOMPARE_SHOWN(rig, (QStringList{"title:Recently watched", "recent:News One"}));
        // Two typed characters, one of them a space.
        rig.type(QStringLiteral("x"));
        QCOMPARE_SHOWN(rig, QStringList{"no-matches"});
    }

    // Switching pages keeps the text and results and puts the focus back into the field.
    void keptAcrossPageSwitches()
    {
        SearchRig rig;
        rig.signIn();
        rig.open(false);
        rig.type(QStringLiteral("news"));
        const QStringList before = rig.shown();
        QVERIFY(KeysJourney::moveFocusTo(QStringLiteral("search-channel-") + rig.channel("News One").key(), Qt::Key_Down));
        auto *other = new QPushButton(QStringLiteral("other"), rig.nav);
        detach(rig.nav->push(other), QStringLiteral("Other page"));
        rig.settle();
        other->setFocus();
        rig.nav->pop();
        rig.settle();
        rig.screen->hide();
        rig.settle();
        rig.screen->show();
        rig.settle();
        QCOMPARE(rig.screen->text(), QStringLiteral("news"));
        QCOMPARE_SHOWN(rig, before);
        QVERIFY2(KeysJourney::focusIn(QStringLiteral("search-field")), KeysJourney::focusChain().constData());
    }

    // Locked groups are not found while locked; in Kids mode only the Kids channels are.
    void lockedAndKids()
    {
        SearchRig rig;
        rig.signIn();
        rig.lockLate();
        rig.open(false);
        rig.type(QStringLiteral("newsroom"));
        QCOMPARE(rig.shown().mid(0, 1), QStringList{"poster:Newsroom Story"});
        QVERIFY(!rig.shown().contains(QStringLiteral("channel:Late Newsroom")));

        awaitTask(rig.state->settings().kids().setKidChannels(TextSet{rig.channel("News Two").key()}));
        awaitTask(rig.state->kids().enterKidsMode());
        rig.screen->clear();
        rig.type(QStringLiteral("news"));
        QStringList channels = rig.shown().filter(QStringLiteral("channel:"));
        QCOMPARE(channels, QStringList{"channel:News Two"});
    }

    // Voice input: the answer becomes the text and is searched; no answer changes nothing.
    void voice()
    {
        SearchRig rig;
        rig.signIn();
        auto heard = std::make_shared<HeardVoice>(QStringLiteral("  arena "));
        rig.open(false, heard);
        auto *mic = rig.screen->findChild<QPushButton *>(QStringLiteral("search-voice"));
        QVERIFY(rig.screen->voiceAvailable() && mic->isVisibleTo(rig.screen));
        QTest::mouseClick(mic, Qt::LeftButton);
        rig.settle();
        QCOMPARE(heard->asked, QStringList{"en|Say what to search for"});
        QCOMPARE(rig.screen->text(), QStringLiteral("arena"));
        QVERIFY(!mic->isVisibleTo(rig.screen));
        rig.runOut();
        QCOMPARE(rig.shown().mid(0, 1), QStringList{"poster:Arena of Kings"});

        SearchRig silent;
        silent.signIn();
        auto nothing = std::make_shared<HeardVoice>(QStringLiteral("   "));
        silent.open(false, nothing);
        awaitTask(silent.screen->voice());
        QCOMPARE(silent.screen->text(), QString());
        QCOMPARE(silent.screen->generation(), 0);

        SearchRig desktop;
        desktop.signIn();
        desktop.open(false);
        QVERIFY(!desktop.screen->voiceAvailable());
        QVERIFY(!desktop.screen->findChild<QPushButton *>(QStringLiteral("search-voice"))->isVisibleTo(desktop.screen));
        QCOMPARE(awaitTask(Voice::platform()->listen(QStringLiteral("en"), QStringLiteral("x"))).value.value(), std::nullopt);
    }

    // Cells are at most the poster's width and 14: as many columns as that allows.
    void gridColumns()
    {
        QCOMPARE(SearchSections::columnsFor(1000, 150, 14), 6);
        QCOMPARE(SearchSections::columnsFor(178, 150, 14), 1);
        QCOMPARE(SearchSections::columnsFor(179, 150, 14), 2);
    }
};

LURO_TEST(TstSearchScreen)
#include "tst_search_screen.moc"
