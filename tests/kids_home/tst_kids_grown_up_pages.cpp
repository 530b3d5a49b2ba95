/*
 * Tests the grown-ups' side of the kids' home: tile switches and pick slots, the chooser with its
 * link dialog, the name patterns, and the pickers for film groups and channels. Plain functions
 * are checked straight from data rows; page tests build a rig, sign in to a fake panel and push
 * the page over a blank one. A pushed page or open chooser is a task that the test starts and
 * keeps, so it can work the widgets while the task is pending and then wait for it to finish.
 * Results are read both from the widgets and from the stored preferences.
 */
#include "kids_home_rig.h"

#include "support/test_registry.h"

#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "state/catalogues.h"
#include "ui/kit/widgets/choice_dialog.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/kids/kid_pickers.h"
#include "ui/screens/kids/kids_home_settings.h"
#include "ui/screens/settings/settings_rows.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Gives the first dialog of the type that is not yet dismissed, or null. A dismissed one may still
// hang under the scope, so callers poll this until the new dialog is up and then use the pointer.
template<typename T>
T *shown(KidsHomeRig &rig)
{
    for (T *d : rig.scope->findChildren<T *>()) {
        if (!d->isDismissed())
            return d;
    }
    return nullptr;
}

// Pushes the page over a plain first page and waits until it is on top.
template<typename Page>
std::pair<Page *, std::shared_ptr<Awaited<QVariant>>> push(KidsHomeRig &rig)
{
    // Each call sets a new blank first page, so one rig can push several pages in turn, and the
    // pushed page has something to go back to.
    auto *root = new QWidget;
    rig.show(root);
    auto *page = new Page;
    // Started, not awaited: the task finishes only when the page closes, so waiting for it here
    // would hang. Its value is what the page closed with, invalid after leaving and true after
    // "Save" in the pickers.
    auto pushed = startTask(rig.nav->push(page));
    rig.settle();
    return {page, pushed};
}

// The positions are indexes into the picker's whole channel list, not stream ids. Names are kept
// in shown order, so a comparison checks the filter and the order together.
QStringList shownNames(const KidChannelPicker &picker)
{
    QStringList names;
    for (const qint32 at : picker.shownPositions())
        names << picker.index()->channels().at(at).name();
    return names;
}

} // namespace

// Qt Test runs each private slot as a test, and one ending in `_data` feeds its rows to the slot
// of the same name. Rigs are local to a test, so no preference carries over from one test or row
// to the next.
class KidsGrownUpPagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Whatever the order of the switches, the list is stored in the fixed order.
    void tilesOrder_data()
    {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("vod on after all off") << QStringList{} << "vod" << true << QStringList{"vod"};
        // The result does not follow the order given: "recent", "fav" with "live" switched on
        // comes back as "live", "fav", "recent".
        QTest::newRow("live on, stored out of order") << QStringList{"recent", "fav"} << "live" << true
                                                      << QStringList{"live", "fav", "recent"};
        QTest::newRow("fav off") << QStringList{"live", "vod", "fav", "recent"} << "fav" << false
                                 << QStringList{"live", "vod", "recent"};
        // An id that is no tile is lost at the next switch, even when the switch was for another
        // tile.
        QTest::newRow("unknown ids dropped") << QStringList{"sport", "live"} << "recent" << true
                                             << QStringList{"live", "recent"};
    }
    void tilesOrder()
    {
        QFETCH(QStringList, start);
        QFETCH(QString, id);
        QFETCH(bool, on);
        QFETCH(QStringList, stored);
        QCOMPARE(KidsHomeSettings::switched(start, id, on), stored);
    }

    // Switches through the page: each is written at once, and the films note follows the groups.
    void tileSwitches()
    {
        FakeXtreamServer panel;
        KidsHomeRig rig;
        rig.signIn(panel);
        auto [page, pushed] = push<KidsHomeSettings>(rig);
        QTRY_VERIFY(page->tileRow(QStringLiteral("live"))->hasFocus());
        // Nothing has been stored yet, and all four tiles start on. Waiting for each row to turn
        // off before pressing the next lets every switch start from the list the last one left.
        for (const QString id : {QStringLiteral("recent"), QStringLiteral("live"), QStringLiteral("fav"), QStringLiteral("vod")}) {
            QVERIFY(page->tileRow(id)->isOn());
            page->tileRow(id)->activate();
            QTRY_VERIFY(!page->tileRow(id)->isOn());
        }
        // An empty list means all tiles were switched off; it must not be read as "never set",
        // which showed them all on.
        QCOMPARE(rig.state->settings().kids().kidsTiles(), QStringList{});
        // "recent" goes on before "live", yet the stored list has "live" first.
        page->tileRow(QStringLiteral("recent"))->activate();
        QTRY_VERIFY(page->tileRow(QStringLiteral("recent"))->isOn());
        page->tileRow(QStringLiteral("live"))->activate();
        QTRY_VERIFY(page->tileRow(QStringLiteral("live"))->isOn());
        QCOMPARE(rig.state->settings().kids().kidsTiles(), (QStringList{"live", "recent"}));
        QVERIFY(page->tileRow(QStringLiteral("vod"))->subtitle().startsWith(QStringLiteral("Hidden until you choose")));
        // The group is allowed behind the open page's back, and the notification makes the page
        // read it again. The "vod" tile is still off here, so the note depends on the groups and
        // not on the switch.
        awaitTask(rig.state->settings().kids().setKidVodGroups(TextSet{QStringLiteral("movie:10")}));
        rig.notify();
        QCOMPARE(page->tileRow(QStringLiteral("vod"))->subtitle(), QString());
        QCOMPARE(page->tileRow(QStringLiteral("live"))->subtitle(), QString());
    }

    void slotRows_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("kid channel") << "channel:live:202" << "Nick Jr" << "Kids channel";
        // Channel 203 is in the catalogue but not among those kidsOn allows, so the row must not
        // show its name, "World News".
        QTest::newRow("channel no longer allowed") << "channel:live:203" << "A channel that is no longer allowed"
                                                   << "Kids channel";
        // The bar parts the address from the title, and only the title is shown.
        QTest::newRow("link") << "link:https://a.example|Bluey" << "Bluey" << "Grown-ups only";
        QTest::newRow("empty") << "" << "Empty" << "Press to choose";
    }
    void slotRows()
    {
        QFETCH(QString, entry);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        FakeXtreamServer panel;
        KidsHomeRig rig;
        rig.signIn(panel);
        rig.kidsOn(false);
        // The entry sits between empty slots, so reading rows 2 and 0 also shows that entries are
        // matched to rows by position.
        rig.setPicks({{}, {}, entry, {}, {}, {}});
        auto [page, pushed] = push<KidsHomeSettings>(rig);
        QCOMPARE(page->slotRow(2)->titleText(), title);
        QCOMPARE(page->slotRow(2)->subtitle(), subtitle);
        QCOMPARE(page->slotRow(0)->titleText(), QStringLiteral("Empty"));
    }

    void linkEntry_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored"); // empty: refused
        // The address is trimmed, and a name of blanks alone is replaced by "YouTube Kids" for
        // this address.
        QTest::newRow("empty name") << " https://www.youtubekids.com/channel/x " << "  "
                                    << "link:https://www.youtubekids.com/channel/x|YouTube Kids";
        // Since the bar divides address from name in the stored text, one inside the name becomes
        // a space: "Pip|Pop" is kept as "Pip Pop".
        QTest::newRow("bar in the name") << "https://a.example/v" << "Pip|Pop" << "link:https://a.example/v|Pip Pop";
        // With no scheme the text has no host, only a path, and is refused even though it looks
        // like an address to a reader.
        QTest::newRow("path only") << "www.youtubekids.com/channel/x" << "Show" << "";
        QTest::newRow("no host") << "https:///channel/x" << "Show" << "";
        QTest::newRow("empty") << "" << "Show" << "";
        // The scheme is not what decides: an address with a host is accepted here with ftp too.
        QTest::newRow("another scheme with a host") << "ftp://media.example/kids" << "Show"
                                                    << "link:ftp://media.example/kids|Show";
    }
    void linkEntry()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QFETCH(QString, stored);
        const std::optional<QString> entry = KidsPickChooser::linkEntry(address, name);
        // A refusal is an empty optional, which value_or turns into the empty string that the
        // refused rows expect.
        QCOMPARE(entry.value_or(QString()), stored);
    }

    // A slot through the chooser: the link dialog refuses a path, "Use link" with an address
    // stores the link; "Leave empty" and a channel; dismissing changes nothing.
    void chooser()
    {
        FakeXtreamServer panel;
        KidsHomeRig rig;
        rig.signIn(panel);
        rig.kidsOn(false);
        rig.setPicks({QStringLiteral("channel:live:201"), {}, {}, {}, {}, {}});
        auto [page, pushed] = push<KidsHomeSettings>(rig);

        // The task runs until the chooser closes, so it is kept, and its `finished` flag tells
        // that the slot has been dealt with.
        auto choosing = startTask(page->chooseSlot(1));
        QTRY_VERIFY(shown<KidsPickChooser>(rig));
        KidsPickChooser *chooser = shown<KidsPickChooser>(rig);
        // The tile is checked before its focus because tileAt can give null while the list has not
        // made the tile yet.
        QTRY_VERIFY(chooser->list()->tileAt(0) && chooser->list()->tileAt(0)->hasFocus());
        // Three fixed rows come before the three allowed channels: the link is row 0, "Leave
        // empty" is row 1, and the channels start at row 3, which makes live:202 row 4.
        QCOMPARE(chooser->list()->count(), 3 + 3);
        chooser->list()->tileAt(0)->activate();
        QTRY_VERIFY(shown<KidsLinkDialog>(rig));
        KidsLinkDialog *dialog = shown<KidsLinkDialog>(rig);
        // No scheme, so this is refused: a snack bar tells why, and the chooser stays open for
        // another try.
        dialog->linkField()->setText(QStringLiteral("youtubekids.com/watch?v=1"));
        dialog->findChild<QPushButton *>(QStringLiteral("kids-link-use"))->click();
        QTRY_VERIFY(SnackBar::current(rig.nav) && SnackBar::current(rig.nav)->text() == u"That doesn't look like a web link.");
        QVERIFY(!chooser->isDismissed());
        auto linking = startTask(chooser->askLink());
        QTRY_VERIFY(shown<KidsLinkDialog>(rig));
        dialog = shown<KidsLinkDialog>(rig);
        dialog->linkField()->setText(QStringLiteral("https://www.youtubekids.com/watch?v=1"));
        dialog->nameField()->setText(QStringLiteral(" Bluey "));
        dialog->findChild<QPushButton *>(QStringLiteral("kids-link-use"))->click();
        // An accepted link ends the chooser as well, so the slot's task finishes with no further
        // press.
        QTRY_VERIFY(choosing->finished);
        // Polled, as the stored list may change a little after the chooser is done. The blanks
        // around " Bluey " are trimmed.
        QTRY_COMPARE(rig.state->settings().kids().kidsPicks().at(1), QStringLiteral("link:https://www.youtubekids.com/watch?v=1|Bluey"));
        QCOMPARE(page->slotRow(1)->titleText(), QStringLiteral("Bluey"));

        // The link dialog starts from the slot's link; Cancel leaves the chooser open.
        choosing = startTask(page->chooseSlot(1));
        // The assignment sits inside the check so that each poll looks again; the pointer from the
        // earlier chooser belongs to a dismissed dialog. The extra parentheses make the assignment
        // a plain condition.
        QTRY_VERIFY((chooser = shown<KidsPickChooser>(rig)));
        linking = startTask(chooser->askLink());
        QTRY_VERIFY((dialog = shown<KidsLinkDialog>(rig)));
        QCOMPARE(dialog->linkField()->text(), QStringLiteral("https://www.youtubekids.com/watch?v=1"));
        QCOMPARE(dialog->nameField()->text(), QStringLiteral("Bluey"));
        dialog->findChild<QPushButton *>(QStringLiteral("kids-link-cancel"))->click();
        // Lets the cancel run its course first; without this the chooser could look open just
        // because nothing had happened yet.
        rig.settle();
        QVERIFY(!chooser->isDismissed());
        // A channel row: the slot's own is the first slot's channel, not this one.
        chooser->list()->setCurrentIndex(4);
        QCOMPARE(chooser->list()->tileAt(4)->objectName(), QStringLiteral("kids-chooser-live:202"));
        chooser->list()->tileAt(4)->activate();
        QTRY_VERIFY(choosing->finished);
        QTRY_COMPARE(rig.state->settings().kids().kidsPicks().at(1), QStringLiteral("channel:live:202"));

        // Dismissed: nothing changes.
        choosing = startTask(page->chooseSlot(0));
        QTRY_VERIFY((chooser = shown<KidsPickChooser>(rig)));
        // Dismissing and "Leave empty" both finish the task, but with different outcomes: the
        // first keeps live:201 in the slot, the second stores an empty string there.
        chooser->cancelFromOutside();
        QTRY_VERIFY(choosing->finished);
        QCOMPARE(rig.state->settings().kids().kidsPicks().at(0), QStringLiteral("channel:live:201"));
        // "Leave empty".
        choosing = startTask(page->chooseSlot(0));
        QTRY_VERIFY((chooser = shown<KidsPickChooser>(rig)));
        chooser->list()->tileAt(1)->activate();
        QTRY_VERIFY(choosing->finished);
        QTRY_COMPARE(rig.state->settings().kids().kidsPicks().at(0), QString());
    }

    // No channels are allowed because kidsOn is not called. The three fixed rows stay, and one row
    // saying so stands at row 3, where the channels would begin, so the count is 4 and not 3.
    void chooserWithoutChannels()
    {
        FakeXtreamServer panel;
        KidsHomeRig rig;
        rig.signIn(panel);
        auto [page, pushed] = push<KidsHomeSettings>(rig);
        auto choosing = startTask(page->chooseSlot(0));
        KidsPickChooser *chooser = nullptr;
        QTRY_VERIFY((chooser = shown<KidsPickChooser>(rig)));
        QCOMPARE(chooser->list()->count(), 4);
        chooser->list()->setCurrentIndex(3);
        QCOMPARE(chooser->list()->tileAt(3)->objectName(), QStringLiteral("kids-chooser-no-channels"));
        // Closing with no choice lets the pending task finish before the rig is torn down.
        chooser->close(std::nullopt);
        QTRY_VERIFY(choosing->finished);
    }

    void patterns_data()
    {
        // Channel and group names are judged by separate patterns, so each row gives both answers.
        // "Pop" and "jr" must stand as whole words, while "toon" and "anima" also match inside
        // longer ones.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("channel");
        QTest::addColumn<bool>("group");
        QTest::newRow("pop as a word") << "Pop TV" << true << false;
        QTest::newRow("pop ends a name") << "Kanal Pop" << true << false;
        QTest::newRow("pop in a longer word") << "Popcorn Movies" << false << false;
        QTest::newRow("jr as a word") << "Nick Jr" << true << true;
        QTest::newRow("jr in a longer word") << "JRTV Sport" << false << false;
        // Both patterns take this name, though "toon" alone counts only for channels.
        QTest::newRow("case-blind") << "CARTOON HITS" << true << true;
        QTest::newRow("toon only for channels") << "Toonami" << true << false;
        QTest::newRow("anima only for groups") << "Animals" << false << true;
        QTest::newRow("neither") << "World News" << false << false;
    }
    void patterns()
    {
        QFETCH(QString, name);
        QFETCH(bool, channel);
        QFETCH(bool, group);
        QCOMPARE(KidsPatterns::channelLooksKids(name), channel);
        QCOMPARE(KidsPatterns::groupLooksKids(name), group);
    }

    // Ticks stay on the page until "Save"; the back arrow and Back store nothing.
    void vodGroups()
    {
        FakeXtreamServer panel;
        KidsHomeRig rig;
        rig.signIn(panel);
        rig.giveFilms();
        auto [page, pushed] = push<KidVodGroupPicker>(rig);
        QVERIFY(page->addButton()->isVisible());
        // "Cartoon Films" looks like a kids' group by its name and "Thrillers" does not, so only
        // group 10 is suggested.
        QCOMPARE(page->suggestions(), QStringList{"movie:10"});
        // Two groups and one row above them, so group 10 is row 1 and group 11 is row 2. Focus
        // starts on the first group, not on the top row.
        QCOMPARE(page->list()->count(), 3);
        QCOMPARE(page->titleLabel()->text(), QStringLiteral("Films & series for kids · 0 groups"));
        QTRY_VERIFY(page->list()->tileAt(1) && page->list()->tileAt(1)->hasFocus());
        page->list()->tileAt(2)->activate();
        page->addButton()->click();
        // The selection keeps the order of choosing: group 11 was ticked by hand before the button
        // added group 10.
        QCOMPARE(page->selection().values(), (QStringList{"movie:11", "movie:10"}));
        QCOMPARE(page->titleLabel()->text(), QStringLiteral("Films & series for kids · 2 groups"));
        page->backButton()->click();
        QTRY_VERIFY(pushed->finished);
        // An invalid value is how the caller can tell leaving from saving, which gives true.
        QVERIFY(!pushed->value->isValid());
        QVERIFY(rig.state->settings().kids().kidVodGroups().isEmpty());

        std::tie(page, pushed) = push<KidVodGroupPicker>(rig);
        // A tick is made first so that Escape has something to discard; with no tick, the empty
        // store would prove nothing.
        page->list()->tileAt(2)->activate();
        QTest::keyClick(page, Qt::Key_Escape);
        QTRY_VERIFY(pushed->finished);
        QVERIFY(rig.state->settings().kids().kidVodGroups().isEmpty());

        std::tie(page, pushed) = push<KidVodGroupPicker>(rig);
        page->list()->tileAt(1)->activate();
        page->saveButton()->click();
        QTRY_VERIFY(pushed->finished);
        QCOMPARE(pushed->value->toBool(), true);
        QCOMPARE(rig.state->settings().kids().kidVodGroups().values(), QStringList{"movie:10"});
    }

    void vodGroupsWithoutMatchesOrSource()
    {
        FakeXtreamServer panel;
        KidsHomeRig rig;
        // No films are given, so the picker has no groups and shows its empty text in place of the
        // list, with no button to add suggestions.
        rig.signIn(panel);
        {
            auto [page, pushed] = push<KidVodGroupPicker>(rig);
            QVERIFY(page->emptyText()->isVisible());
            QVERIFY(!page->list()->isVisible());
            QVERIFY(!page->addButton()->isVisible());
            page->closePage();
            QTRY_VERIFY(pushed->finished);
        }
        // One group that does not look like a kids' one: the list appears with its top row and the
        // group, 2 rows in all, but there is still nothing to suggest.
        rig.state->catalogues().applyCatalog(MediaKind::movie, {Category{QStringLiteral("11"), QStringLiteral("Thrillers"), MediaKind::movie}},
                                             {MediaItem({.id = QStringLiteral("3"), .kind = MediaKind::movie,
                                                         .name = QStringLiteral("Night Chase"),
                                                         .categoryId = QStringLiteral("11")})});
        auto [page, pushed] = push<KidVodGroupPicker>(rig);
        QVERIFY(!page->addButton()->isVisible());
        QVERIFY(page->clearButton()->isVisible());
        QCOMPARE(page->list()->count(), 2);
    }

    void channels()
    {
        FakeXtreamServer panel;
        KidsHomeRig rig;
        rig.signIn(panel);
        // Channel 203 is a news channel that the name patterns pass over, so the checks below can
        // tell the stored choice from the suggested channels.
        awaitTask(rig.state->settings().kids().setKidChannels(TextSet{QStringLiteral("live:203")}));
        auto [page, pushed] = push<KidChannelPicker>(rig);
        QCOMPARE(page->titleLabel()->text(), QStringLiteral("Kids channels · 1 chosen"));
        QCOMPARE(shownNames(*page).size(), 5);
        QCOMPARE(page->selectShownButton()->text(), QStringLiteral("Select all channels"));
        QTRY_VERIFY(page->list()->tileAt(0) && page->list()->tileAt(0)->hasFocus());

        // The search, lower-cased, and the group menu.
        page->searchField()->setText(QStringLiteral("NI"));
        // "Nick Jr" is the one name with "ni" in it. The check polls, as the list may follow the
        // typed text with a delay.
        QTRY_COMPARE(shownNames(*page), (QStringList{"Nick Jr"}));
        QCOMPARE(page->selectShownButton()->text(), QStringLiteral("Select all shown"));
        page->setSearch(QString());
        auto grouping = startTask(page->chooseGroup());
        ChoiceDialog *menu = nullptr;
        QTRY_VERIFY((menu = shown<ChoiceDialog>(rig)));
        // The menu's values are "g:" and the group id, so this picks "News", which holds 203 and
        // 205.
        menu->close(QStringLiteral("g:2"));
        QTRY_VERIFY(grouping->finished);
        QCOMPARE(shownNames(*page), (QStringList{"World News", "Late Film"}));
        QVERIFY(page->groupButton()->text().startsWith(QStringLiteral("News")));
        page->selectShown();
        // Selecting what is shown adds to the choice: 203 was already in it and is not doubled,
        // and 205 goes after it.
        QCOMPARE(page->selection().values(), (QStringList{"live:203", "live:205"}));
        // No group means all groups again, which puts live:201 back at tile 0 for the press
        // further down.
        page->setGroup(std::nullopt);
        // By name (CBeebies, Nick) or by group name (Toons).
        page->clearButton()->click();
        page->addKidsButton()->click();
        QCOMPARE(page->selection().values(), (QStringList{"live:201", "live:202", "live:204"}));
        // Pressing a ticked tile takes that channel out and leaves the order of the others as it
        // was.
        page->list()->tileAt(0)->activate();
        QCOMPARE(page->selection().values(), (QStringList{"live:202", "live:204"}));
        // The key goes to a tile, not to the page, so this also checks that Escape reaches the
        // page from the focused row. The store must still hold just live:203.
        QTest::keyClick(page->list()->tileAt(0), Qt::Key_Escape);
        QTRY_VERIFY(pushed->finished);
        QCOMPARE(rig.state->settings().kids().kidChannels().values(), QStringList{"live:203"});

        std::tie(page, pushed) = push<KidChannelPicker>(rig);
        page->addKidsButton()->click();
        page->saveButton()->click();
        QTRY_VERIFY(pushed->finished);
        QCOMPARE(pushed->value->toBool(), true);
        // The new page starts from the stored choice, so 203 stays first and the three suggested
        // channels follow it.
        QCOMPARE(rig.state->settings().kids().kidChannels().values(),
                 (QStringList{"live:203", "live:201", "live:202", "live:204"}));
        // All four saved channels reach the kids' live catalogue, 203 among them: the grown-up's
        // choice counts, not whether the name looks right.
        QCOMPARE(rig.state->catalogues().kidsLive().result.size(), 4);
    }
};

// The .moc include after this is needed because the Q_OBJECT class is declared in a .cpp, not in a
// header.
LURO_TEST(KidsGrownUpPagesTest)

#include "tst_kids_grown_up_pages.moc"
