/*
 * Drives the home page's hero carousel through a rig with a metadata store, timers moved by hand
 * and a host that records opened pages and players. A typical test saves records for its titles
 * first, then shows the carousel, because a title without a stored record with a backdrop gets no
 * slide. Time passes through `rig.timers.advance()`, followed by `rig.settle()` before the result
 * is read. The first class checks the choice, order and stepping of slides and the carousel's
 * height; the second checks one slide's texts, buttons, focus, logo and drawn pixels.
 */
#include "home_views.h"

#include "support/in_language.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "i18n.h"
#include "state/viewers.h"
#include "ui/kit/theme/n3.h"
#include "ui/screens/films/detail_widgets.h"
#include "ui/screens/films/hero_carousel.h"
#include "ui/screens/films/rotation.h"

using namespace std::chrono_literals;

namespace {

// The second argument is the first id, not an end: films(3) gives ids 1 to 3, while films(1, 2)
// gives the single title with id 2.
QList<MediaItem> films(int count, int from = 1)
{
    QList<MediaItem> out;
    for (int i = from; i < from + count; ++i)
        out << film(QString::number(i), QStringLiteral("Film %1").arg(i));
    return out;
}

// Stores a record for each item; the ids listed get none, those in noBackdrop one without.
void store(DetailRig &rig, const QList<MediaItem> &items, const QSet<int> &noBackdrop = {}, const QSet<int> &none = {})
{
    // Record ids are the item id plus 1000, so film 1 gets record 1001. Tests that save a record
    // by hand keep to this numbering, and the expected backdrop path b1001 follows from it.
    for (const MediaItem &item : items) {
        const int id = item.id().toInt();
        if (!none.contains(id))
            rig.state->metadata().save(item, record(1000 + id, item.name(), !noBackdrop.contains(id)));
    }
}

// Gives an empty string while no slide is shown, so a comparison fails with a readable message
// instead of reading through a null pointer.
QString shownKey(const HeroCarousel &hero)
{
    return hero.currentSlide() ? hero.currentSlide()->item().key() : QString();
}

// Keeps the order of buttons(), which the tests rely on: the first button is the one expected to
// take the focus.
QStringList labels(const HeroSlide &slide)
{
    QStringList out;
    for (DetailButton *b : slide.buttons())
        out << b->label();
    return out;
}

} // namespace

// Which titles the carousel shows, in which order, and how it steps.
class TestHeroRotation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One row lies above the limit of 18 titles and is cut to it, the other lies below and is kept
    // whole.
    void firstEighteen_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("shown");
        QTest::newRow("30 titles") << 30 << 18;
        QTest::newRow("12 titles") << 12 << 12;
    }
    // Forty steps go round 18 slides twice and four further, so a title missing from the rotation
    // would show up as a smaller set. The counter must read 40 at the end: it counts the steps and
    // does not wrap with the slides.
    void firstEighteen()
    {
        QFETCH(int, given);
        QFETCH(int, shown);
        DetailRig rig(false);
        const QList<MediaItem> items = films(given);
        store(rig, items);
        HomePage home;
        auto *hero = home.show<HeroCarousel>(rig, items, nullptr);
        QCOMPARE(hero->watchedCount(), shown);
        QCOMPARE(hero->slideKeys().size(), shown);
        QSet<QString> seen;
        // The key is noted before the clock moves, so the opening slide counts too.
        for (int step = 0; step < 40; ++step) {
            seen << shownKey(*hero);
            rig.timers.advance(10s);
            rig.settle();
        }
        QCOMPARE(seen.size(), shown);
        // Film 19 is the first title past the limit. In the row with 12 titles it does not exist,
        // so the check only matters for the row with 30.
        QVERIFY(!seen.contains(QStringLiteral("movie:19")));
        QCOMPARE(hero->counter(), 40);
    }

    // A title without a backdrop is skipped, even with a poster and a logo.
    void withoutBackdropNeverShown()
    {
        DetailRig rig(false);
        const QList<MediaItem> items = films(3);
        store(rig, items, {2});
        // Replaces the record that store() saved for film 2 with one that has a logo but still no
        // backdrop, to show that the logo alone earns no slide.
        TmdbInfo logoOnly = record(1002, QStringLiteral("Film 2"), false);
        logoOnly.logoPath = QStringLiteral("/l2.png");
        rig.state->metadata().save(items[1], logoOnly);
        HomePage home;
        auto *hero = home.show<HeroCarousel>(rig, items, nullptr);
        QCOMPARE(hero->slideKeys(), (QStringList{"movie:1", "movie:3"}));
        QStringList order;
        for (int step = 0; step < 4; ++step) {
            order << shownKey(*hero);
            rig.timers.advance(10s);
            rig.settle();
        }
        QCOMPARE(order, (QStringList{"movie:1", "movie:3", "movie:1", "movie:3"}));
        // The fourth advance comes after the last key was noted, so there are four changes for
        // four noted keys. The opening slide adds no fade.
        QCOMPARE(hero->stage()->fades(), 4);
    }

    // With films 1 and 3 lacking a backdrop only film 2 is left. The counter still goes up at each
    // 10 s tick, three times in 30 s, but the slide must stay as it is.
    void oneSlideNeverFades()
    {
        DetailRig rig(false);
        const QList<MediaItem> items = films(3);
        store(rig, items, {1, 3});
        HomePage home;
        auto *hero = home.show<HeroCarousel>(rig, items, nullptr);
        // The QPointer turns null if the slide is deleted, so the later comparison proves that the
        // same object is still shown, not a new slide for the same title.
        QPointer<HeroSlide> slide = hero->currentSlide();
        QVERIFY(slide);
        rig.timers.advance(30s);
        rig.settle();
        QCOMPARE(hero->counter(), 3);
        QCOMPARE(hero->currentSlide(), slide.data());
        QCOMPARE(hero->stage()->fades(), 0);
    }

    // With motion reduced the slides change without a fade.
    void reducedMotion()
    {
        DetailRig rig(false);
        // A time scale of 0 is how the tests switch motion off. It is set before the carousel is
        // built.
        rig.kit.ui().setTimeScale(0);
        const QList<MediaItem> items = films(2);
        store(rig, items);
        HomePage home;
        auto *hero = home.show<HeroCarousel>(rig, items, nullptr);
        rig.timers.advance(10s);
        rig.settle();
        QCOMPARE(shownKey(*hero), QStringLiteral("movie:2"));
        QCOMPARE(hero->stage()->fades(), 0);
        QVERIFY(!hero->stage()->fading());
    }

    // Focus on Play or More info holds the slide; the next step comes at the first tick after.
    void pausesWhileFocused()
    {
        DetailRig rig(false);
        const QList<MediaItem> items = films(2);
        store(rig, items);
        HomePage home;
        // Has to be set before show(): the test then expects the focus to land on the slide's
        // first button rather than on the widget above the carousel.
        home.focusAbove = false;
        auto *hero = home.show<HeroCarousel>(rig, items, nullptr);
        HeroSlide *slide = hero->currentSlide();
        QVERIFY(rig.waitFor([&] { return QApplication::focusWidget() == slide->buttons().first(); }));
        QVERIFY(hero->paused());
        // 25 s and the later 10 s cover the ticks at 10, 20 and 30 s. None of them may count,
        // whichever of the two buttons has the focus.
        rig.timers.advance(25s);
        rig.settle();
        pressKey(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), slide->buttons().last());
        QVERIFY(hero->paused());
        rig.timers.advance(10s);
        rig.settle();
        QCOMPARE(hero->counter(), 0);
        QCOMPARE(hero->currentSlide(), slide);
        // Moving the focus out of the slide ends the pause at once, but does not step by itself.
        // The clock stands at 35 s here: 4 s more reach 39 s with no tick, and one more second
        // reaches the tick at 40 s.
        home.above->setFocus();
        QVERIFY(!hero->paused());
        rig.timers.advance(4s); // the ticks keep their beat: the next is 5 s on
        rig.settle();
        QCOMPARE(hero->counter(), 0);
        rig.timers.advance(1s);
        rig.settle();
        QCOMPARE(hero->counter(), 1);
        QCOMPARE(shownKey(*hero), QStringLiteral("movie:2"));
        QCOMPARE(hero->stage()->fades(), 1);
    }

    // A late record joins at its place in the given order; the counter stays.
    void lateTitleJoins()
    {
        DetailRig rig(false);
        const QList<MediaItem> items = films(3);
        // Film 2 gets no record at all, unlike a title whose record merely lacks a backdrop.
        store(rig, items, {}, {2});
        HomePage home;
        auto *hero = home.show<HeroCarousel>(rig, items, nullptr);
        QCOMPARE(hero->slideKeys(), (QStringList{"movie:1", "movie:3"}));
        rig.timers.advance(10s);
        rig.settle();
        QCOMPARE(shownKey(*hero), QStringLiteral("movie:3"));
        rig.state->metadata().save(items[1], record(1002, QStringLiteral("Film 2")));
        rig.settle();
        QCOMPARE(hero->slideKeys(), (QStringList{"movie:1", "movie:2", "movie:3"}));
        QCOMPARE(hero->counter(), 1);
        // Counter 1 points at the second slide. That was film 3 in the list 1, 3 and is film 2 in
        // the list 1, 2, 3, so the shown title changes although no tick has passed.
        QCOMPARE(shownKey(*hero), QStringLiteral("movie:2"));
    }

    // Without any backdrop the glow shows under the top bar, until a record with one arrives.
    void placeholderUntilBackdrop()
    {
        DetailRig rig(false);
        const QList<MediaItem> items = films(2);
        store(rig, items, {1, 2});
        // Created without a parent on purpose: the carousel takes the bar in as its child, which
        // the parent check below confirms, and from then on Qt deletes it together with its
        // parent.
        auto *bar = new QWidget;
        bar->setFixedHeight(40);
        HomePage home;
        auto *hero = home.show<HeroCarousel>(rig, items, bar);
        QVERIFY(hero->placeholderShown());
        QCOMPARE(bar->parentWidget(), hero);
        QVERIFY(bar->isVisible());
        rig.state->metadata().save(items[1], record(1002, QStringLiteral("Film 2")));
        rig.settle();
        QCOMPARE(shownKey(*hero), QStringLiteral("movie:2"));
        // Going from the placeholder to the first slide counts as a fade, whereas a carousel that
        // opens with a slide starts at 0.
        QCOMPARE(hero->stage()->fades(), 1);
    }

    // Wide windows go by their height: 504 is 70 % of 720, where the same share of 400 would be
    // 280 and of 2160 would be 1512, so the rows expect the bounds 320 and 720. Narrow windows go
    // by their width, as the three rows share a height of 800: 420 is 1.05 times 400, and the
    // other two meet the bounds 300 and 560.
    void heights_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("height");
        QTest::newRow("wide 1280x720") << QSizeF(1280, 720) << true << 504;
        QTest::newRow("wide short") << QSizeF(1280, 400) << true << 320;
        QTest::newRow("wide tall") << QSizeF(3840, 2160) << true << 720;
        QTest::newRow("narrow 400") << QSizeF(400, 800) << false << 420;
        QTest::newRow("narrow 250") << QSizeF(250, 800) << false << 300;
        QTest::newRow("narrow 800") << QSizeF(800, 800) << false << 560;
    }
    // heightFor() is called on the class, so no rig, page or window is needed.
    void heights()
    {
        QFETCH(QSizeF, window);
        QFETCH(bool, wide);
        QFETCH(int, height);
        QCOMPARE(HeroCarousel::heightFor(window, wide), height);
    }
};
LURO_TEST(TestHeroRotation)

// What a slide shows and what its buttons do.
class TestHeroSlide : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Playback resumes 45 s before the saved position: 120 s gives 75 s. From 30 s the same step
    // back would fall below zero, and the start is expected at 0.
    void playFromResume_data()
    {
        QTest::addColumn<qint64>("watchedMs");
        QTest::addColumn<qint64>("startMs");
        QTest::newRow("2:00") << qint64(120'000) << qint64(75'000);
        QTest::newRow("0:30") << qint64(30'000) << qint64(0);
    }
    // Goes the whole way from the key press to the player: Return on the focused Play button must
    // open one player with a playlist of just this film.
    void playFromResume()
    {
        QFETCH(qint64, watchedMs);
        QFETCH(qint64, startMs);
        DetailRig rig(false);
        const QList<MediaItem> items = films(1);
        store(rig, items);
        rig.saveResume(QStringLiteral("movie:1"), watchedMs, 5'400'000, 1000);
        HomePage home;
        home.focusAbove = false;
        auto *hero = home.show<HeroCarousel>(rig, items, nullptr);
        HeroSlide *slide = hero->currentSlide();
        QVERIFY(rig.waitFor([&] { return QApplication::focusWidget() == slide->buttons().first(); }));
        QCOMPARE(labels(*slide), (QStringList{"Play", "More info"}));
        pressKey(Qt::Key_Return);
        QVERIFY(rig.waitFor([&] { return rig.host->players.size() == 1; }));
        const PlayerPage &page = rig.host->players[0];
        QCOMPARE(page.playlist.size(), 1);
        QCOMPARE(page.playlist[0].key, QStringLiteral("movie:1"));
        QCOMPARE(page.startIndex, 0);
        // The fallback of -1 ms matches neither row, so a player opened without a start position
        // fails, even where 0 is expected.
        QCOMPARE(page.startAt.value_or(-1ms), std::chrono::milliseconds(startMs));
    }

    // Calls play() directly, so the focus does not matter. Without a saved position, no start time
    // and a start time of 0 are equally good; the check for a value comes first, so an empty
    // optional is never read.
    void playWithoutResumeFromStart()
    {
        DetailRig rig(false);
        const QList<MediaItem> items = films(1);
        store(rig, items);
        HomePage home;
        auto *hero = home.show<HeroCarousel>(rig, items, nullptr);
        hero->currentSlide()->play();
        QVERIFY(rig.waitFor([&] { return rig.host->players.size() == 1; }));
        QVERIFY(!rig.host->players[0].startAt.has_value() || *rig.host->players[0].startAt == 0ms);
    }

    // A series has no single video to start, so play() leads to the details page just as
    // moreInfo() does. Both calls leave the same entry, and no player may open.
    void playOnSeriesOpensPage()
    {
        DetailRig rig(false);
        const QList<MediaItem> items{series("7", "Show Seven")};
        TmdbInfo info = record(1007, QStringLiteral("Show Seven"));
        info.kind = MediaKind::series;
        rig.state->metadata().save(items[0], info);
        HomePage home;
        auto *hero = home.show<HeroCarousel>(rig, items, nullptr);
        HeroSlide *slide = hero->currentSlide();
        slide->play();
        slide->moreInfo();
        rig.settle();
        QCOMPARE(rig.host->details, (QStringList{"series:7", "series:7"}));
        QVERIFY(rig.host->players.isEmpty());
    }

    void facts()
    {
        DetailRig rig(false);
        const QList<MediaItem> items = films(1);
        store(rig, items);
        HomePage home;
        auto *hero = home.show<HeroCarousel>(rig, items, nullptr);
        HeroSlide *slide = hero->currentSlide();
        QCOMPARE(slide->factsText(), QStringLiteral("2020  ·  Rated 7.3  ·  Drama  ·  Crime  ·  Mystery"));
        QCOMPARE(slide->titleText(), QStringLiteral("Film 1"));
        QCOMPARE(slide->overviewText(), QStringLiteral("The overview of Film 1."));
        QVERIFY(slide->backdropUrl().endsWith(QStringLiteral("/w1280/b1001.jpg")));
        // With no year and a rating of 0 nothing is left to list, and the result must be an empty
        // string without stray separators or a "Rated 0".
        TmdbInfo bare;
        bare.title = QString();
        bare.rating = 0;
        QCOMPARE(HeroSlide::factsOf(items[0], bare), QString());
    }

    // Upcoming titles: the badge, no "Rated", and the trailer or More info taking the focus.
    void upcoming_data()
    {
        QTest::addColumn<bool>("trailer");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("with trailer") << true << QStringList{"Watch trailer", "More info"};
        QTest::newRow("without trailer") << false << QStringList{"More info"};
    }
    // Return is pressed on whichever button comes first: with a trailer it must open the link and
    // no details page, without one it must open the details page.
    void upcoming()
    {
        QFETCH(bool, trailer);
        QFETCH(QStringList, buttons);
        DetailRig rig(false);
        // Both the item and its record carry a rating above zero, so a missing "Rated" is due to
        // the title being upcoming, not to a lack of data.
        const MediaItem item({.id = "77", .kind = MediaKind::movie, .name = "Soon Film", .rating = 7.0, .upcoming = true,
                              .releaseDate = "2026-11-14"});
        TmdbInfo info = record(1077, QStringLiteral("Soon Film"));
        info.rating = 8.0;
        // The key holds a space and an ampersand to test the escaping. Left as it is, the
        // ampersand would end the video parameter and start another one; the expected link has %20
        // and %26 in their place.
        if (trailer)
            info.trailerKey = QStringLiteral("a b&c");
        rig.state->metadata().save(item, info);
        HomePage home;
        home.focusAbove = false;
        auto *hero = home.show<HeroCarousel>(rig, QList<MediaItem>{item}, nullptr);
        HeroSlide *slide = hero->currentSlide();
        QCOMPARE(labels(*slide), buttons);
        QVERIFY(rig.waitFor([&] { return QApplication::focusWidget() == slide->buttons().first(); }));
        QVERIFY(!slide->factsText().contains(QStringLiteral("Rated")));
        QCOMPARE(slide->badgeTexts(), (QStringList{"COMING SOON", "In cinemas 14 Nov 2026"}));
        pressKey(Qt::Key_Return);
        rig.settle();
        if (trailer) {
            QCOMPARE(rig.links->opened, (QList<QUrl>{QUrl(QStringLiteral("https://www.youtube.com/watch?v=a%20b%26c"))}));
            QVERIFY(rig.host->details.isEmpty());
        } else {
            QCOMPARE(rig.host->details, (QStringList{"movie:77"}));
        }
    }

    // The full details are asked for once per slide and replace the record; the logo follows.
    void lateFullDetails()
    {
        DetailRig rig(true);
        const MediaItem matrix({.id = "603", .kind = MediaKind::movie, .name = "The Matrix", .tmdbId = 603});
        TmdbInfo first = record(603, QStringLiteral("The Matrix"));
        // Deliberately differs from the full overview expected below, so that the replacement can
        // be seen.
        first.overview = QStringLiteral("Short.");
        rig.state->metadata().save(matrix, first);
        QList<MediaItem> items{matrix};
        items << films(1, 2);
        store(rig, films(1, 2));
        HomePage home;
        auto *hero = home.show<HeroCarousel>(rig, items, nullptr);
        // The wait runs the event loop, in which the slide could be deleted. The QPointer lets the
        // condition test for that before each use.
        QPointer<HeroSlide> slide = hero->currentSlide();
        QVERIFY(rig.waitFor([&] { return slide && slide->hasFull() && slide->logoShown(); }));
        QCOMPARE(slide->overviewText(), QStringLiteral("A hacker learns the truth."));
        QCOMPARE(hero->currentSlide(), slide.data()); // the stored details kept the slide
        // Storing the full details changes the record the carousel watches. A count of 1 shows
        // that this does not set off a second request.
        QCOMPARE(rig.tmdbPaths().count(QStringLiteral("/3/movie/603")), 1);
    }

    // A logo that fails leaves the title in its place.
    void failingLogo()
    {
        DetailRig rig(false);
        const QList<MediaItem> items = films(1);
        TmdbInfo info = record(1001, QStringLiteral("Film 1"));
        // The path leads to no picture, so the load is meant to fail.
        info.logoPath = QStringLiteral("/no/such.png");
        rig.state->metadata().save(items[0], info);
        HomePage home;
        auto *hero = home.show<HeroCarousel>(rig, items, nullptr);
        HeroSlide *slide = hero->currentSlide();
        auto *logo = slide->findChild<NetImage *>(QStringLiteral("hero-logo"));
        QVERIFY(rig.waitFor([&] { return logo->isHidden(); }));
        QVERIFY(!slide->logoShown());
        // isVisible() is true only if the parents are shown as well, so this also covers the
        // title's surroundings.
        QVERIFY(slide->findChild<ClampedLabel *>(QStringLiteral("hero-title"))->isVisible());
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("arabic");
        QTest::newRow("1280x720") << QSize(1280, 720) << false;
        QTest::newRow("1920x1080") << QSize(1920, 1080) << false;
        QTest::newRow("Arabic 1280x720") << QSize(1280, 720) << true;
        QTest::newRow("Arabic 1920x1080") << QSize(1920, 1080) << true;
    }
    // In Arabic the slide reads from the right: the scrim dark at the right, the title, facts,
    // overview and buttons from the right, Play at the right of More info.
    void screenshots()
    {
        QFETCH(QSize, window);
        QFETCH(bool, arabic);
        // The optional lets the language last until the end of the test when it is set and stay
        // out of the way otherwise. Being declared before the rig and the page, it is destroyed
        // after them, so the widgets live their whole life in one language.
        std::optional<InLanguage> language;
        if (arabic) {
            language.emplace(QStringLiteral("ar"));
            QVERIFY(language->loaded());
        }
        DetailRig rig(true, window);
        rig.scope->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        const QList<MediaItem> items = films(2);
        store(rig, items);
        HomePage home;
        home.focusAbove = false;
        auto *hero = home.show<HeroCarousel>(rig, items, nullptr);
        HeroSlide *slide = hero->currentSlide();
        auto *backdrop = slide->findChild<NetImage *>(QStringLiteral("hero-backdrop"));
        // Waits for the picture and for full opacity, since pixels taken during the fade-in would
        // be a mix with the page colour.
        QVERIFY(rig.waitFor([&] { return backdrop->hasPicture() && backdrop->opacity() >= 1; }));
        QVERIFY(rig.waitFor([&] { return QApplication::focusWidget() == slide->buttons().first(); }));
        const QImage shot = rig.shot(QStringLiteral("hero-%1%2x%3").arg(arabic ? QStringLiteral("ar-") : QString())
                                         .arg(window.width())
                                         .arg(window.height()));
        QCOMPARE(hero->height(), HeroCarousel::heightFor(window, true));
        // Pixels are read in the coordinates of the rig's scope widget, so positions inside the
        // carousel have to be moved by its corner first.
        const QPoint top = hero->mapTo(rig.scope.get(), QPoint(0, 0));
        // The foot merges into the page, the reading start lies under the dark scrim, Play is white.
        const int start = arabic ? window.width() - 3 : 3;
        QVERIFY(Screenshots::near(shot.pixelColor(window.width() / 2, top.y() + hero->height() - 2), N3::bg(), 12));
        // Samples a point 3 pixels from the reading edge, which must be dark, and then one near
        // the opposite edge, which must be light because the backdrop shows there. At a width of
        // 1280 these are x = 3 and 1276, and in Arabic x = 1277 and 2.
        QVERIFY(shot.pixelColor(start, top.y() + hero->height() / 3).lightness() < 40);
        QVERIFY(shot.pixelColor(window.width() - 1 - start, top.y() + hero->height() / 2).lightness() > 80);
        DetailButton *play = slide->buttons().first();
        const QPoint inside = play->mapTo(rig.scope.get(), QPoint(6, play->height() / 2));
        QVERIFY2(Screenshots::near(shot.pixelColor(inside), Qt::white, 40), qPrintable(shot.pixelColor(inside).name()));
        // What follows holds only for the mirrored layout, so the left-to-right rows end here.
        if (!arabic)
            return;
        // Maps each widget to the same scope coordinates, so that widgets with different parents
        // can be compared with each other and with the shot.
        const auto box = [&](const QWidget *w) { return QRect(w->mapTo(rig.scope.get(), QPoint(0, 0)), w->size()); };
        const QRect column = box(slide->findChild<QWidget *>(QStringLiteral("hero-column")));
        QVERIFY2(column.left() > window.width() / 2, qPrintable(QString::number(column.left())));
        const QList<DetailButton *> buttons = slide->buttons();
        QCOMPARE(buttons.size(), 2);
        // Buttons keep their logical order in both directions; only their places are mirrored.
        // Play stays at index 0 but must lie wholly to the right of More info, flush with the
        // column's right edge within one pixel.
        QVERIFY(box(buttons.at(0)).left() > box(buttons.at(1)).right());
        QVERIFY(std::abs(box(buttons.at(0)).right() - column.right()) <= 1);
        // The expected text is looked up by its English wording, so the test follows the
        // translation table instead of holding its own copy.
        QCOMPARE(buttons.at(1)->label(), I18n::table().value(QStringLiteral("More info")));
        // The title's letters stand at the right of its line, none at its left.
        const QRect title = box(slide->findChild<QWidget *>(QStringLiteral("hero-title")));
        // Scans the columns from `from` up to but not including `to` over the full height of the
        // title, and stops at the first pixel close to the text colour.
        const auto lit = [&](int from, int to) {
            for (int x = from; x < to; ++x) {
                for (int y = title.top(); y <= title.bottom(); ++y) {
                    if (Screenshots::near(shot.pixelColor(x, y), N3::text(), 24))
                        return true;
                }
            }
            return false;
        };
        // Compares the outer quarters of the title's box: in a box 400 pixels wide, the last 100
        // columns must hold letters and the first 100 none. This works because "Film 1" is short;
        // a title that filled the line would fail the second check.
        QVERIFY(lit(title.right() - title.width() / 4, title.right()));
        QVERIFY(!lit(title.left(), title.left() + title.width() / 4));
    }

    // No record is stored, so the one film has no backdrop and the placeholder is there from the
    // start. The glow is sampled a fifth of the way across and a tenth of the way down, where it
    // must stand out from the page colour; the bottom right corner must have faded close to that
    // colour.
    void placeholderScreenshot()
    {
        DetailRig rig(false, QSize(1280, 720));
        HomePage home;
        auto *hero = home.show<HeroCarousel>(rig, films(1), nullptr);
        QVERIFY(hero->placeholderShown());
        const QImage shot = rig.shot(QStringLiteral("hero-placeholder-1280x720"));
        const QPoint top = hero->mapTo(rig.scope.get(), QPoint(0, 0));
        const QColor glow = shot.pixelColor(256, top.y() + hero->height() / 10);
        const QColor corner = shot.pixelColor(1278, top.y() + hero->height() - 2);
        // On failure the message names the colour found, which tells a missing glow from one that
        // is only too faint.
        QVERIFY2(!Screenshots::near(glow, N3::bg(), 10), qPrintable(glow.name()));
        QVERIFY(Screenshots::near(corner, N3::bg(), 30));
    }
};
LURO_TEST(TestHeroSlide)

#include "tst_hero_carousel.moc"
