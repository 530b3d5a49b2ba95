/*
 * Checks the pages that order groups and channels, and the Top picks dialogs, by comparing the
 * rows on screen with what the browse and guide preferences hold. Most tests fill the same small
 * catalogue, seed stored orders or locks, and then push a page over the settings screen. Moves go
 * through key presses on the order list or through the page's own tasks. A task is awaited when
 * nothing has to happen in between, and started with startTask when the test must change the
 * catalogue, begin a second move or answer a dialog while it runs. The rows and the focus can
 * follow a little later, hence the many QTRY checks.
 */
#include "section_dialogs.h"
#include "settings_rig.h"

#include "support/test_registry.h"

#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "state/catalogues.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/widgets/choice_dialog.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/settings/checklist_dialog.h"
#include "ui/screens/settings/group_manager.h"
#include "ui/screens/settings/interests_dialog.h"
#include "ui/screens/settings/order_list.h"
#include "ui/screens/settings/settings_rows.h"
#include "ui/screens/settings/top_picks_settings.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// The bare id is given here, but the order pages and the stored channel orders use it with the
// kind in front: "a0" becomes "live:a0".
MediaItem channel(const QString &id, const QString &name, const QString &group)
{
    MediaItem::Fields f;
    f.id = id;
    f.kind = MediaKind::live;
    f.name = name;
    f.categoryId = group;
    return MediaItem(f);
}

// Groups "a" to "d" ("Alpha" ... "Delta"); "d" holds one channel, the others three each.
void fillGroups(SettingsRig &rig)
{
    QList<Category> groups;
    QList<MediaItem> channels;
    const QStringList names{QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie"), QStringLiteral("Delta")};
    for (int g = 0; g < names.size(); ++g) {
        // The index gives the letter: 0 is "a", 3 is "d".
        const QString id = QString(QChar(u'a' + g));
        groups << Category{id, names.at(g), MediaKind::live};
        // Group "a" gets a0, a1 and a2, named "Alpha TV 1" to "Alpha TV 3", while "d" gets just
        // d0. That makes ten channels, a number picksSource counts on.
        for (int c = 0; c < (id == u"d" ? 1 : 3); ++c)
            channels << channel(id + QString::number(c), names.at(g) + QStringLiteral(" TV %1").arg(c + 1), id);
    }
    rig.state->catalogues().applyCatalog(MediaKind::live, groups, channels);
}

// Takes a pointer to a member, so one loop serves keys, names and leads. The result is in the
// order of the rows.
QStringList fieldOf(const OrderList *list, QString OrderRow::*field)
{
    QStringList out;
    for (const OrderRow &row : list->rows())
        out << row.*field;
    return out;
}

QStringList keysOf(const OrderList *list)
{
    return fieldOf(list, &OrderRow::key);
}

// The caller's new expression runs before open(), so the page is constructed before the settings
// screen is opened. The push is detached and not awaited; settle() then lets the page come up
// before the test touches it.
template<typename Page>
Page *openOver(SettingsRig &rig, Page *page)
{
    rig.open();
    detach(rig.nav->push(page), QStringLiteral("Page"));
    rig.settle();
    return page;
}

QStringList leadsOf(const OrderList *list)
{
    return fieldOf(list, &OrderRow::lead);
}

} // namespace

// The group manager, the channel order page and the Top picks block with its dialogs.
class GroupManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A move without a saved order stores every group; the moved row and the focus on its
    // button follow it.
    void moveStoresWholeOrder()
    {
        SettingsRig rig;
        fillGroups(rig);
        // The argument tells whether there is a PIN; with false the page offers no locks.
        GroupManager *page = openOver(rig, new GroupManager(false));
        OrderList *list = page->list();
        QCOMPARE(keysOf(list), (QStringList{"a", "b", "c", "d"}));
        list->setCurrentIndex(2, true);
        list->chooseButton(OrderButton::up);
        // Keys are sent to the application's focus widget, so the tile must have the focus before
        // the click, or the key would land elsewhere.
        QTRY_VERIFY(list->tileAt(2) && list->tileAt(2)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // "c" at place 2 changes places with "b" at place 1; the other two stay.
        QTRY_COMPARE(keysOf(list), (QStringList{"a", "c", "b", "d"}));
        QCOMPARE(rig.state->settings().browse().groupOrder(), (QStringList{"a", "c", "b", "d"}));
        QCOMPARE(list->currentKey(), QStringLiteral("c"));
        QTRY_VERIFY(list->tileAt(1)->hasFocus());
        // The chosen button is kept through the move, so Return can be pressed again without
        // choosing "Move up" a second time.
        QCOMPARE(list->chosenButton(), OrderButton::up);
        // Up again reaches the top, where "Move up" and "Move to the top" do nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(list->currentKey(), QStringLiteral("c"));
        // The key was "c" already before this move, so it is the index that shows the move is
        // done. The order is now c, a, b, d.
        QTRY_COMPARE(list->currentIndex(), 0);
        QVERIFY(!list->enabled(0, OrderButton::up) && !list->enabled(0, OrderButton::top));
        QVERIFY(list->enabled(0, OrderButton::down));
        QVERIFY(!list->enabled(3, OrderButton::down));
        // "Move to the top" from the end, by the keys: Right moves among the buttons.
        list->setCurrentIndex(3, true);
        // "Move down" can be chosen on the last row although it is disabled there. It is the
        // starting point because Right leads from it to "Move to the top".
        list->chooseButton(OrderButton::down);
        QTRY_VERIFY(list->tileAt(3)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(list->chosenButton(), OrderButton::top);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // From c, a, b, d the last row goes to the front and the others keep their order among
        // themselves.
        QTRY_COMPARE(keysOf(list), (QStringList{"d", "c", "a", "b"}));
        QTRY_VERIFY(list->tileAt(0)->hasFocus());
    }

    // Hidden groups stay hidden after "Provider order"; locks stay after "Show all"; "Provider
    // order" here drops every group's channel order.
    void providerOrderAndShowAll()
    {
        SettingsRig rig;
        fillGroups(rig);
        BrowsePreferences &browse = rig.state->settings().browse();
        awaitTask(browse.setGroupOrder({"d", "c", "b", "a"}));
        // One complete and one partial channel order, in two groups, so that the reset is seen to
        // reach more than a single group and to drop a list naming one channel too.
        awaitTask(browse.setChannelOrder(QStringLiteral("a"), {"live:a2", "live:a0", "live:a1"}));
        awaitTask(browse.setChannelOrder(QStringLiteral("b"), {"live:b1"}));
        GroupManager *page = openOver(rig, new GroupManager(true));
        QCOMPARE(keysOf(page->list()), (QStringList{"d", "c", "b", "a"}));
        // Two different groups are used, so the hidden set and the locked set can be told apart
        // afterwards.
        page->toggleShown(QStringLiteral("b"));
        page->toggleLock(QStringLiteral("c"));
        QTRY_COMPARE(browse.hiddenGroups(), TextSet{QStringLiteral("b")});
        QTRY_COMPARE(browse.lockedGroups(), TextSet{QStringLiteral("c")});
        // In the stored order d, c, b, a, place 2 is the group "b" just hidden; a hidden group
        // keeps its row and is drawn muted.
        QVERIFY(page->list()->rows().at(2).muted);
        awaitTask(page->providerOrder());
        QCOMPARE(keysOf(page->list()), (QStringList{"a", "b", "c", "d"}));
        // The provider's order is stored as an empty list, not as a written-out a, b, c, d.
        QVERIFY(browse.groupOrder().isEmpty());
        QVERIFY(browse.channelOrder(QStringLiteral("a")).isEmpty());
        QVERIFY(browse.channelOrder(QStringLiteral("b")).isEmpty());
        QCOMPARE(browse.hiddenGroups(), TextSet{QStringLiteral("b")});
        page->showAll();
        QTRY_VERIFY(browse.hiddenGroups().isEmpty());
        QCOMPARE(browse.lockedGroups(), TextSet{QStringLiteral("c")});
        // Place 2 is "c" now that the provider's order is back. "locked" is optional and has a
        // value just when there is a PIN, so an empty one counts as not locked.
        QVERIFY(page->list()->rows().at(2).locked.value_or(false));
    }

    // Without a PIN there are no lock buttons, and the locks stored stay as they are.
    void noPinNoLocks()
    {
        SettingsRig rig;
        fillGroups(rig);
        // Stored before the page is made, as if the lock came from a time when a PIN was set.
        awaitTask(rig.state->settings().browse().setLockedGroups(TextSet{QStringLiteral("a")}));
        GroupManager *page = openOver(rig, new GroupManager(false));
        QVERIFY(!page->list()->buttons().contains(OrderButton::lock));
        for (const OrderRow &row : page->list()->rows())
            QVERIFY(!row.locked);
        // Without a PIN this must change nothing. The toggleShown after it gives the wait
        // something to see; once that change is stored, the locked set is compared and must still
        // hold just "a".
        page->toggleLock(QStringLiteral("a"));
        page->toggleShown(QStringLiteral("b"));
        QTRY_COMPARE(rig.state->settings().browse().hiddenGroups(), TextSet{QStringLiteral("b")});
        QCOMPARE(rig.state->settings().browse().lockedGroups(), TextSet{QStringLiteral("a")});
    }

    // The channel order page: one channel has every move disabled; a move stores the group's
    // order; "Provider order" drops only that group's.
    void channelOrder()
    {
        SettingsRig rig;
        fillGroups(rig);
        BrowsePreferences &browse = rig.state->settings().browse();
        // An order for another group, there to show later that resetting "a" leaves "b" alone.
        awaitTask(browse.setChannelOrder(QStringLiteral("b"), {"live:b2"}));
        GroupManager *manager = openOver(rig, new GroupManager(false));
        detach(manager->openChannelOrder(QStringLiteral("d")), QStringLiteral("Order"));
        ChannelOrder *single = nullptr;
        // The assignment is part of the condition: the cast gives null until the channel page is
        // on top, and the pointer is kept once it is.
        QTRY_VERIFY((single = qobject_cast<ChannelOrder *>(rig.nav->top())));
        QCOMPARE(single->list()->rows().size(), 1);
        // A single row is first and last at once, so neither direction nor the jump to the top has
        // anywhere to go.
        for (OrderButton button : {OrderButton::up, OrderButton::down, OrderButton::top})
            QVERIFY(!single->list()->enabled(0, button));
        rig.nav->pop();
        rig.settle();
        detach(manager->openChannelOrder(QStringLiteral("a")), QStringLiteral("Order"));
        ChannelOrder *page = nullptr;
        // The comparison with the earlier pointer keeps the wait from accepting the page for "d"
        // if that were still on top.
        QTRY_VERIFY((page = qobject_cast<ChannelOrder *>(rig.nav->top())) && page != single);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("order-page-title"))->text(), QStringLiteral("Alpha"));
        // The lead is the place counted from 1, shown as text.
        QCOMPARE(page->list()->rows().at(0).lead, QStringLiteral("1"));
        page->list()->setCurrentIndex(0, true);
        QTRY_VERIFY(page->list()->tileAt(0)->hasFocus());
        QCOMPARE(page->list()->chosenButton(), OrderButton::up);
        // Right goes from "Move up" to "Move down", and Return carries it out: a0, a1, a2 becomes
        // a1, a0, a2.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(keysOf(page->list()), (QStringList{"live:a1", "live:a0", "live:a2"}));
        QCOMPARE(browse.channelOrder(QStringLiteral("a")), (QStringList{"live:a1", "live:a0", "live:a2"}));
        QTRY_VERIFY(page->list()->tileAt(1)->hasFocus());
        // The numbers stay with the places; the moved row's tile shows it.
        QCOMPARE(leadsOf(page->list()), (QStringList{"1", "2", "3"}));
        // Checks the tile and not just the row data: place 0 now holds a1, whose name is "Alpha TV
        // 2".
        QCOMPARE(page->list()->tileAt(0)->accessibleName(), QStringLiteral("Alpha TV 2"));
        QCOMPARE(page->list()->indexOf(QStringLiteral("live:a1")), 0);
        awaitTask(page->providerOrder());
        QVERIFY(browse.channelOrder(QStringLiteral("a")).isEmpty());
        QCOMPARE(browse.channelOrder(QStringLiteral("b")), QStringList{"live:b2"});
        // With the stored order gone the rows are back in catalogue order, so a0 returns from
        // place 1 to place 0 and takes the focus along.
        QCOMPARE(keysOf(page->list()), (QStringList{"live:a0", "live:a1", "live:a2"}));
        // The rows are put in the new order: the numbers stay with the places, the current row
        // and its focus follow it, and its tile shows it.
        QCOMPARE(leadsOf(page->list()), (QStringList{"1", "2", "3"}));
        QCOMPARE(page->list()->currentKey(), QStringLiteral("live:a0"));
        QTRY_VERIFY(page->list()->tileAt(0)->hasFocus());
        QCOMPARE(page->list()->tileAt(1)->accessibleName(), QStringLiteral("Alpha TV 2"));
        // Back closes the page.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(rig.nav->top(), manager);
    }

    // A channel arriving while a move is stored: the page is read again after the move, which
    // it keeps, and the moved row stays current.
    void moveWhileListChanges()
    {
        SettingsRig rig;
        fillGroups(rig);
        GroupManager *manager = openOver(rig, new GroupManager(false));
        detach(manager->openChannelOrder(QStringLiteral("a")), QStringLiteral("Order"));
        ChannelOrder *page = nullptr;
        QTRY_VERIFY((page = qobject_cast<ChannelOrder *>(rig.nav->top())));
        // -1 means one place towards the top: a2 goes from place 2 to place 1.
        auto moving = startTask(page->move(QStringLiteral("live:a2"), -1));
        // The test rests on this: had the move finished already, the new channel would arrive
        // after it and not during it.
        QVERIFY(!moving->finished);
        // The catalogue is applied as a whole, so the new channel is added to a copy of the
        // present list and the other groups' channels go along.
        QList<MediaItem> channels = rig.state->catalogues().itemsOf(MediaKind::live);
        channels << channel(QStringLiteral("a3"), QStringLiteral("Alpha TV 4"), QStringLiteral("a"));
        rig.state->catalogues().applyCatalog(MediaKind::live, rig.state->catalogues().categoriesOf(MediaKind::live), channels);
        page->refresh();
        QTRY_VERIFY(moving->ok());
        // The stored move gives a0, a2, a1; the new a3 is not part of it and comes last.
        QCOMPARE(keysOf(page->list()), (QStringList{"live:a0", "live:a2", "live:a1", "live:a3"}));
        QCOMPARE(leadsOf(page->list()), (QStringList{"1", "2", "3", "4"}));
        QCOMPARE(page->list()->currentKey(), QStringLiteral("live:a2"));
    }

    // A group arriving while "Provider order" is stored: the page is made again in the provider
    // order, the new group in it and the current row kept.
    void providerOrderWhileGroupsChange()
    {
        SettingsRig rig;
        fillGroups(rig);
        awaitTask(rig.state->settings().browse().setGroupOrder({"d", "c", "b", "a"}));
        GroupManager *page = openOver(rig, new GroupManager(false));
        // In the stored order d, c, b, a, place 1 is "c", the row that has to stay current through
        // the reset.
        page->list()->setCurrentIndex(1, true);
        QTRY_VERIFY(page->list()->tileAt(1)->hasFocus());
        auto resetting = startTask(page->providerOrder());
        // Makes sure that the new group really arrives while the reset is still under way.
        QVERIFY(!resetting->finished);
        QList<Category> groups = rig.state->catalogues().categoriesOf(MediaKind::live);
        groups << Category{QStringLiteral("e"), QStringLiteral("Echo"), MediaKind::live};
        QList<MediaItem> channels = rig.state->catalogues().itemsOf(MediaKind::live);
        channels << channel(QStringLiteral("e0"), QStringLiteral("Echo TV 1"), QStringLiteral("e"));
        // Unlike in moveWhileListChanges, the page is not refreshed by hand here; it has to show
        // the new group by the time the reset is done.
        rig.state->catalogues().applyCatalog(MediaKind::live, groups, channels);
        QTRY_VERIFY(resetting->ok());
        QCOMPARE(keysOf(page->list()), (QStringList{"a", "b", "c", "d", "e"}));
        QCOMPARE(fieldOf(page->list(), &OrderRow::name).last(), QStringLiteral("Echo"));
        // "c" has gone from place 1 to place 2, because "a" and "b" now stand before it. The
        // current row follows the key and not the place.
        QCOMPARE(page->list()->currentKey(), QStringLiteral("c"));
        QTRY_VERIFY(page->list()->tileAt(2)->hasFocus());
    }

    // A second move begun before the first is stored starts from the rows the first began
    // from, so the stored order holds the second only: the page shows what was stored.
    void twoMovesFromTheSameRows()
    {
        SettingsRig rig;
        fillGroups(rig);
        GroupManager *page = openOver(rig, new GroupManager(false));
        // Alone this move would give a, c, b, d. The second one also starts from a, b, c, d and
        // gives a, b, d, c, which is what stays. Had it started from the first result, the order
        // would be a, c, d, b.
        auto first = startTask(page->move(QStringLiteral("c"), -1));
        auto second = startTask(page->move(QStringLiteral("d"), -1));
        QVERIFY(!first->finished && !second->finished);
        QTRY_VERIFY(first->ok() && second->ok());
        QCOMPARE(rig.state->settings().browse().groupOrder(), (QStringList{"a", "b", "d", "c"}));
        QCOMPARE(keysOf(page->list()), (QStringList{"a", "b", "d", "c"}));
        QCOMPARE(page->list()->currentKey(), QStringLiteral("d"));
    }

    // Top picks: the default source, the checklist opened at once and kept source on cancel.
    void picksSource()
    {
        SettingsRig rig;
        fillGroups(rig);
        rig.open();
        QCOMPARE(rig.row(QStringLiteral("Top picks come from"))->value(), QStringLiteral("All my channels"));
        // A row that does not apply to the chosen source may be invisible or taken out of the
        // layout; either is accepted.
        QVERIFY(!rig.row(QStringLiteral("Choose categories"))->isVisible() || !rig.row(QStringLiteral("Choose categories"))->parentWidget());
        auto *picks = rig.screen->findChild<TopPicksSettings *>();
        QVERIFY(picks);
        // Three rows with the default source. Choosing "channels" adds the row that opens the
        // checklist, which makes the four counted at the end.
        QCOMPARE(picks->rows().size(), 3);
        // The flow asks two questions in a row, so it is started and then answered step by step.
        auto flow = startTask(picks->chooseSource());
        ChoiceDialog *source = nullptr;
        QTRY_VERIFY((source = shownOverlay<ChoiceDialog>(rig)));
        // Closing with a value answers the dialog as if that choice had been picked.
        source->close(QStringLiteral("channels"));
        ChecklistDialog *checklist = nullptr;
        QTRY_VERIFY((checklist = shownOverlay<ChecklistDialog>(rig)));
        // Every channel of the catalogue is offered: three groups with three and one with a single
        // channel.
        QCOMPARE(checklist->shownCount(), 10);
        // Closing without a value cancels the checklist alone. The source picked just before stays
        // "channels", with no channel chosen yet.
        checklist->close(std::nullopt);
        QTRY_VERIFY(flow->finished);
        QCOMPARE(rig.state->settings().guide().picksSource(), QStringLiteral("channels"));
        rig.settle();
        QCOMPARE(rig.row(QStringLiteral("Choose channels"))->subtitle(),
                 QStringLiteral("None chosen yet. Tip: long-press a channel → Use for Top picks"));
        QCOMPARE(picks->rows().size(), 4);
    }

    // Search in lower case finds capitals; saving keeps choices the search hides and stale ones.
    void checklistKeepsEverything()
    {
        SettingsRig rig;
        QList<ChecklistEntry> entries{{QStringLiteral("1"), QStringLiteral("BBC ONE")},
                                      {QStringLiteral("2"), QStringLiteral("Sky News")},
                                      {QStringLiteral("3"), QStringLiteral("bbc two")},
                                      {QStringLiteral("4"), QStringLiteral("Film4")}};
        rig.open();
        // "4" is chosen and exists; "gone" is chosen but matches no entry, like a channel the
        // provider has since dropped.
        auto asking = startTask(ChecklistDialog::ask(rig.screen, QStringLiteral("Channels for Top picks"), entries,
                                                     TextSet{QStringLiteral("4"), QStringLiteral("gone")}));
        ChecklistDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownOverlay<ChecklistDialog>(rig)));
        // Chosen first.
        QCOMPARE(dialog->shownAt(0).value, QStringLiteral("4"));
        // The count covers the whole chosen set, so "gone" is included although no row shows it.
        QCOMPARE(dialog->saveButton()->text(), QStringLiteral("Save (2)"));
        dialog->search()->setText(QStringLiteral("bbc"));
        rig.settle();
        QCOMPARE(dialog->shownCount(), 2);
        QCOMPARE(dialog->shownAt(0).label, QStringLiteral("BBC ONE"));
        // The index refers to the rows shown: under the search "bbc", 0 is entry "1", whereas it
        // was entry "4" before the search.
        dialog->toggle(0);
        dialog->search()->setText(QStringLiteral("zzz"));
        rig.settle();
        // isVisibleTo looks at the visibility within the dialog, so the answer does not depend on
        // whether the window itself is on screen.
        QVERIFY(dialog->nothing()->isVisibleTo(dialog) && !dialog->list()->isVisibleTo(dialog));
        dialog->search()->setText(QString());
        rig.settle();
        // The two chosen at the start plus "1", ticked under the search, make three. Neither
        // search has dropped a choice.
        QCOMPARE(dialog->saveButton()->text(), QStringLiteral("Save (3)"));
        dialog->saveButton()->click();
        QTRY_VERIFY(asking->finished);
        // Two optionals are nested: the outer is empty if the task gave no result, the inner if
        // the dialog was cancelled. Both end as an empty set and would fail the comparison.
        const TextSet chosen = asking->value.value_or(std::nullopt).value_or(TextSet());
        QCOMPARE(chosen, (TextSet{QStringLiteral("4"), QStringLiteral("gone"), QStringLiteral("1")}));
    }

    // The search: a part anywhere in the label, the whole label, capitals and accented letters
    // folded; longer than the label or in another order, nothing.
    void checklistSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("start") << QStringLiteral("bbc") << QStringList{"1", "3"};
        QTest::newRow("end") << QStringLiteral("ONE") << QStringList{"1"};
        QTest::newRow("whole") << QStringLiteral("bbc one") << QStringList{"1"};
        QTest::newRow("longer") << QStringLiteral("bbc one!") << QStringList{};
        // The query keeps its space and matches across two words, here the end of "Sky" and the
        // start of "News".
        QTest::newRow("inside, with a space") << QStringLiteral("y n") << QStringList{"2"};
        // "two" has the same letters, but they must stand together in the order typed.
        QTest::newRow("letters there, order not") << QStringLiteral("owt") << QStringList{};
        QTest::newRow("digit") << QStringLiteral("4") << QStringList{"4"};
        QTest::newRow("accented") << QStringLiteral("ÇA") << QStringList{"5"};
        QTest::newRow("one letter") << QStringLiteral("w") << QStringList{"2", "3"};
    }

    void checklistSearch()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        SettingsRig rig;
        const QList<ChecklistEntry> entries{{QStringLiteral("1"), QStringLiteral("BBC ONE")},
                                            {QStringLiteral("2"), QStringLiteral("Sky News")},
                                            {QStringLiteral("3"), QStringLiteral("bbc two")},
                                            {QStringLiteral("4"), QStringLiteral("Film4")},
                                            {QStringLiteral("5"), QStringLiteral("Télé Ça")}};
        // Nothing is chosen, so no entry is brought to the front and the values come in the order
        // of the list. The dialog is used directly, without ask(), and the query set without
        // typing.
        ChecklistDialog dialog(QStringLiteral("Channels for Top picks"), entries, TextSet());
        dialog.setQuery(query);
        QStringList values;
        for (int i = 0; i < dialog.shownCount(); ++i)
            values << dialog.shownAt(i).value;
        QCOMPARE(values, shown);
    }

    // Up to four interests are named in full. From the fifth on, the text stops after four and
    // ends in an ellipsis: "Golf · Films · News · Drama …".
    void interestsSubtitle_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("four") << QStringList{"Golf", "Films", "News", "Drama"} << QStringLiteral("Golf · Films · News · Drama");
        QTest::newRow("five") << QStringList{"Golf", "Films", "News", "Drama", "Kids"}
                              << QStringLiteral("Golf · Films · News · Drama …");
        QTest::newRow("none") << QStringList{} << QStringLiteral("Nothing chosen");
    }
    void interestsSubtitle()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, subtitle);
        SettingsRig rig;
        awaitTask(rig.state->settings().guide().setPicksInterests(stored));
        rig.open();
        QCOMPARE(rig.row(QStringLiteral("I'm into"))->subtitle(), subtitle);
    }

    // Numbered order, end moves inactive, a tick appends, "Reset to default" keeps it open.
    void interestsDialog()
    {
        SettingsRig rig;
        rig.open();
        // Read while nothing has been stored, so this is the default list.
        const QStringList defaults = rig.state->settings().guide().picksInterests();
        // An empty default list would make the last comparison worthless, because a cancelled
        // dialog also ends as an empty list there.
        QVERIFY(!defaults.isEmpty());
        auto asking = startTask(InterestsDialog::ask(rig.screen, {"Golf", "News"}, defaults));
        InterestsDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownOverlay<InterestsDialog>(rig)));
        // Finds the button again on each call, so no pointer is kept across a change that may
        // build the rows anew.
        auto button = [&](const QString &key) { return dialog->findChild<QPushButton *>(key); };
        QTRY_VERIFY(button(QStringLiteral("interest-tick-Golf")));
        QCOMPARE(button(QStringLiteral("interest-tick-Golf"))->text(), QStringLiteral("1. Golf"));
        QVERIFY(!button(QStringLiteral("interest-up-Golf"))->isEnabled());
        QVERIFY(!button(QStringLiteral("interest-down-News"))->isEnabled());
        // Cricket was not chosen, so the tick puts it at the end, as number 3 after Golf and News.
        button(QStringLiteral("interest-tick-Cricket"))->click();
        rig.settle();
        QCOMPARE(dialog->chosen(), (QStringList{"Golf", "News", "Cricket"}));
        QTRY_COMPARE(button(QStringLiteral("interest-tick-Cricket"))->text(), QStringLiteral("3. Cricket"));
        // Cricket changes places with News, from third to second.
        button(QStringLiteral("interest-up-Cricket"))->click();
        rig.settle();
        QCOMPARE(dialog->chosen(), (QStringList{"Golf", "Cricket", "News"}));
        // The same button on a chosen interest takes it out, and those behind it move up: Cricket
        // becomes first, News second.
        button(QStringLiteral("interest-tick-Golf"))->click();
        rig.settle();
        QCOMPARE(dialog->chosen(), (QStringList{"Cricket", "News"}));
        button(QStringLiteral("interests-reset"))->click();
        rig.settle();
        QCOMPARE(dialog->chosen(), defaults);
        QVERIFY(!dialog->isDismissed());
        // The task ends with this click, and its value must be the list as reset, not the one the
        // dialog was opened with.
        button(QStringLiteral("interests-save"))->click();
        QTRY_VERIFY(asking->finished);
        QCOMPARE(asking->value.value_or(std::nullopt).value_or(QStringList()), defaults);
    }
};
LURO_TEST(GroupManagerTest)

#include "tst_group_manager.moc"
