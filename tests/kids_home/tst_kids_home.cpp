/*
 * Tests the kids' Home, Live TV and Recent pages and the picks behind them, from parsing a stored
 * slot up to starting a player or opening a link. A typical test starts a fake panel, signs a rig
 * in to it, turns Kids mode on, fills picks, favourites or resume points, and then builds the
 * page. It activates tiles and reads the outcome from the rig: the host's players for channels,
 * the launcher for links, the snack bar for messages. Pages follow changes asynchronously, so
 * checks come after rig.settle() or use the QTRY macros.
 */
#include "kids_home_rig.h"

#include "support/test_registry.h"

#include "services/kids/kids_shows.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "state/catalogues.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/spinner.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/kids/kids_home.h"
#include "ui/screens/kids/kids_panels.h"
#include "ui/screens/kids/kids_picks.h"
#include "ui/screens/kids/kids_recent.h"
#include "ui/screens/kids/kids_show_card.h"
#include "ui/screens/kids/kids_skin.h"
#include "ui/screens/kids/kids_top_picks.h"
#include "ui/screens/live/shared/ask_pin.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {

// A stored link slot: the address runs up to the last bar and the card's name follows it. The
// address must stay equal to the one linkGuard passes to openLink, because a link that is in no
// slot does not open in Kids mode.
const QString kLink = QStringLiteral("link:https://www.youtubekids.com/watch?v=abc|Bluey");

// With live false the page shows the single row of cards, with live true the channel grid and the
// Top picks panel. Set up the rig first where a test needs the first build to see its data.
KidsHome *homePage(KidsHomeRig &rig, bool live)
{
    auto *page = new KidsHome(KidsSkin::of(QStringLiteral("kids_space")), {}, live);
    rig.show(page);
    return page;
}

// Makes each index current before asking for its tile, since a virtual list need not hold tiles
// for entries out of view. An index without a tile is skipped, so the result can be shorter than
// count(), and the last index stays current afterwards.
QStringList cardTitles(VirtualList *row)
{
    QStringList titles;
    for (int i = 0; i < row->count(); ++i) {
        row->setCurrentIndex(i);
        if (auto *card = static_cast<KidsShowCard *>(row->tileAt(i)))
            titles << card->fields().title;
    }
    return titles;
}

// An empty string stands both for no snack bar and for one that is hidden, which lets linkGuard
// expect "" when nothing is to be said.
QString snackText(KidsHomeRig &rig)
{
    SnackBar *bar = SnackBar::current(rig.nav);
    return bar && bar->isVisible() ? bar->text() : QString();
}

// A dismissed dialog can still be found among the children of the scope, so it counts as no
// question. Callers poll this until the dialog appears.
OverlayDialog *question(KidsHomeRig &rig)
{
    auto *dialog = rig.scope->findChild<OverlayDialog *>(QStringLiteral("kids-link-question"));
    return dialog && !dialog->isDismissed() ? dialog : nullptr;
}

} // namespace

// Where a test needs a panel, it is declared before the rig: locals are destroyed in reverse
// order, so the server outlives the rig that is signed in to it.
class KidsHomeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows fix the edges of the tag rule: two and four capitals at the start are cut, five are
    // not, and the separator may be a bar, a colon or a dash, with or without spaces. One tag goes
    // per call, so "UK | US | Kids" keeps "US | Kids".
    void countryTag_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("bar") << "UK | CBeebies" << "CBeebies";
        QTest::newRow("colon, no spaces") << "FR:Toons" << "Toons";
        QTest::newRow("dash, four capitals") << "USAX - Kids" << "Kids";
        QTest::newRow("five capitals") << "ABCDE | Kids" << "ABCDE | Kids";
        QTest::newRow("not capitals") << "Uk | Kids" << "Uk | Kids";
        QTest::newRow("not at the start") << "Kids UK | One" << "Kids UK | One";
        QTest::newRow("only the first") << "UK | US | Kids" << "US | Kids";
    }
    void countryTag()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        QCOMPARE(KidsPicks::withoutCountryTag(name), label);
    }

    // One slot at a time against the kid channels of the panel.
    void pickTable_data()
    {
        // An empty label means the slot must give no pick at all; an empty url means the pick is a
        // channel, not a link. A channel slot is "channel:" followed by the channel's key, such as
        // live:201.
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("label"); // empty: no pick
        QTest::addColumn<QString>("url");
        QTest::newRow("kid channel, tag dropped") << "channel:live:201" << "CBeebies" << "";
        QTest::newRow("kid channel, colon tag") << "channel:live:204" << "Cartoon Club" << "";
        QTest::newRow("kid channel, no tag") << "channel:live:202" << "Nick Jr" << "";
        QTest::newRow("channel not allowed") << "channel:live:203" << "" << "";
        QTest::newRow("channel not loaded") << "channel:live:999" << "" << "";
        QTest::newRow("empty slot") << "" << "" << "";
        QTest::newRow("link without a bar") << "link:https://a.example/v" << "YouTube Kids" << "https://a.example/v";
        QTest::newRow("link with two bars") << "link:https://a.example/v?x|y|  Bluey " << "Bluey"
                                            << "https://a.example/v?x|y";
        // Trimming leaves nothing of this name, so the label falls back to the same default as a
        // link with no bar.
        QTest::newRow("link, name of spaces") << "link:https://a.example/v|   " << "YouTube Kids" << "https://a.example/v";
    }
    void pickTable()
    {
        QFETCH(QString, slot);
        QFETCH(QString, label);
        QFETCH(QString, url);
        FakeXtreamServer panel;
        KidsHomeRig rig;
        rig.signIn(panel);
        rig.kidsOn();
        // The slot under test is the first of six and the other five are empty, so any pick in the
        // result can only come from it. Channel slots are looked up in the list of kid channels,
        // which is why live:203 fails although the panel has it.
        const QList<KidsPick> picks = KidsPicks::resolve({slot, QString(), QString(), QString(), QString(), QString()},
                                                         rig.state->catalogues().kidsLive().result);
        if (label.isEmpty()) {
            QVERIFY(picks.isEmpty());
            return;
        }
        QCOMPARE(picks.size(), 1);
        QCOMPARE(picks.first().label, label);
        QCOMPARE(picks.first().isLink, !url.isEmpty());
        QCOMPARE(picks.first().url, url);
    }

    void legibilityShadow()
    {
        // Light text gets black at 60 percent (0x99 is 153 of 255) and dark text gets white at 80
        // percent (0xCC is 204 of 255). The pale yellow row shows that the choice goes by
        // lightness, not by pure white.
        QCOMPARE(kidsLegibilityShadow(Qt::white).rgba(), 0x99000000u);
        QCOMPARE(kidsLegibilityShadow(QColor::fromRgb(0xFFFFE9A8)).rgba(), 0x99000000u);
        QCOMPARE(kidsLegibilityShadow(QColor::fromRgb(0xFF1A2340)).rgba(), 0xCCFFFFFFu);
    }

    void linkName()
    {
        // A bar inside the name becomes a space, hence the three spaces in a row. Kept as it was,
        // it would be the last bar, and reading the slot back would give the name "Pop" and an
        // address ending in "|Pip ".
        QCOMPARE(KidsLink(QStringLiteral("https://a.example"), QStringLiteral("Pip | Pop")).stored(),
                 QStringLiteral("link:https://a.example|Pip   Pop"));
    }

    // Resume cards first, then the picks and the phone's further favourites; a pick with a resume
    // point shows once, as its resume card; a grown-up's favourite that is no kid channel and a
    // title Kids mode does not allow never show.
    void homeRow()
    {
        FakeXtreamServer panel;
        KidsHomeRig rig;
        rig.signIn(panel);
        rig.giveFilms();
        rig.kidsOn();
        rig.state->library().toggleFavouriteChannel(QStringLiteral("live:205"));
        rig.state->library().toggleFavouriteChannel(QStringLiteral("live:202"));
        rig.setPicks({QStringLiteral("channel:live:201"), kLink, QStringLiteral("channel:live:203"), {}, {}, {}});
        rig.resume(QStringLiteral("live:201"), QStringLiteral("CBeebies now"), 3000);
        rig.resume(QStringLiteral("movie:1"), QStringLiteral("Dragon Days"), 2000);
        rig.resume(QStringLiteral("movie:3"), QStringLiteral("Night Chase"), 1000);
        KidsHome *page = homePage(rig, false);
        // The first card has the focus; the resume card carries its progress.
        QTRY_VERIFY(page->row()->tileAt(0) && page->row()->tileAt(0)->hasFocus());
        // The rig's resume points are half way through unless a test says otherwise, which gives
        // 0.5 here.
        QCOMPARE(static_cast<KidsShowCard *>(page->row()->tileAt(0))->fields().progress, 0.5);
        // Three points were stored, but movie:3 is not allowed in Kids mode and is left out.
        QCOMPARE(page->resumes().size(), 2);
        // live:201 is both a resume point and the first pick, and appears once under its resume
        // title. The pick live:203 and the favourite live:205 are no kid channels. That leaves two
        // resume cards, the link, and the favourite live:202 as "Nick Jr".
        QCOMPARE(cardTitles(page->row()),
                 (QStringList{"CBeebies now", "Dragon Days", "Bluey", "Nick Jr"}));
        QVERIFY(!page->emptyPanel()->isVisible());

        // The further favourite plays at once; a film resume opens on the player.
        page->row()->tileAt(3)->activate();
        QTRY_COMPARE(rig.host->players.size(), 1);
        // lastKeys() gives the start index first and then the keys of the playlist. Here the
        // playlist is the channel alone, unlike on the Live TV page, where it holds all kid
        // channels.
        QCOMPARE(rig.host->lastKeys(), (QStringList{"0", "live:202"}));

        // A change of the library rebuilds the row: the channel's resume point goes.
        rig.state->library().toggleFavouriteChannel(QStringLiteral("live:202"));
        rig.settle();
        // The second toggle takes live:202 out of the favourites again, so only "Nick Jr" goes;
        // both resume cards and the link stay.
        QCOMPARE(cardTitles(page->row()), (QStringList{"CBeebies now", "Dragon Days", "Bluey"}));
    }

    void homeEmpty()
    {
        FakeXtreamServer panel;
        KidsHomeRig rig;
        rig.signIn(panel);
        rig.kidsOn();
        KidsHome *page = homePage(rig, false);
        // Kid channels alone do not fill Home: with no pick, favourite or resume point the row
        // hides and the panel takes its place.
        QVERIFY(page->emptyPanel()->isVisible());
        QCOMPARE(page->emptyPanel()->text(), QStringLiteral("Ask a grown-up to add your favourite shows here"));
        QVERIFY(!page->row()->isVisible());
    }

    // A kid channel plays with every kid channel as the playlist, on itself.
    void liveGrid()
    {
        FakeXtreamServer panel;
        KidsHomeRig rig;
        rig.signIn(panel);
        rig.kidsOn();
        rig.setPicks({QStringLiteral("channel:live:204"), {}, {}, {}, {}, {}});
        KidsHome *page = homePage(rig, true);
        QCOMPARE(page->grid()->count(), 3);
        QCOMPARE(page->grid()->columns(), KidsHome::columnsFor(1280));
        QVERIFY(!page->emptyPanel()->isVisible());
        QTRY_VERIFY(page->grid()->tileAt(0) && page->grid()->tileAt(0)->hasFocus());
        // The object name is "kids-live-" plus the channel's key, which itself begins with
        // "live:". The key tests find their tiles by these names.
        QCOMPARE(page->grid()->tileAt(1)->objectName(), QStringLiteral("kids-live-live:202"));
        page->grid()->tileAt(1)->activate();
        QTRY_COMPARE(rig.host->players.size(), 1);
        QCOMPARE(rig.host->lastKeys(), (QStringList{"1", "live:201", "live:202", "live:204"}));
        // The pick card plays its channel the same way.
        QCOMPARE(page->topPicks()->cards().size(), 1);
        page->topPicks()->cards().first()->activate();
        QTRY_COMPARE(rig.host->players.size(), 2);
        // live:204 is the third kid channel, so the playlist is unchanged and starts at index 2.
        QCOMPARE(rig.host->lastKeys(), (QStringList{"2", "live:201", "live:202", "live:204"}));
    }

    void liveColumns_data()
    {
        // The count stays between 2 and 5 over these widths: 599 and 600 both give 2, 960 gives 4,
        // and 2400 gives no more than 1280 does.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrow") << 599 << 2;
        QTest::newRow("600") << 600 << 2;
        QTest::newRow("1280") << 1280 << 5;
        QTest::newRow("960") << 960 << 4;
        QTest::newRow("2400") << 2400 << 5;
    }
    void liveColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(KidsHome::columnsFor(width), columns);
    }

    // 599 wide with four picks: two rows of three slots, the last two empty.
    void narrowPicks()
    {
        FakeXtreamServer panel;
        KidsHomeRig rig(QSizeF(599, 720));
        rig.signIn(panel);
        rig.kidsOn();
        rig.setPicks({QStringLiteral("channel:live:201"), kLink, QStringLiteral("channel:live:202"),
                      QStringLiteral("channel:live:204"), {}, {}});
        KidsHome *page = homePage(rig, true);
        KidsTopPicksPanel *picks = page->topPicks();
        // Three slots fit across at this width, so four picks need a second row. Slot 3 then
        // begins that row, below slot 2 and flush with slot 0.
        QCOMPARE(picks->rows(), 2);
        QCOMPARE(picks->columns(), 3);
        QCOMPARE(picks->cards().size(), 4);
        QCOMPARE(picks->cards().at(3)->geometry(), picks->slotRect(3));
        QVERIFY(picks->slotRect(3).top() > picks->slotRect(2).bottom());
        QCOMPARE(picks->slotRect(3).left(), picks->slotRect(0).left());
        // Three picks narrow: one row of three.
        rig.setPicks({QStringLiteral("channel:live:201"), kLink, QStringLiteral("channel:live:202"), {}, {}, {}});
        // The panel lays itself out again when the picks change, so the same pointer is checked
        // without building a new page.
        QCOMPARE(picks->rows(), 1);
        QCOMPARE(picks->columns(), 3);
    }

    // Without kid channels: a spinner while the catalogue loads, "Try again" when it failed (and
    // only then), else the grown-up line; the first pick card then takes the focus.
    void liveEmpty()
    {
        FakeXtreamServer panel;
        panel.setMode(FakeXtreamServer::Mode::ServerError);
        KidsHomeRig rig;
        rig.signIn(panel, false);
        // Kids mode is turned on without rig.kidsOn(), so no channel is allowed yet. The grid
        // therefore stays empty even after the catalogue loads, until kidsOn() is called at the
        // end.
        awaitTask(rig.state->settings().kids().setKidsMode(true));
        rig.setPicks({kLink, {}, {}, {}, {}, {}});
        KidsHome *page = homePage(rig, true);
        QVERIFY(page->emptyPanel()->isVisible());
        QVERIFY(page->spinner()->isVisible());
        QVERIFY(!page->retryButton()->isVisible());
        QCOMPARE(page->emptyPanel()->text(), QString());
        // Asked for after the first frame; its retries wait on the manual timers.
        const auto settled = [&](LoadState wanted) {
            // Each poll moves the rig's timers on by 3 seconds, so the retry delays pass without
            // real waiting. The 60000 is the limit in real milliseconds, after which the wait
            // returns false and the test fails.
            return QTest::qWaitFor([&] {
                rig.timers.advance(std::chrono::seconds(3));
                rig.settle();
                return rig.state->catalogues().stateOf(MediaKind::live) == wanted;
            }, 60000);
        };
        QVERIFY(settled(LoadState::failed));
        QVERIFY(page->retryButton()->isVisible());
        QVERIFY(!page->spinner()->isVisible());

        // The server must answer normally before the click, or the new attempt would fail like the
        // ones before it.
        panel.setMode(FakeXtreamServer::Mode::Normal);
        page->retryButton()->click();
        QVERIFY(settled(LoadState::loaded));
        rig.settle();
        QVERIFY(!page->retryButton()->isVisible());
        QVERIFY(!page->spinner()->isVisible());
        QCOMPARE(page->emptyPanel()->text(), QStringLiteral("Ask a grown-up to add your favourite shows here"));
        QTRY_VERIFY(page->topPicks()->cards().first()->hasFocus());

        rig.kidsOn();
        QVERIFY(!page->emptyPanel()->isVisible());
        QCOMPARE(page->grid()->count(), 3);
    }

    void linkGuard_data()
    {
        // An empty step means no question is expected, because without a PIN the link is turned
        // down at once. The refuse column makes the launcher answer false, and message is the
        // snack bar's text, empty for none.
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("step"); // what happens while asked
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("message");
        QTest::newRow("no PIN") << "" << "" << false << false << "Set a Kids PIN before opening links.";
        QTest::newRow("Cancel") << "1234" << "cancel" << false << false << "";
        QTest::newRow("dismissed") << "1234" << "dismiss" << false << false << "";
        QTest::newRow("wrong PIN") << "1234" << "wrong" << false << false << "";
        QTest::newRow("Kids mode left during the PIN") << "1234" << "leave" << false << false << "";
        QTest::newRow("slot removed during the PIN") << "1234" << "remove" << false << false << "";
        QTest::newRow("refused open") << "1234" << "right" << true << false << "That couldn't be opened. Ask a grown-up.";
        QTest::newRow("opened") << "1234" << "right" << false << true << "";
    }
    void linkGuard()
    {
        QFETCH(QString, pin);
        QFETCH(QString, step);
        QFETCH(bool, refuse);
        QFETCH(bool, opens);
        QFETCH(QString, message);
        FakeXtreamServer panel;
        KidsHomeRig rig;
        rig.signIn(panel);
        rig.kidsOn();
        if (!pin.isEmpty())
            rig.setPin(pin);
        rig.launcher->answer = !refuse;
        rig.setPicks({kLink, {}, {}, {}, {}, {}});
        KidsHome *page = homePage(rig, true);
        // Started but not awaited: the task stops at the question and then at the PIN prompt, and
        // only the code below can answer them. Awaiting it here would never return.
        auto opening = startTask(KidsPicks::openLink(page, QStringLiteral("https://www.youtubekids.com/watch?v=abc")));
        if (!step.isEmpty()) {
            QTRY_VERIFY(question(rig));
            if (step == u"cancel" || step == u"dismiss") {
                // Answering "no" and closing without an answer are two different results, and both
                // must end the attempt silently.
                question(rig)->close(step == u"cancel" ? std::optional<QString>(QStringLiteral("no")) : std::nullopt);
            } else {
                question(rig)->close(QStringLiteral("yes"));
                QTRY_VERIFY(rig.pinPrompt());
                PinDialog *prompt = rig.pinPrompt();
                // Both changes happen while the prompt is open, and the right PIN is typed
                // afterwards. The link must still not open, so Kids mode and the slot have to be
                // checked again after the PIN, not only before it.
                if (step == u"leave") {
                    awaitTask(rig.state->settings().kids().setKidsMode(false));
                    rig.notify();
                } else if (step == u"remove") {
                    rig.setPicks({{}, {}, {}, {}, {}, {}});
                }
                prompt->field()->setText(step == u"wrong" ? QStringLiteral("9999") : pin);
                prompt->findChild<QPushButton *>(QStringLiteral("pin-unlock"))->click();
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT([&] { rig.settle(); return opening->finished; }(), 15000);
        // The launcher records an address even when it refuses it, so the "refused open" row
        // expects an entry although nothing opened. The other rows that do not open must never
        // reach the launcher.
        QCOMPARE(rig.launcher->opened.isEmpty(), refuse ? false : !opens);
        if (opens)
            QCOMPARE(rig.launcher->opened, QList<QUrl>{QUrl(QStringLiteral("https://www.youtubekids.com/watch?v=abc"))});
        QCOMPARE(snackText(rig), message);
    }

    // Outside Kids mode a link opens at once; only http and https addresses open.
    void linkOutsideKidsMode()
    {
        KidsHomeRig rig;
        // A plain widget is enough, as openLink takes no data from the page it is called on here.
        // With no question to answer, the task can be awaited directly.
        QWidget *page = new QWidget;
        rig.show(page);
        awaitTask(KidsPicks::openLink(page, QStringLiteral("https://a.example/v")));
        QCOMPARE(rig.launcher->opened.size(), 1);
        awaitTask(KidsPicks::openLink(page, QStringLiteral("file:///etc/passwd")));
        // The count is still 1: the file address is stopped before the launcher is asked, and the
        // user sees the same message as for a refused open.
        QCOMPARE(rig.launcher->opened.size(), 1);
        QCOMPARE(snackText(rig), QStringLiteral("That couldn't be opened. Ask a grown-up."));
    }

    // The kids recent channels still allowed, the resume points of allowed titles, and OK that
    // checks again before it opens anything.
    void recent()
    {
        FakeXtreamServer panel;
        KidsHomeRig rig;
        rig.signIn(panel);
        rig.giveFilms();
        rig.kidsOn();
        for (const QString key : {QStringLiteral("live:203"), QStringLiteral("live:204"), QStringLiteral("live:201")})
            rig.state->library().markChannelWatched(key, true);
        rig.resume(QStringLiteral("movie:2"), QStringLiteral("Moon Pals"), 3000, 0);
        rig.resume(QStringLiteral("movie:4"), QStringLiteral("Cold Case"), 2000);
        rig.resume(QStringLiteral("live:202"), QStringLiteral("Nick Jr"), 1000);
        auto *page = new KidsRecent(KidsSkin::of(QStringLiteral("kids_space")));
        rig.show(page);
        QStringList keys;
        for (const MediaItem &channel : page->channels())
            keys << channel.key();
        // live:203 is no kid channel and drops out. The other two come in the reverse of the order
        // in which they were marked as watched.
        QCOMPARE(keys, (QStringList{"live:201", "live:204"}));
        // movie:4 is not allowed, and the resume point of live:202 is a channel's, which does not
        // belong among the titles.
        QCOMPARE(page->titles().size(), 1);
        QCOMPARE(page->titles().first().key, QStringLiteral("movie:2"));
        QVERIFY(page->channelRow()->isVisible());
        QVERIFY(page->titleRow()->isVisible());
        QVERIFY(!page->emptyPanel()->isVisible());
        QCOMPARE(page->channelRow()->height(), 230);
        // No duration: the "Carry on" bar stays empty.
        page->titleRow()->setCurrentIndex(0);
        QCOMPARE(static_cast<KidsShowCard *>(page->titleRow()->tileAt(0))->fields().progress, 0.0);

        page->channelRow()->setCurrentIndex(1);
        FocusTile *stale = page->channelRow()->tileAt(1);
        QCOMPARE(stale->objectName(), QStringLiteral("kids-recent-live:204"));
        // Taken out of the kids' channels while shown: the card is listed no more, and OK on it
        // (as the old binding still holds) opens nothing.
        awaitTask(rig.state->settings().kids().setKidChannels(TextSet{QStringLiteral("live:201"), QStringLiteral("live:202")}));
        const auto oldTap = [&] { stale->activate(); };
        oldTap();
        // Gives a player that was wrongly started time to show up before the list is checked to be
        // empty.
        rig.settle();
        QVERIFY(rig.host->players.isEmpty());
        rig.notify();
        QCOMPARE(page->channels().size(), 1);

        // An allowed channel opens with the kid channels as its playlist.
        page->channelRow()->setCurrentIndex(0);
        page->channelRow()->tileAt(0)->activate();
        QTRY_COMPARE(rig.host->players.size(), 1);
        // live:202 has no card in this row, yet it is in the playlist: the playlist comes from the
        // channels allowed now, not from the recent ones.
        QCOMPARE(rig.host->lastKeys(), (QStringList{"0", "live:201", "live:202"}));

        // Outside Kids mode nothing opens.
        awaitTask(rig.state->settings().kids().setKidsMode(false));
        page->channelRow()->tileAt(0)->activate();
        rig.settle();
        QCOMPARE(rig.host->players.size(), 1);
    }

    void recentEmptyAndNarrow()
    {
        FakeXtreamServer panel;
        KidsHomeRig rig(QSizeF(599, 720));
        rig.signIn(panel);
        rig.kidsOn();
        auto *page = new KidsRecent(KidsSkin::of(QStringLiteral("kids_space")));
        rig.show(page);
        QVERIFY(page->heading()->isVisible());
        QVERIFY(page->emptyPanel()->isVisible());
        QVERIFY(page->heading()->geometry().bottom() < page->emptyPanel()->geometry().top());
        QVERIFY(!page->channelRow()->isVisible());
        QVERIFY(!page->titleRow()->isVisible());
        // The card size changes at 600: 599 is still narrow. The rows take their height from the
        // card, so 194 is expected below and 230 at the rig's usual width.
        QCOMPARE(KidsRecent::cardSizeFor(599), QSize(155, 194));
        QCOMPARE(KidsRecent::cardSizeFor(600), QSize(190, 230));
        // A library change rebuilds it.
        rig.state->library().markChannelWatched(QStringLiteral("live:202"), true);
        rig.settle();
        QTRY_VERIFY(page->channelRow()->isVisible());
        QCOMPARE(page->channelRow()->height(), 194);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the meta-object code would be missing at link time.
LURO_TEST(KidsHomeTest)

#include "tst_kids_home.moc"
