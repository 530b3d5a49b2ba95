/*
 * Renders the Kids & parental controls area, the group manager, a channel order page and the
 * checklist at two window sizes, and checks the pictures by looking for expected colours within
 * the area of single widgets. A second test walks the group pages by key presses alone and follows
 * focus and page stack. Both fill the catalogue through fillManyGroups() before the page opens.
 * Focus has to be settled before each picture or key press, because the accent colour and the
 * target of the keys both depend on it.
 */
#include "section_dialogs.h"
#include "settings_rig.h"

#include "keys_journey.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "state/catalogues.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/settings/checklist_dialog.h"
#include "ui/screens/settings/group_manager.h"
#include "ui/screens/settings/order_list.h"
#include "ui/screens/settings/settings_rows.h"

#include <QApplication>
#include <QTest>

namespace {

// Twelve groups of twenty channels, "g0" to "g11".
void fillManyGroups(SettingsRig &rig)
{
    // Ids count from 0 and names from 1, so "g1" reads "Group 2 — News & Sport" and its first
    // channel "g1c0" reads "Channel 2.1 HD". Twelve times twenty gives 240 channels.
    QList<Category> groups;
    QList<MediaItem> channels;
    for (int g = 0; g < 12; ++g) {
        const QString id = QStringLiteral("g%1").arg(g);
        groups << Category{id, QStringLiteral("Group %1 — News & Sport").arg(g + 1), MediaKind::live};
        for (int c = 0; c < 20; ++c) {
            MediaItem::Fields f;
            f.id = id + QStringLiteral("c%1").arg(c);
            f.kind = MediaKind::live;
            f.name = QStringLiteral("Channel %1.%2 HD").arg(g + 1).arg(c + 1);
            // Ties the channel to its group; it has to equal the Category id made above.
            f.categoryId = id;
            channels << MediaItem(f);
        }
    }
    rig.state->catalogues().applyCatalog(MediaKind::live, groups, channels);
}

} // namespace

// Pictures of the Kids & parental controls area, the group manager, a channel order page and
// the checklist at both window sizes, and a journey through the group pages by the remote's keys.
class KidsLockShots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The same steps run at both sizes, and the size goes into the picture's name so that one run
    // does not overwrite the other.
    void screenshots_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("720p") << QSize(1280, 720);
        QTest::newRow("1080p") << QSize(1920, 1080);
    }
    void screenshots()
    {
        QFETCH(QSize, window);
        const QString size = QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
        SettingsRig rig(window);
        // A style sheet background is not painted on every kind of plain widget without this
        // attribute. The selector names the host by its object name, so its children do not take
        // on the colour.
        rig.scope->setAttribute(Qt::WA_StyledBackground);
        rig.scope->setObjectName(QStringLiteral("shot-host"));
        rig.scope->setStyleSheet(QStringLiteral("QWidget#shot-host{background:%1;}").arg(N3::bg().name()));
        fillManyGroups(rig);
        // Stored before open(), so the first build of the page already shows it: a PIN, "g1"
        // locked, "g2" hidden and a bedtime of 19 * 60 + 30 = 1170, or 19:30.
        awaitTask(rig.state->settings().grownUpsPin().setPin(QStringLiteral("1234")));
        awaitTask(rig.state->settings().browse().setLockedGroups(TextSet{QStringLiteral("g1")}));
        awaitTask(rig.state->settings().browse().setHiddenGroups(TextSet{QStringLiteral("g2")}));
        awaitTask(rig.state->settings().kidsTime().setKidsBedtimeMinute(19 * 60 + 30));
        rig.open();
        QTRY_VERIFY(rig.screen->pinSet());

        QVERIFY(rig.openArea(QStringLiteral("Kids & parental controls")));
        SettingsListRow *bedtime = rig.row(QStringLiteral("Bedtime"));
        QVERIFY(bedtime && bedtime->isVisible());
        bedtime->setFocus();
        rig.settle();
        QImage kids = KeysJourney::shoot(rig.scope.get(), QStringLiteral("settings_kids_") + size);
        // The row has the focus, so the accent colour must turn up within its area.
        QVERIFY(anyPixelNear(kids, rig.scope.get(), bedtime, N3::accent()));
        SettingsListRow *remove = rig.row(QStringLiteral("Remove PIN and unlock everything"));
        QVERIFY(remove && remove->isVisible());
        // A duration of zero scrolls at once, so the picture is not taken halfway through the
        // movement.
        revealGently(remove, std::chrono::milliseconds(0));
        remove->setFocus();
        rig.settle();
        QImage lock = KeysJourney::shoot(rig.scope.get(), QStringLiteral("settings_parental_lock_") + size);
        // This row is checked for a red of its own, not for the accent used for the bedtime row.
        QVERIFY(anyPixelNear(lock, rig.scope.get(), remove, QColor::fromRgba(0xFFF87171)));

        auto *manager = new GroupManager(true);
        // The push is not awaited, since the test goes on working with the page while it is open.
        detach(rig.nav->push(manager), QStringLiteral("Groups"));
        rig.settle();
        QTRY_VERIFY(manager->list()->tileAt(0) && manager->list()->tileAt(0)->hasFocus());
        // Row 1 is "g1", the locked group. With its lock button chosen, one tile must show both
        // the amber of the lock and the accent of the focus.
        manager->list()->setCurrentIndex(1, true);
        manager->list()->chooseButton(OrderButton::lock);
        rig.settle();
        QImage groups = KeysJourney::shoot(rig.scope.get(), QStringLiteral("group_manager_") + size);
        // The lit lock of the locked group, and the muted name of the hidden one.
        QVERIFY(anyPixelNear(groups, rig.scope.get(), manager->list()->tileAt(1), QColor::fromRgba(0xFFF5B83D)));
        QVERIFY(anyPixelNear(groups, rig.scope.get(), manager->list()->tileAt(1), N3::accent()));
        QVERIFY(anyPixelNear(groups, rig.scope.get(), manager->hint(), N3::muted(), 60));

        detach(manager->openChannelOrder(QStringLiteral("g0")), QStringLiteral("Order"));
        ChannelOrder *order = nullptr;
        // The page opens from a detached task, so the cast is repeated until the top page really
        // is a ChannelOrder.
        QTRY_VERIFY((order = qobject_cast<ChannelOrder *>(rig.nav->top())));
        rig.settle();
        QTRY_VERIFY(order->list()->tileAt(0) && order->list()->tileAt(0)->hasFocus());
        QImage channels = KeysJourney::shoot(rig.scope.get(), QStringLiteral("channel_order_") + size);
        QVERIFY(anyPixelNear(channels, rig.scope.get(), order->list()->tileAt(0), N3::accent()));
        // Tile 3 does not have the focus, so it is checked for the ordinary text colour.
        QVERIFY(anyPixelNear(channels, rig.scope.get(), order->list()->tileAt(3), N3::text(), 60));
        // Two pages lie on top of the settings screen, the channel order over the group manager.
        // Both have to go before the checklist is asked for on that screen.
        rig.nav->pop();
        rig.settle();
        rig.nav->pop();
        rig.settle();

        QList<ChecklistEntry> entries;
        for (const MediaItem &channel : rig.state->catalogues().itemsOf(MediaKind::live))
            entries << ChecklistEntry{channel.key(), channel.name()};
        // Opens with the sixth channel ticked; at(5) needs at least six entries, which
        // fillManyGroups() provides.
        auto asking = startTask(ChecklistDialog::ask(rig.screen, QStringLiteral("Channels for Top picks"), entries,
                                                     TextSet{entries.at(5).value}));
        ChecklistDialog *checklist = nullptr;
        QTRY_VERIFY((checklist = shownOverlay<ChecklistDialog>(rig)));
        rig.settle();
        QImage picks = KeysJourney::shoot(rig.scope.get(), QStringLiteral("checklist_") + size);
        QVERIFY(checklist->list()->tileAt(0));
        QVERIFY(anyPixelNear(picks, rig.scope.get(), checklist->list()->tileAt(0), N3::accent()));
        QVERIFY(anyPixelNear(picks, rig.scope.get(), checklist->saveButton(), N3::accent(), 60));
        // Closed without an answer, then waited for, so the task does not outlive the rig it runs
        // on.
        checklist->close(std::nullopt);
        QTRY_VERIFY(asking->finished);
    }

    // Into the group manager, a move, the channel order and out again with OK, arrows and Back.
    void remoteJourney()
    {
        SettingsRig rig;
        fillManyGroups(rig);
        rig.open();
        QVERIFY(rig.openArea(QStringLiteral("Watching & playback")));
        SettingsListRow *row = rig.row(QStringLiteral("Manage groups"));
        QVERIFY(row);
        revealGently(row, std::chrono::milliseconds(0));
        row->setFocus();
        KeysJourney::press(Qt::Key_Return);
        GroupManager *manager = nullptr;
        QTRY_VERIFY((manager = qobject_cast<GroupManager *>(rig.nav->top())));
        QTRY_VERIFY(KeysJourney::focusIn(QStringLiteral("groups-list")));
        // Down goes to the second row, "g1", and Right steps onto its first button, which moves a
        // group up. Return then puts "g1" in front of "g0", and the focus has to follow the moved
        // row to place 0.
        KeysJourney::press(Qt::Key_Down);
        KeysJourney::press(Qt::Key_Right);
        QCOMPARE(manager->list()->chosenButton(), OrderButton::up);
        KeysJourney::press(Qt::Key_Return);
        QTRY_COMPARE(manager->list()->rows().first().key, QStringLiteral("g1"));
        QTRY_VERIFY(manager->list()->tileAt(0)->hasFocus());
        // Up from the first row reaches the header.
        KeysJourney::press(Qt::Key_Up);
        // The list must let go of the focus at its upper edge, or the header could not be reached
        // by keys. Down has to lead back in.
        QVERIFY(!KeysJourney::focusIn(QStringLiteral("groups-list")));
        KeysJourney::press(Qt::Key_Down);
        QTRY_VERIFY(KeysJourney::focusIn(QStringLiteral("groups-list")));
        // The number of presses depends on the order of the buttons in a row; adding or moving one
        // there means changing it here.
        for (int i = 0; i < 3; ++i)
            KeysJourney::press(Qt::Key_Right);
        QCOMPARE(manager->list()->chosenButton(), OrderButton::channels);
        KeysJourney::press(Qt::Key_Return);
        ChannelOrder *order = nullptr;
        QTRY_VERIFY((order = qobject_cast<ChannelOrder *>(rig.nav->top())));
        // Compared with the list's current key and not with a fixed id, as the rows have been
        // reordered by now.
        QCOMPARE(order->groupId(), manager->list()->currentKey());
        QTRY_VERIFY(KeysJourney::focusIn(QStringLiteral("channels-list")));
        // Escape plays the part of Back and closes one page at a time. The focus must be in the
        // groups list again before the second press, which leads back to the settings screen.
        KeysJourney::press(Qt::Key_Escape);
        QTRY_COMPARE(rig.nav->top(), manager);
        QTRY_VERIFY(KeysJourney::focusIn(QStringLiteral("groups-list")));
        KeysJourney::press(Qt::Key_Escape);
        QTRY_COMPARE(rig.nav->top(), rig.screen.data());
    }
};
LURO_TEST(KidsLockShots)

#include "tst_kids_lock_shots.moc"
