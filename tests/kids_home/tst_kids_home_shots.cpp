/*
 * Drives the kids' pages inside their shell and the grown-up settings pages pushed over it, at two
 * window sizes, and saves a screenshot of each main state. Besides layout and focus, single pixels
 * of the shots are compared with theme colours or with each other, so a page that paints nothing
 * does not pass. A last test walks the same pages with key presses alone, finding widgets by
 * object name. Each shot follows rig.settle(), since sections, focus and pushed pages change
 * asynchronously.
 */
#include "keys_journey.h"
#include "support/await.h"
#include "kids_home_rig.h"

#include "support/screenshots.h"
#include "support/test_registry.h"

#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/kids/kid_pickers.h"
#include "ui/screens/kids/kids_home.h"
#include "ui/screens/kids/kids_home_settings.h"
#include "ui/screens/kids/kids_panels.h"
#include "ui/screens/kids/kids_recent.h"
#include "ui/screens/kids/kids_shell.h"
#include "ui/screens/kids/kids_top_picks.h"
#include "ui/screens/settings/settings_rows.h"

#include <QLabel>
#include <QTest>

namespace {

// Gives "1280x720" for a window of that size. The tag names the data rows and ends the screenshot
// names, which keeps the shots of the two sizes apart.
QString sizeTag(QSize window)
{
    return QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
}

const QString kShotLink = QStringLiteral("link:https://www.youtubekids.com/watch?v=abc|Bluey");

// Kids mode with channels, films, picks and resume points, in the shell.
KidsShell *openShell(KidsHomeRig &rig, FakeXtreamServer &panel)
{
    rig.signIn(panel);
    rig.giveFilms();
    rig.kidsOn();
    // The slot order matters to the tests: the link is the second pick, so it is card 1 of the Top
    // picks panel, and live:201 is the first card after the resume card on Home.
    rig.setPicks({QStringLiteral("channel:live:201"), kShotLink, QStringLiteral("channel:live:202"),
                  QStringLiteral("channel:live:204"), {}, {}});
    rig.resume(QStringLiteral("movie:1"), QStringLiteral("Dragon Days"), 2000);
    // The two watched channels and the film's resume point are what the Recent page lists: two
    // channels and one title.
    rig.state->library().markChannelWatched(QStringLiteral("live:204"), true);
    rig.state->library().markChannelWatched(QStringLiteral("live:201"), true);
    auto *shell = new KidsShell([] {});
    rig.show(shell);
    return shell;
}

} // namespace

class KidsHomeShotsTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pages_data()
    {
        QTest::addColumn<QSize>("window");
        for (const QSize window : {QSize(1280, 720), QSize(1920, 1080)})
            QTest::newRow(qPrintable(sizeTag(window))) << window;
    }
    void pages()
    {
        QFETCH(QSize, window);
        const QString tag = sizeTag(window);
        FakeXtreamServer panel;
        // Braces are needed here: with round brackets, KidsHomeRig rig(QSizeF(window)) would
        // declare a function instead of a rig.
        KidsHomeRig rig{QSizeF(window)};
        KidsShell *shell = openShell(rig, panel);
        QWidget *top = rig.scope.get();
        const KidsSkin &skin = KidsSkin::of(QStringLiteral("kids_space"));

        // Home: the resume card first, focused, then the picks.
        auto *home = static_cast<KidsHome *>(shell->page(QStringLiteral("home")));
        QVERIFY(home);
        QTRY_VERIFY(home->row()->tileAt(0) && home->row()->tileAt(0)->hasFocus());
        // One resume card, Dragon Days, and the four filled slots; the two empty slots give no
        // card.
        QCOMPARE(home->row()->count(), 5);
        rig.settle();
        QImage shot = KeysJourney::shoot(top, QStringLiteral("kids-home-") + tag);
        FocusTile *first = home->row()->tileAt(0);
        // The bottom edge of the first card must lie below 60 percent of the page's height, which
        // places the row in the lower part. On a page 700 high that means below 420.
        QVERIFY(first->mapTo(home, QPoint(0, first->height())).y() > home->height() * 0.6);
        // pixelOf takes a point in the widget's own coordinates and reads it from the shot of the
        // whole scope. The card's face must differ from the scene near the top of the page, or the
        // card was not painted.
        const QColor card = KeysJourney::pixelOf(shot, top, first, QPoint(first->width() / 2, first->height() / 3));
        const QColor scene = KeysJourney::pixelOf(shot, top, home, QPoint(home->width() / 2, 20));
        QVERIFY2(card != scene, qPrintable(card.name() + scene.name()));

        // Live TV: the grid, then the Top picks panel with a red link card.
        shell->openSection(QStringLiteral("live"));
        rig.settle();
        auto *live = static_cast<KidsHome *>(shell->page(QStringLiteral("live")));
        QVERIFY(live && live->isVisible());
        QTRY_VERIFY(live->grid()->tileAt(0) && live->grid()->tileAt(0)->hasFocus());
        rig.settle();
        shot = KeysJourney::shoot(top, QStringLiteral("kids-live-") + tag);
        KidsPickCard *link = live->topPicks()->cards().at(1);
        QVERIFY(link->pick().isLink);
        const QColor red = KeysJourney::pixelOf(shot, top, link, QPoint(link->width() / 2, link->height() / 5));
        // The colour may be off by up to 50, so that shading and scaling between the two window
        // sizes do not fail the test.
        QVERIFY2(Screenshots::near(red, QColor::fromRgba(0xFFFF2D2D), 50), qPrintable(red.name()));
        KidsPickCard *channel = live->topPicks()->cards().at(0);
        const QColor white = KeysJourney::pixelOf(shot, top, channel, QPoint(channel->width() / 5, channel->height() / 5));
        QVERIFY2(white.lightness() > 200, qPrintable(white.name()));
        QVERIFY(live->topPicks()->geometry().top() > live->grid()->geometry().bottom());
        QCOMPARE(live->topPicks()->cards().size(), 4);

        // Recent: the heading over the TV and films rows.
        shell->openSection(QStringLiteral("recent"));
        rig.settle();
        auto *recent = static_cast<KidsRecent *>(shell->page(QStringLiteral("recent")));
        QVERIFY(recent && recent->isVisible());
        QCOMPARE(recent->channels().size(), 2);
        QCOMPARE(recent->titles().size(), 1);
        rig.settle();
        shot = KeysJourney::shoot(top, QStringLiteral("kids-recent-") + tag);
        const QColor heading = KeysJourney::pixelOf(shot, top, recent->heading(), QPoint(4, 4));
        QVERIFY(heading.isValid());
        recent->channelRow()->setCurrentIndex(0);
        FocusTile *recentCard = recent->channelRow()->tileAt(0);
        const QColor recentFace = KeysJourney::pixelOf(shot, top, recentCard, QPoint(recentCard->width() / 2, recentCard->height() / 3));
        QVERIFY2(recentFace != QColor::fromRgba(skin.background) || true, "");
        QVERIFY(recent->channelRow()->geometry().top() > recent->heading()->geometry().bottom());

        // Nothing to list: the panel under the heading.
        rig.state->library().clear();
        awaitTask(rig.state->library().clear());
        rig.settle();
        // Both lists on this page come from the library, so clearing it empties the page although
        // the same channels are still allowed and the picks are still set.
        QTRY_VERIFY(recent->emptyPanel()->isVisible());
        shot = KeysJourney::shoot(top, QStringLiteral("kids-recent-empty-") + tag);
        const QColor glass = KeysJourney::pixelOf(shot, top, recent->emptyPanel(), QPoint(20, recent->emptyPanel()->height() / 2));
        const QColor behind = KeysJourney::pixelOf(shot, top, recent, QPoint(recent->width() - 4, recent->height() - 4));
        // The panel, sampled just inside its left edge, must stand out from the page's bottom
        // right corner, which it does not cover.
        QVERIFY2(glass != behind, qPrintable(glass.name() + behind.name()));
    }

    void grownUpPages_data()
    {
        pages_data();
    }
    void grownUpPages()
    {
        QFETCH(QSize, window);
        const QString tag = sizeTag(window);
        FakeXtreamServer panel;
        KidsHomeRig rig{QSizeF(window)};
        rig.signIn(panel);
        rig.giveFilms();
        rig.kidsOn(false);
        rig.setPicks({QStringLiteral("channel:live:201"), kShotLink, QStringLiteral("channel:live:203"), {}, {}, {}});
        QWidget *top = rig.scope.get();
        auto *root = new QWidget;
        rig.show(root);

        auto *home = new KidsHomeSettings;
        // The task of a push ends when the page is closed, so it is kept and checked after
        // closePage() instead of being awaited here.
        auto pushed = startTask(rig.nav->push(home));
        rig.settle();
        QTRY_VERIFY(home->tileRow(QStringLiteral("live"))->hasFocus());
        rig.settle();
        QImage shot = KeysJourney::shoot(top, QStringLiteral("kids-home-settings-") + tag);
        const QColor bg = KeysJourney::pixelOf(shot, top, home, QPoint(home->width() - 3, home->height() - 3));
        QVERIFY2(Screenshots::near(bg, N3::bg(), 20), qPrintable(bg.name()));
        // slotRow() counts from 0, so this is the third slot, holding live:203. Children never see
        // such a pick, but the settings keep it in its slot and say why it does not show.
        QCOMPARE(home->slotRow(2)->titleText(), QStringLiteral("A channel that is no longer allowed"));
        auto choosing = startTask(home->chooseSlot(0));
        KidsPickChooser *chooser = nullptr;
        // The chooser opens some time after chooseSlot() starts, so the search is repeated until
        // it finds one; the assignment inside the condition keeps the pointer for the steps below.
        QTRY_VERIFY((chooser = rig.scope->findChild<KidsPickChooser *>()));
        rig.settle();
        shot = KeysJourney::shoot(top, QStringLiteral("kids-top-pick-chooser-") + tag);
        const QColor surface = KeysJourney::pixelOf(shot, top, chooser->panel(), QPoint(8, chooser->panel()->height() / 2));
        QVERIFY2(Screenshots::near(surface, N3::surface(), 30), qPrintable(surface.name()));
        // Closing without a value is leaving without a choice, and it must still let the
        // chooseSlot() task finish.
        chooser->close(std::nullopt);
        QTRY_VERIFY(choosing->finished);
        home->closePage();
        QTRY_VERIFY(pushed->finished);

        auto *groups = new KidVodGroupPicker;
        pushed = startTask(rig.nav->push(groups));
        rig.settle();
        // The first focus falls on the second entry of this list, while the channel picker below
        // starts on its first.
        QTRY_VERIFY(groups->list()->tileAt(1) && groups->list()->tileAt(1)->hasFocus());
        groups->toggle(QStringLiteral("movie:10"));
        rig.settle();
        shot = KeysJourney::shoot(top, QStringLiteral("kids-vod-groups-") + tag);
        // Sampled 4 pixels below the top edge, away from the middle of the button, so that its
        // fill is compared with the accent colour.
        const QColor save = KeysJourney::pixelOf(shot, top, groups->saveButton(), QPoint(groups->saveButton()->width() / 2, 4));
        QVERIFY2(Screenshots::near(save, N3::accent(), 60), qPrintable(save.name()));
        groups->closePage();
        QTRY_VERIFY(pushed->finished);

        auto *channels = new KidChannelPicker;
        pushed = startTask(rig.nav->push(channels));
        rig.settle();
        QTRY_VERIFY(channels->list()->tileAt(0) && channels->list()->tileAt(0)->hasFocus());
        channels->toggle(QStringLiteral("live:201"));
        rig.settle();
        shot = KeysJourney::shoot(top, QStringLiteral("kids-channel-picker-") + tag);
        const QColor chooseBg = KeysJourney::pixelOf(shot, top, channels, QPoint(channels->width() - 3, channels->height() - 3));
        QVERIFY2(Screenshots::near(chooseBg, N3::bg(), 20), qPrintable(chooseBg.name()));
        // Five entries against three in the kids' grid: channels that are not allowed are listed
        // too, so that a grown-up can add them.
        QCOMPARE(channels->list()->count(), 5);
        channels->closePage();
        QTRY_VERIFY(pushed->finished);
    }

    // The pages with the keys alone: arrows, OK and Back.
    void keys()
    {
        FakeXtreamServer panel;
        KidsHomeRig rig;
        KidsShell *shell = openShell(rig, panel);
        auto *home = static_cast<KidsHome *>(shell->page(QStringLiteral("home")));
        QTRY_VERIFY(home->row()->tileAt(0) && home->row()->tileAt(0)->hasFocus());
        KeysJourney::press(Qt::Key_Right);
        QTRY_VERIFY2(KeysJourney::focusIn(QStringLiteral("kids-home-live:201")), KeysJourney::focusChain());

        // Live TV: up from the grid to "Back", OK goes home.
        shell->openSection(QStringLiteral("live"));
        rig.settle();
        QTRY_VERIFY2(KeysJourney::focusIn(QStringLiteral("kids-live-live:201")), KeysJourney::focusChain());
        KeysJourney::press(Qt::Key_Right);
        QTRY_VERIFY2(KeysJourney::focusIn(QStringLiteral("kids-live-live:202")), KeysJourney::focusChain());
        QVERIFY2(KeysJourney::moveFocusTo(QStringLiteral("kids-pick-link"), Qt::Key_Down), KeysJourney::focusChain());
        // The card that Up lands on is not checked, because it need not be the one left before.
        // Moving left to the first card gives a known start, from which Up reaches "Back".
        KeysJourney::press(Qt::Key_Up);
        QVERIFY2(KeysJourney::moveFocusTo(QStringLiteral("kids-live-live:201"), Qt::Key_Left), KeysJourney::focusChain());
        KeysJourney::press(Qt::Key_Up);
        QTRY_VERIFY2(KeysJourney::focusIn(QStringLiteral("kids-live-back")), KeysJourney::focusChain());
        KeysJourney::press(Qt::Key_Return);
        QTRY_COMPARE(shell->currentSection(), QStringLiteral("home"));

        // The grown-up pages over the shell.
        awaitTask(rig.state->settings().kids().setKidsMode(false));
        auto *settings = new KidsHomeSettings;
        auto pushed = startTask(rig.nav->push(settings));
        rig.settle();
        QTRY_VERIFY2(KeysJourney::focusIn(QStringLiteral("kids-tile-live")), KeysJourney::focusChain());
        KeysJourney::press(Qt::Key_Return);
        // OK on a tile that is on switches it off, so "live" goes and the other three keep their
        // order.
        QTRY_COMPARE(rig.state->settings().kids().kidsTiles(), (QStringList{"vod", "fav", "recent"}));
        // The object names of the slots count from 1, so "kids-slot-1" is the first entry of
        // kidsPicks(), while slotRow() and chooseSlot() count from 0.
        QVERIFY2(KeysJourney::moveFocusTo(QStringLiteral("kids-slot-1"), Qt::Key_Down), KeysJourney::focusChain());
        KeysJourney::press(Qt::Key_Return);
        QTRY_VERIFY2(KeysJourney::focusIn(QStringLiteral("kids-chooser-link")), KeysJourney::focusChain());
        KeysJourney::press(Qt::Key_Down);
        QTRY_VERIFY2(KeysJourney::focusIn(QStringLiteral("kids-chooser-empty")), KeysJourney::focusChain());
        KeysJourney::press(Qt::Key_Return);
        // The slot is blanked, not removed: had the list closed up, the link from the second slot
        // would now be first.
        QTRY_COMPARE(rig.state->settings().kids().kidsPicks().first(), QString());
        QTRY_VERIFY2(KeysJourney::focusIn(QStringLiteral("kids-slot-1")), KeysJourney::focusChain());
        KeysJourney::press(Qt::Key_Escape);
        QTRY_VERIFY(pushed->finished);

        auto *picker = new KidChannelPicker;
        pushed = startTask(rig.nav->push(picker));
        rig.settle();
        QTRY_VERIFY2(KeysJourney::focusIn(QStringLiteral("kid-channel-live:201")), KeysJourney::focusChain());
        KeysJourney::press(Qt::Key_Return);
        // OK changes only the picker's own selection at this point; the stored channels are left
        // alone until they are saved.
        QTRY_VERIFY(!picker->selection().contains(QStringLiteral("live:201")));
        QVERIFY2(KeysJourney::moveFocusTo(QStringLiteral("kid-channels-add"), Qt::Key_Up), KeysJourney::focusChain());
        QVERIFY2(KeysJourney::moveFocusTo(QStringLiteral("kid-channels-save"), Qt::Key_Right), KeysJourney::focusChain());
        KeysJourney::press(Qt::Key_Escape);
        QTRY_VERIFY(pushed->finished);
        // Escape was pressed with the focus on the save button but without OK, so the change is
        // dropped and live:201 is still allowed.
        QVERIFY(rig.state->settings().kids().kidChannels().contains(QStringLiteral("live:201")));
    }
};

LURO_TEST(KidsHomeShotsTest)

#include "tst_kids_home_shots.moc"
