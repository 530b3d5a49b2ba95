/*
 * Opens the simple live view in its looks on a rig and checks which group it shows, how keys and
 * focus move, what tiles and showcase panel say and how they are painted. Most tests activate a
 * source, open the view through openSimple and wait for tiles or listings before reading them. The
 * showcase look runs a preview on a real engine, so a test using that look ends with
 * releasePreview while the rig is still alive. The remembered group and the 12 or 24 hour clock
 * are static, outlive a view and are reset between tests.
 */
#include "views_rig.h"

#include "state/live_lists.h"
#include "state/viewers.h"
#include "support/manual_animation_clock.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/detach.h"
#include "services/guide/epg_service.h"
#include "services/settings/browse_preferences.h"
#include "services/settings/settings_store.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/live/shared/channel_area.h"
#include "ui/screens/live/shared/channel_badge.h"
#include "ui/screens/live/simple/channel_tile.h"
#include "ui/screens/live/simple/group_row.h"
#include "ui/screens/live/simple/live_simple_view.h"
#include "ui/screens/live/simple/showcase_hero.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {

// The preview plays on a real engine without sound; its rest and stall checks run on the rig's
// timers, which the tests move by hand.
LiveViewParts quietParts(LiveRig &rig)
{
    LiveViewParts parts;
    parts.preview.timers = &rig.timers;
    // The long period keeps recovery checks out of the short run of a test.
    parts.preview.recoveryPeriod = std::chrono::hours(1);
    // Fixed to true, so that the preview does not depend on whether the test's window is the
    // active one on the machine.
    parts.preview.appActive = [] { return true; };
    parts.preview.audioOutput = QStringLiteral("null");
    return parts;
}

// Unlike the view's own constructor call, this also places the view in the rig. The tests of
// texts, header buttons and screenshots pass false for basic.
LiveSimpleView *openSimple(LiveRig &rig, SimpleLook look, std::optional<QString> group = std::nullopt, bool basic = true)
{
    auto *view = new LiveSimpleView(rig.services, look, {}, std::move(group), basic, quietParts(rig), rig.root);
    placeView(rig, view);
    return view;
}

// Null while no tile is built for the index, so tests wait for a body before they read its texts.
// The cast relies on the area's tiles holding nothing but SimpleTileBody.
SimpleTileBody *bodyAt(LiveSimpleView *view, int index)
{
    FocusTile *tile = view->channelArea()->tileAt(index);
    return tile ? static_cast<SimpleTileBody *>(tile->content()) : nullptr;
}

// Lets the showcase preview release its engine before the rig goes.
void releasePreview(LiveSimpleView *view)
{
    // A view without a preview is left as it is, neither stopped nor deleted here.
    if (!view->preview())
        return;
    // An engine let go while it still starts its scripts leaves some of their memory behind.
    QTRY_VERIFY_WITH_TIMEOUT(view->preview()->face() == LivePreview::Face::picture || view->preview()->failed(), 10000);
    view->preview()->hide(); // hidden, it starts no engine again
    // The stop is waited for while the preview still exists; only then may the view be deleted.
    QVERIFY(awaitTask(view->preview()->stop()).ok());
    // The caller's pointer is dead from here on, which is why this helper is the last step that
    // touches the view.
    delete view;
    // Carrying out one deletion can post further events and deletions, so both kinds are worked
    // off in turn for a few rounds.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Null while no dialog is open, which serves both for waiting until the PIN is asked and for
// checking that it is not.
PinDialog *pinDialog(LiveRig &rig)
{
    return rig.scope->findChild<PinDialog *>();
}

// At 20:15, the news and a film on the first channel and a match on the second, over the
// sample catalogue. The listings are served while the answer is held.
std::shared_ptr<ServedListings> serveEveningAt2015(LiveRig &rig)
{
    rig.clock.set(rigTime(20, 15));
    const auto served = serveListings(*rig.state);
    // The news runs from 20:00 to 21:00 with a programme after it. The match has none after it,
    // which gives the tests a channel whose next text must stay empty.
    served->byKey.insert(QStringLiteral("live:1"), {programmeAt("Evening News", 20, 0, 60), programmeAt("Late Film", 21, 0, 90)});
    served->byKey.insert(QStringLiteral("live:2"), {programmeAt("Match Day", 20, 0, 60)});
    activateFresh(rig, sampleGroups(), sampleChannels());
    return served;
}

} // namespace

class SimpleView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The remembered group would otherwise steer the start group of the next view, so it is empty
    // both before and after each test.
    void init() { LiveSimpleView::setLastGroup(std::nullopt); }
    void cleanup()
    {
        LiveSimpleView::setLastGroup(std::nullopt);
        // Restored here and not in the tests, so that a test which fails under the 12-hour clock
        // does not pass it on.
        setUse24HourClock(true);
    }

    void startGroupCandidates()
    {
        LiveRig rig;
        activateFresh(rig, sampleGroups(), sampleChannels());
        QVERIFY(rig.ok(rig.state->settings().browse().setLockedGroups(TextSet{QStringLiteral("late")})));
        {
            // No favourites and no recent channels: the first group is all channels.
            LiveSimpleView *view = openSimple(rig, SimpleLook::nowNext);
            QCOMPARE(view->group(), QStringLiteral("*"));
            delete view;
        }
        // Set by hand, so that the cases below can tell a fall back to the remembered group from
        // one to the first group.
        LiveSimpleView::setLastGroup(QStringLiteral("sport"));
        const QList<QPair<QString, QString>> cases{
            {QStringLiteral("news"), QStringLiteral("news")},  // the request
            {QStringLiteral("late"), QStringLiteral("sport")}, // locked: the remembered group
            {QStringLiteral("gone"), QStringLiteral("sport")}, // not listed: the same
        };
        for (const auto &[request, expected] : cases) {
            // Not placed in the rig: the start group is already settled when the constructor
            // returns, so it can be read at once.
            auto *view = new LiveSimpleView(rig.services, SimpleLook::big, {}, request, true, quietParts(rig), rig.root);
            QCOMPARE(view->group(), expected);
            delete view;
        }
        // Merely opening a view on a group does not make it the remembered one: news was opened
        // above, yet sport is still kept.
        QCOMPARE(LiveSimpleView::lastGroup(), std::optional<QString>(QStringLiteral("sport")));
    }

    void lockedGroupAsksThePin()
    {
        LiveRig rig;
        activateFresh(rig, sampleGroups(), sampleChannels());
        rig.setPin(QStringLiteral("1234"));
        QVERIFY(rig.ok(rig.state->settings().browse().setLockedGroups(TextSet{QStringLiteral("late")})));
        LiveSimpleView *view = openSimple(rig, SimpleLook::cards);
        const QString first = view->group();

        // Choosing the shown group again does nothing.
        const auto again = awaitTask(view->showGroup(first));
        QVERIFY(again.ok());
        QVERIFY(!pinDialog(rig));

        // Refused: the shown group stays.
        detach(view->showGroup(QStringLiteral("late")), QStringLiteral("test"));
        QTRY_VERIFY(pinDialog(rig));
        // Closing with nullopt gives no verdict on a PIN at all; true further down stands for a
        // right one.
        pinDialog(rig)->close(std::nullopt);
        rig.settle();
        QCOMPARE(view->group(), first);
        // A refused group is not remembered either, and opening the view has not set one.
        QVERIFY(!LiveSimpleView::lastGroup());

        detach(view->showGroup(QStringLiteral("late")), QStringLiteral("test"));
        QTRY_VERIFY(pinDialog(rig));
        pinDialog(rig)->close(true);
        QTRY_COMPARE(view->group(), QStringLiteral("late"));
        // A newly shown group starts at its first tile.
        QCOMPARE(view->focusIndex(), 0);
        QCOMPARE(LiveSimpleView::lastGroup(), std::optional<QString>(QStringLiteral("late")));
        // The unlocking is kept in the state's live lists and not in the view that asked for it.
        QVERIFY(rig.state->liveLists().groupsUnlocked());
    }

    void lastFavouriteRemovedFallsBack()
    {
        LiveRig rig;
        activateFresh(rig, sampleGroups(), sampleChannels());
        // The favourite has to exist before the favourites group is shown; this one channel is its
        // whole content.
        rig.state->viewers().toggleFavouriteChannel(QStringLiteral("live:2"));
        LiveSimpleView *view = openSimple(rig, SimpleLook::big, QStringLiteral("*"));
        QVERIFY(awaitTask(view->showGroup(QStringLiteral("fav"))).ok());
        QCOMPARE(LiveSimpleView::lastGroup(), std::optional<QString>(QStringLiteral("fav")));
        QCOMPARE(view->channels().size(), 1);

        // Index 0 is the only favourite, so this empties the group that is being shown.
        view->favourite(0);
        rig.settle();
        QTRY_COMPARE(rig.host->lastMessage(), QStringLiteral("Removed from Favourites"));
        // With its group gone the view goes to the first one listed and does not stay on an empty
        // page.
        QCOMPARE(view->group(), view->groups().first().id);
        // Falling back is not a choice of the user, so the favourites stay the remembered group.
        QCOMPARE(LiveSimpleView::lastGroup(), std::optional<QString>(QStringLiteral("fav")));

        // The same call now means another channel: index 0 is the first one of the group the view
        // fell back to.
        view->favourite(0);
        QTRY_COMPARE(rig.host->lastMessage(), QStringLiteral("Added to Favourites"));
        QVERIFY(rig.state->viewers().isFavouriteChannel(view->channels().first().key()));
    }

    void onlyTilesInViewAskForTheGuide()
    {
        LiveRig rig(QSizeF(1280, 720));
        activateFresh(rig, {liveGroup("big", "Big")}, manyChannels(5000));
        const auto served = serveListings(*rig.state);
        LiveSimpleView *view = openSimple(rig, SimpleLook::cards, QStringLiteral("big"));
        QCOMPARE(view->channels().size(), 5000);
        // 1280 is past the limit of 900 for the cards, so there are four columns.
        QCOMPARE(view->columns(), 4);
        // At four columns 40 tiles are ten rows, far fewer than the 1250 rows that 5000 channels
        // would fill.
        QVERIFY2(view->channelArea()->tileCount() <= 40, qPrintable(QString::number(view->channelArea()->tileCount())));
        QVERIFY2(served->asked.size() <= 40, qPrintable(QString::number(served->asked.size())));
        // Shows that the guide is really asked, so the upper bound above is not met by asking
        // nothing. A channel far down the list must not be among the requests.
        QVERIFY(served->asked.contains(QStringLiteral("live:1")));
        QVERIFY(!served->asked.contains(QStringLiteral("live:4000")));
    }

    void tileAndPanelTexts()
    {
        LiveRig rig(QSizeF(1280, 720));
        const auto served = serveEveningAt2015(rig);
        LiveSimpleView *view = openSimple(rig, SimpleLook::showcase, QStringLiteral("*"), false);
        // 1280 by 720 is above the limits of 700 and 450, so the showcase uses its strip form.
        QVERIFY(view->usesStrip());
        // The bar shows that the listing has arrived; before that the texts would be those of a
        // tile without guide data.
        QTRY_VERIFY(bodyAt(view, 0) && bodyAt(view, 0)->texts().bar);

        const SimpleTileTexts news = bodyAt(view, 0)->texts();
        // With a programme on, the title is the programme and the channel's name moves to the
        // subtitle.
        QCOMPARE(news.title, QStringLiteral("Evening News"));
        QCOMPARE(news.subtitle, QStringLiteral("World News · until 21:00"));
        QCOMPARE(news.nowLine, QStringLiteral("Evening News · until 21:00"));
        // A quarter of the hour has passed: 15 of 60 minutes at 20:15.
        QCOMPARE(news.share, 0.25);
        QCOMPARE(news.next, QStringLiteral("21:00  Late Film"));

        const ShowcaseTexts panel = view->hero()->texts();
        QCOMPARE(panel.title, QStringLiteral("Evening News"));
        QCOMPARE(panel.nowRange, QStringLiteral("Now 20:00 to 21:00"));
        QCOMPARE(panel.next, QStringLiteral("Next: Late Film 21:00"));
        QVERIFY(!view->hero()->watchButton()->isVisible()); // the strip form plays by OK on the strip

        // On now with no next programme in the list: only the now text.
        QTRY_VERIFY(bodyAt(view, 1) && bodyAt(view, 1)->texts().bar);
        QVERIFY(bodyAt(view, 1)->texts().next.isEmpty());
        // The panel shows the focused channel, here the first, so the text for the second is
        // worked out directly from the state.
        QCOMPARE(ShowcaseTexts::of(view->channels()[1], OnNow::of(*rig.state, view->channels()[1])).next, QString());

        // Without guide data.
        const SimpleTileTexts bare = bodyAt(view, 2)->texts();
        QCOMPARE(bare.nowLine, QStringLiteral("No guide information"));
        // Without a programme a tile uses the channel's name as its title, whereas the panel below
        // uses the missing-guide sentence.
        QCOMPARE(bare.title, QStringLiteral("Local News"));
        QCOMPARE(bare.subtitle, QStringLiteral("No guide information"));
        QVERIFY(!bare.bar);
        const ShowcaseTexts barePanel = ShowcaseTexts::of(view->channels()[2], OnNow::of(*rig.state, view->channels()[2]));
        QCOMPARE(barePanel.title, QStringLiteral("No guide information"));
        QVERIFY(barePanel.nowRange.isEmpty() && !barePanel.bar);

        // The showcase follows the 12-hour clock like every other view.
        setUse24HourClock(false);
        // Not polled: panel and tile must have changed their texts when the clock setting returns.
        QCOMPARE(view->hero()->texts().nowRange, QStringLiteral("Now 8:00pm to 9:00pm"));
        QCOMPARE(bodyAt(view, 0)->texts().subtitle, QStringLiteral("World News · until 9:00pm"));
        releasePreview(view);
    }

    void compactBelow700()
    {
        // The widths lie on either side of the limit, while the height of 720 is enough for the
        // strip, so the width alone decides.
        for (const int width : {699, 700}) {
            LiveRig rig(QSizeF(width, 720));
            activateFresh(rig, sampleGroups(), sampleChannels());
            LiveSimpleView *view = openSimple(rig, SimpleLook::showcase);
            // These two are asked of the classes, not of an object, and must agree with the window
            // of the rig in use.
            QCOMPARE(ShowcaseHero::compact(), width < 700);
            QCOMPARE(SimpleTileBody::showsNext(), width >= 700);
            QCOMPARE(view->usesStrip(), width >= 700);
            // The list form plays from the panel's Watch button.
            QCOMPARE(view->hero()->watchButton()->isVisible(), width < 700);
            // Inside the loop, because each pass has its own rig, which goes at the end of the
            // pass.
            releasePreview(view);
        }
    }

    void stripKeys()
    {
        LiveRig rig(QSizeF(1280, 720));
        activateFresh(rig, {liveGroup("big", "Big")}, manyChannels(40));
        LiveSimpleView *view = openSimple(rig, SimpleLook::showcase, QStringLiteral("big"));
        SimpleChannelArea *strip = view->channelArea();
        // On a desktop the chosen strip tile takes the focus; the others are not traversed.
        QTRY_VERIFY(strip->tileAt(0)->hasFocus());
        QVERIFY(!TvFocusPolicy::canTakeFocus(strip->tileAt(1)));

        // Left on the first tile is not handled by the strip, so the focus may end up elsewhere.
        // It is put back before the next key.
        QTest::keyClick(strip->tileAt(0), Qt::Key_Left); // leaves the strip to the focus policy
        strip->tileAt(0)->setFocus();
        QTest::keyClick(strip->tileAt(0), Qt::Key_Right);
        QTRY_VERIFY(strip->tileAt(1)->hasFocus());
        QCOMPARE(view->focusIndex(), 1);
        // The panel follows the focus: tile 1 holds the channel live:2.
        QCOMPARE(view->hero()->channel()->key(), QStringLiteral("live:2"));
        // The strip offers one tile to the focus at a time, and that place moves along with the
        // chosen tile.
        QVERIFY(TvFocusPolicy::canTakeFocus(strip->tileAt(1)));
        QVERIFY(!TvFocusPolicy::canTakeFocus(strip->tileAt(0)));

        // Far along the strip, past the tiles built at first: the strip moves and the tile follows.
        for (int i = 1; i < 39; ++i) {
            // Sent to the focused widget and not to a tile by index, as a tile further along may
            // not be built yet. The 38 presses lead from tile 1 to tile 39.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            QCoreApplication::processEvents(); // the frame after which a tile built by the move takes focus
        }
        rig.settle();
        QCOMPARE(view->focusIndex(), 39);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right); // the last tile keeps the focus
        QCOMPARE(view->focusIndex(), 39);
        QVERIFY(strip->tileAt(39)->hasFocus());

        QTest::keyClick(strip->tileAt(39), Qt::Key_Up);
        QVERIFY(view->groupRow()->chip(QStringLiteral("big"))->hasFocus());
        QTest::keyClick(view->groupRow()->chip(QStringLiteral("big")), Qt::Key_Down);
        // Down returns to the tile that was left, not to the start of the strip.
        QVERIFY(strip->tileAt(39)->hasFocus());
        releasePreview(view);
    }

    void keptTilePictureFollowsChanges()
    {
        // A tile draws its kept picture again while nothing it shows changed; after each change
        // it must look like a tile made afresh for the same channel.
        LiveRig rig(QSizeF(1280, 720));
        const auto served = serveEveningAt2015(rig);
        LiveSimpleView *view = openSimple(rig, SimpleLook::cards, QStringLiteral("*"));
        QTRY_VERIFY(bodyAt(view, 0) && bodyAt(view, 0)->texts().bar);
        SimpleTileBody *body = bodyAt(view, 0);
        // Builds a second body with the same size, channel, favourite mark and focus and compares
        // the two pixel by pixel, so a kept picture that is out of date shows up as a difference.
        const auto looksFresh = [&] {
            SimpleTileBody fresh(*rig.state, SimpleLook::cards, view);
            fresh.resize(body->size());
            fresh.bind(*body->channel(), body->favourite());
            fresh.setFocused(body->focused());
            return body->grab().toImage() == fresh.grab().toImage();
        };
        QImage before = body->grab().toImage();
        QVERIFY(looksFresh());
        // Both must hold: the picture differs from the last one taken, and it equals a fresh one.
        // The new picture then becomes the one to compare with, so each change below is measured
        // from the step before it.
        const auto changed = [&] {
            const QImage now = body->grab().toImage();
            const bool differs = now != before;
            before = now;
            return differs && looksFresh();
        };
        QVERIFY(body->grab().toImage() == before); // nothing changed: the same picture

        view->favourite(0);
        QVERIFY2(changed(), "the favourite star");
        view->channelArea()->tileAt(0)->setFocus();
        // In the middle of its change the frame would have a shade that does not match the settled
        // picture.
        QTRY_COMPARE(body->frameFocus(), 1.0); // the frame's change runs its course first
        QVERIFY2(changed(), "the focus");
        setUse24HourClock(false);
        QVERIFY2(changed(), "the 12-hour clock");
        setUse24HourClock(true);
        QVERIFY2(changed(), "the 24-hour clock");
        // 45 of 60 minutes have now passed, so the share goes from 0.25 to 0.75.
        rig.clock.set(rigTime(20, 45)); // the progress bar
        QVERIFY2(changed(), "the elapsed share");
        // Five minutes past the end of the news, the film from 21:00 takes its place.
        rig.clock.set(rigTime(21, 5)); // the next programme is on
        QVERIFY2(changed(), "the programme on");
        rig.state->epg().clear(); // the listing goes
        QVERIFY2(changed(), "the listing");

        // A tile bound to another channel shows it whole, its badge's kind included.
        SimpleTileBody *second = bodyAt(view, 1);
        // Bound to another channel and straight back: nothing of the channel in between may remain
        // in the picture.
        second->bind(view->channels().at(0), false);
        second->bind(view->channels().at(1), false);
        // looksFresh refers to this variable and not to a copy, so it now examines the second
        // tile.
        body = second;
        QVERIFY(looksFresh());
        QCOMPARE(second->findChild<ChannelBadge *>()->category(), rig.state->liveLists().liveChannelCategory(view->channels().at(1)));
    }

    // A tile's frame and the showcase panel's frame change over the theme's animation time;
    // the flat look changes them at once.
    void framesAnimate()
    {
        using namespace std::chrono_literals;
        LiveRig rig(QSizeF(1280, 720));
        activateFresh(rig, sampleGroups(), sampleChannels());
        LiveSimpleView *view = openSimple(rig, SimpleLook::cards, QStringLiteral("*"));
        QTRY_VERIFY(bodyAt(view, 1));
        // From here on the frame changes are moved on with advance, so the test can stop in the
        // middle of one.
        ManualAnimationClock clock;
        SimpleTileBody *body = bodyAt(view, 1);
        QCOMPARE(body->frameFocus(), 0.0);
        view->channelArea()->tileAt(1)->setFocus();
        QTRY_VERIFY(body->focused());
        clock.advance(N3::anim() / 2);
        // The bounds are wide because progress at half time need not be one half; it only has to
        // be clearly under way and not finished.
        QVERIFY2(body->frameFocus() > 0.2 && body->frameFocus() < 1, qPrintable(QString::number(body->frameFocus())));
        const QColor half = body->grab().toImage().pixelColor(body->width() / 2, 4);
        // Half the time has been used already, so a whole one more goes safely past the end.
        clock.advance(N3::anim());
        QCOMPARE(body->frameFocus(), 1.0);
        const QColor full = body->grab().toImage().pixelColor(body->width() / 2, 4);
        QVERIFY2(Screenshots::near(full, N3::accentDeep(), 12), qPrintable(full.name()));
        // If the frame jumped to its end at once, the picture at half time would already have the
        // final colour.
        QVERIFY2(!Screenshots::near(half, full, 6), qPrintable(half.name()));

        // A panel of its own on the stack, with the view as parent. It goes at the end of the
        // test, before the rig and the view in it.
        ShowcaseHero hero(*rig.state, view);
        hero.resize(600, 300);
        hero.show();
        // Has the panel paint itself once, so that there is a shown state from which the change of
        // theme can start.
        hero.grab();
        QCOMPARE(hero.panelChange(), 1.0);
        rig.kit.theme().use(QStringLiteral("luro_carbon"));
        // 1 means settled and 0 that a change has just begun; another theme sets the panel's frame
        // moving.
        QCOMPARE(hero.panelChange(), 0.0);
        clock.advance(N3::anim() / 2);
        QVERIFY(hero.panelChange() > 0 && hero.panelChange() < 1);
        clock.advance(N3::anim());
        QCOMPARE(hero.panelChange(), 1.0);

        rig.kit.theme().setFlat(true);
        QCOMPARE(hero.panelChange(), 1.0);
        view->channelArea()->tileAt(0)->setFocus();
        QTRY_VERIFY(!body->focused());
        // The clock was not advanced after the focus moved, so with the flat look the frame must
        // have changed without any time passing.
        QCOMPARE(body->frameFocus(), 0.0);
    }

    void gridUpAndDown()
    {
        LiveRig rig(QSizeF(1280, 720));
        activateFresh(rig, {liveGroup("big", "Big")}, manyChannels(12));
        LiveSimpleView *view = openSimple(rig, SimpleLook::cards, QStringLiteral("big"));
        SimpleChannelArea *grid = view->channelArea();
        QCOMPARE(view->columns(), 4);
        QVERIFY(!grid->tileAt(0)->hasFocus()); // no autofocus on a desktop
        // With four columns tile 5 is the second in the second row, and the one above it is 5 - 4
        // = 1.
        grid->tileAt(5)->setFocus();
        QTest::keyClick(grid->tileAt(5), Qt::Key_Up); // second row: the tile above
        QVERIFY(grid->tileAt(1)->hasFocus());
        QCOMPARE(view->focusIndex(), 1);
        QTest::keyClick(grid->tileAt(1), Qt::Key_Up); // first row: the shown group's chip
        QVERIFY(view->groupRow()->chip(QStringLiteral("big"))->hasFocus());
        QTest::keyClick(view->groupRow()->chip(QStringLiteral("big")), Qt::Key_Down);
        // The grid remembers tile 1 as its focus while the chip has it, and Down brings that one
        // back.
        QVERIFY(grid->tileAt(1)->hasFocus());
    }

    // The header's buttons sit at the far right, past the chips and (with two channels) the
    // tiles: Up from a chip reaches them and Down from either comes back to the group's chip.
    void headerAndChipsReachEachOther()
    {
        LiveRig rig(QSizeF(1280, 720));
        activateFresh(rig, {liveGroup("big", "Big")}, manyChannels(2));
        // Opened with basic false, as the test needs the guide and view buttons of the header.
        LiveSimpleView *view = openSimple(rig, SimpleLook::big, QStringLiteral("big"), false);
        FocusTile *chip = view->groupRow()->chip(QStringLiteral("big"));
        auto *guide = view->findChild<QWidget *>(QStringLiteral("simple-guide"));
        auto *pick = view->findChild<QWidget *>(QStringLiteral("view-button"));
        QVERIFY(chip && guide && pick);
        chip->setFocus();
        QTest::keyClick(chip, Qt::Key_Up);
        // Up lands on a widget within the guide control, so the next key goes to the focused
        // widget and not to the control itself.
        QVERIFY(guide->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(chip->hasFocus());
        // Focused directly, so that the way down is checked for this button too, whichever one Up
        // happens to reach.
        pick->setFocus();
        QTest::keyClick(pick, Qt::Key_Down);
        QVERIFY(chip->hasFocus());
    }

    void tvFocusMovesGroups()
    {
        LiveRig rig(QSizeF(1920, 1080), FormFactor::tv);
        activateFresh(rig, sampleGroups(), sampleChannels());
        QVERIFY(rig.ok(rig.state->settings().browse().setLockedGroups(TextSet{QStringLiteral("late")})));
        LiveSimpleView *view = openSimple(rig, SimpleLook::big);
        QTRY_VERIFY(view->channelArea()->tileAt(0)->hasFocus()); // a TV focuses the first tile
        // On a TV the focus alone shows a group; no key is pressed to choose it.
        view->groupRow()->chip(QStringLiteral("news"))->setFocus();
        rig.settle();
        QCOMPARE(view->group(), QStringLiteral("news"));
        // Focusing a locked group's chip neither shows the group nor asks for the PIN, so the
        // focus can pass over it freely.
        view->groupRow()->chip(QStringLiteral("late"))->setFocus();
        rig.settle();
        QCOMPARE(view->group(), QStringLiteral("news"));
        QVERIFY(!pinDialog(rig));
    }

    void watchOnceAndResumeThePreview()
    {
        LiveRig rig(QSizeF(1280, 720));
        // Two copies of one channel: the second must play itself.
        auto source = activateFresh(rig, {liveGroup("news", "News")},
                                    {liveChannel("1", "World News", "news"), liveChannel("7", "Copy", "news"),
                                     liveChannel("7", "Copy", "news")});
        // Holds the play link back until succeed, so that the view can be seen while it is
        // watching.
        source->gate = SharedOutcome<>();
        LiveSimpleView *view = openSimple(rig, SimpleLook::showcase, QStringLiteral("news"));
        QCOMPARE(view->channels().size(), 3);
        // The two copies share a key, so the names of their tiles need something more to stay
        // distinct.
        QVERIFY(view->channelArea()->tileAt(1)->objectName() != view->channelArea()->tileAt(2)->objectName());

        detach(view->watch(2), QStringLiteral("test"));
        rig.settle();
        QVERIFY(view->watching());
        detach(view->watch(0), QStringLiteral("test")); // a second OK while the link resolves
        rig.settle();
        source->gate->succeed();
        QTRY_VERIFY(!view->watching());
        QCOMPARE(rig.services.played.size(), 1);
        // Index 2 is the second copy, where a search by key would give 1. The request for channel
        // 0 left no trace.
        QCOMPARE(rig.services.played.first().index, 2);
        // The player gets the whole group and a place in it, not just the one channel.
        QCOMPARE(rig.services.played.first().items.size(), 3);
        // The preview gives way while a channel is being watched and must be free to run again
        // afterwards.
        QVERIFY(!view->preview()->suspended());

        // A link that cannot be had: the friendly sentence, the preview back, nothing thrown.
        source->gate.reset();
        source->refuse = true;
        const auto failed = awaitTask(view->watch(0));
        QVERIFY(failed.ok());
        QCOMPARE(rig.host->messages().last(), QStringLiteral("The provider did not return a play link."));
        QVERIFY(!view->watching());
        QVERIFY(!view->preview()->suspended());
        // Still the one from before: the refused link never reached the player.
        QCOMPARE(rig.services.played.size(), 1);
        releasePreview(view);
    }

    void screenshots_data()
    {
        QTest::addColumn<SimpleLook>("look");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
            for (const SimpleLook look : {SimpleLook::big, SimpleLook::nowNext, SimpleLook::cards, SimpleLook::showcase}) {
                // Look and size make up the row's tag, which also ends the name of the saved
                // picture, so the eight pictures stay apart.
                const QString name = SimpleLayout::idOf(look) + QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
                QTest::newRow(qPrintable(name)) << look << size;
            }
        }
    }
    void screenshots()
    {
        QFETCH(SimpleLook, look);
        QFETCH(QSize, size);
        LiveRig rig{QSizeF(size)};
        rig.clock.set(rigTime(20, 15));
        const auto served = serveListings(*rig.state);
        served->byKey.insert(QStringLiteral("live:1"), {programmeAt("Evening News", 20, 0, 60), programmeAt("Late Film", 21, 0, 90)});
        served->byKey.insert(QStringLiteral("live:2"), {programmeAt("Premier League Live", 19, 30, 120)});
        QList<MediaItem> channels = sampleChannels();
        channels << manyChannels(14);
        activateFresh(rig, sampleGroups() << liveGroup("big", "Entertainment"), channels);
        rig.state->viewers().toggleFavouriteChannel(QStringLiteral("live:1"));
        LiveSimpleView *view = openSimple(rig, look, QStringLiteral("*"), false);
        rig.settle();
        const QImage shot = saveShot(rig.scope.get(), QStringLiteral("live-simple-") + QTest::currentDataTag());

        FocusTile *chip = view->groupRow()->chip(QStringLiteral("*"));
        // The chip of the shown group, sampled 4 pixels below its upper edge, must carry the deep
        // accent.
        const QColor chipFill = colourInside(shot, rig.scope.get(), chip, QPoint(chip->width() / 2, 4));
        QVERIFY2(Screenshots::near(chipFill, N3::accentDeep(), 24), qPrintable(chipFill.name()));
        FocusTile *tile = view->channelArea()->tileAt(2);
        QVERIFY(tile);
        const QColor tileFill = colourInside(shot, rig.scope.get(), tile, QPoint(tile->width() - 6, tile->height() / 2));
        // Whether this tile holds the focus depends on the look and the window, so the colour to
        // expect is chosen from its actual state.
        QVERIFY2(Screenshots::near(tileFill, tile->hasFocus() ? N3::accentDeep() : N3::surface(), 24), qPrintable(tileFill.name()));
        // The lower right corner must show bare background, clear of tiles and panels.
        const QColor corner = shot.pixelColor(shot.width() - 3, shot.height() - 3);
        QVERIFY2(Screenshots::near(corner, N3::bg(), 24), qPrintable(corner.name()));
        releasePreview(view);
    }
};

LURO_TEST(SimpleView)
#include "tst_simple_view.moc"
