/*
 * Checks the home page spotlight on a rig whose timers the test moves by hand, so the nine-second
 * steps take no real time. The rotation tests read the shown title, the counter and the number of
 * fades after such steps, and one drives a FadeStage alone and looks at its pixels. The card tests
 * turn a record and a list item into values, then look at layout, facts and buttons. A record,
 * text scale or theme setting goes in before the page is shown, so the first card is already built
 * from it. Pictures, blurs and button releases still need real waiting.
 */
#include "home_views.h"

#include "support/in_language.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/motion_preference.h"
#include "state/viewers.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/films/detail_widgets.h"
#include "ui/screens/films/rotation.h"
#include "ui/screens/films/spotlight.h"

#include <QPainter>

using namespace std::chrono_literals;

namespace {

// The ids run from 1 to count, so the n-th film has the key "movie:n" and a test can tell from the
// key alone which title is shown. A count of 0 gives an empty list.
QList<MediaItem> titles(int count)
{
    QList<MediaItem> out;
    for (int i = 1; i <= count; ++i)
        out << film(QString::number(i), QStringLiteral("EN: Film %1 (2011)").arg(i));
    return out;
}

// Gives an empty string while there is no card, so a comparison with an expected key fails with a
// message instead of following a null pointer.
QString shownKey(const Spotlight &spot)
{
    return spot.currentFeature() ? spot.currentFeature()->item().key() : QString();
}

} // namespace

// Which title the spotlight shows and how it steps.
class TestSpotlightRotation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // With no titles there is neither a card nor any height. Nine seconds would be one full step,
    // so a counter still at 0 shows that time alone does not step an empty list.
    void emptyTakesNoRoom()
    {
        DetailRig rig(false);
        HomePage home;
        auto *spot = home.show<Spotlight>(rig, QList<MediaItem>{});
        QCOMPARE(spot->height(), 0);
        QVERIFY(!spot->currentFeature());
        rig.timers.advance(9s);
        rig.settle();
        QCOMPARE(spot->counter(), 0);
    }

    // Thirty seconds hold three full steps of 9 s. With a single title none of them may count, and
    // none may fade the card into a copy of itself.
    void oneTitleStays()
    {
        DetailRig rig(false);
        HomePage home;
        auto *spot = home.show<Spotlight>(rig, titles(1));
        // The guarded pointer turns null if the card is deleted. A new card could otherwise be
        // placed at the old address and pass the comparison below as the same one.
        QPointer<SpotlightFeature> card = spot->currentFeature();
        rig.timers.advance(30s);
        rig.settle();
        QCOMPARE(spot->counter(), 0);
        QCOMPARE(spot->currentFeature(), card.data());
        QCOMPARE(spot->stage()->fades(), 0);
    }

    // Two titles alternate every 9 s while the focus is outside; on a button the card stays.
    void twoTitlesAlternateAndPause()
    {
        DetailRig rig(false);
        HomePage home;
        auto *spot = home.show<Spotlight>(rig, titles(2));
        QStringList order;
        for (int i = 0; i < 3; ++i) {
            // The key is noted before the time moves on, so the first entry is the title shown at
            // the start. After three rounds the counter is at 3 and "movie:2" is on show, although
            // the last key noted is "movie:1".
            order << shownKey(*spot);
            rig.timers.advance(9s);
            rig.settle();
        }
        QCOMPARE(order, (QStringList{"movie:1", "movie:2", "movie:1"}));
        QCOMPARE(spot->stage()->fades(), 3);
        SpotlightFeature *card = spot->currentFeature();
        // Focus on any of the three buttons has to pause the rotation, so each gets a full 9 s of
        // its own. Comparing the card pointer, not the key, also rules out that the same title was
        // built again.
        for (DetailButton *button : {card->watchButton(), card->detailsButton(), card->myListButton()}) {
            button->setFocus();
            QVERIFY(spot->paused());
            rig.timers.advance(9s);
            rig.settle();
            QCOMPARE(spot->currentFeature(), card);
        }
        // Moving the focus to a widget outside the spotlight ends the pause. The next 9 s bring
        // the fourth step: from "movie:2" back to "movie:1", which also shows that the paused time
        // was not made up for with extra steps.
        home.above->setFocus();
        QVERIFY(!spot->paused());
        rig.timers.advance(9s);
        rig.settle();
        QCOMPARE(shownKey(*spot), QStringLiteral("movie:1"));
    }

    // The view going fades out as it was drawn: what it leaves unpainted (the corners of a
    // rounded card) shows what lies under the stage, not a window background.
    void fadeKeepsUnpaintedCorners()
    {
        MotionPreference motion(MotionPreference::Source::none); // the fade runs here
        QWidget under;
        // The parent fills itself with black, which gives the unpainted corners a known colour to
        // be compared with.
        under.setAutoFillBackground(true);
        QPalette black = under.palette();
        black.setColor(QPalette::Window, Qt::black);
        under.setPalette(black);
        under.resize(200, 100);
        // The stage is a child of the widget on the stack, which deletes it at the end of the
        // test.
        auto *stage = new FadeStage(600ms, &under);
        stage->setGeometry(under.rect());
        // Grey differs from the black of the parent. If the fade drew a view together with its
        // window background, the corners would come out grey and the comparisons below would fail.
        QPalette grey = stage->palette();
        grey.setColor(QPalette::Window, Qt::gray); // no one paints it
        stage->setPalette(grey);
        // Returns a builder for a card of the given colour. The inner lambda copies the colour,
        // because the parameter of the outer one is gone by the time the stage calls the builder.
        const auto card = [](QColor colour) {
            return [colour](QWidget *parent) -> QWidget * {
                // A local class can't hold Q_OBJECT, and this one needs none: it only overrides a
                // virtual method. It paints just the rounded shape and leaves the corners
                // untouched.
                struct Card final : QWidget
                {
                    QColor colour;
                    explicit Card(QWidget *parent) : QWidget(parent) {}
                    void paintEvent(QPaintEvent *) override
                    {
                        QPainter p(this);
                        p.setRenderHint(QPainter::Antialiasing);
                        p.setPen(Qt::NoPen);
                        p.setBrush(colour);
                        p.drawRoundedRect(QRectF(rect()), 30, 30);
                    }
                };
                auto *made = new Card(parent);
                made->colour = colour;
                return made;
            };
        };
        stage->show(QStringLiteral("a"), card(Qt::red));
        under.show();
        QVERIFY(QTest::qWaitForWindowExposed(&under));
        // The window has to be exposed before this second show, so that there is a visible red
        // card to fade from. The different key makes the stage change the view.
        stage->show(QStringLiteral("b"), card(Qt::blue));
        QVERIFY(stage->fading());
        // Taken right after the fade starts, so little of its 600 ms has passed and the red card
        // still covers most of the blue one.
        const QImage shown = under.grab().toImage();
        // The corner arc has its centre at (30, 30) and a radius of 30. The middle of pixel (1, 1)
        // is 28.5 away from it on both axes, about 40 in all, and so lies outside the painted
        // shape. The same holds for (198, 98) at the opposite corner of the 200 x 100 card.
        QCOMPARE(shown.pixelColor(1, 1), QColor(Qt::black));
        QCOMPARE(shown.pixelColor(198, 98), QColor(Qt::black));
        // The middle is the red card going, still almost whole.
        QVERIFY(shown.pixelColor(100, 50).red() > 200);
    }

    // A new list keeps the counter.
    void newListKeepsCounter()
    {
        DetailRig rig(false);
        HomePage home;
        auto *spot = home.show<Spotlight>(rig, titles(3));
        // Two steps of 9 s take the counter to 2, which is the third of three titles.
        rig.timers.advance(18s);
        rig.settle();
        QCOMPARE(spot->counter(), 2);
        // The counter stays at 2 while the list shrinks to two titles. The shown one is picked by
        // the remainder, 2 % 2 = 0, so "movie:1" comes up. Using the counter itself as an index
        // would run past the end of the list.
        spot->setItems(titles(2));
        QCOMPARE(shownKey(*spot), QStringLiteral("movie:1"));
    }

    // A poster without backdrop is blurred once per title, however often the title comes back.
    void blurOncePerTitle()
    {
        DetailRig rig(false);
        QList<MediaItem> items;
        for (int i = 1; i <= 2; ++i)
            items << MediaItem({.id = QString::number(i), .kind = MediaKind::movie, .name = QStringLiteral("Film %1").arg(i),
                                .icon = rig.tmdb.imageBase().toString() + QStringLiteral("/w342/cover%1.png").arg(i)});
        // Only the second film gets a record, and with it a backdrop. The first has just its
        // poster address, so it is the one title here that needs a blur.
        rig.state->metadata().save(items[1], record(1002, QStringLiteral("Film 2")));
        HomePage home;
        auto *spot = home.show<Spotlight>(rig, items);
        QVERIFY(spot->currentFeature()->blurredBackground());
        // The blur is made after the poster has loaded, so the test waits for the first one before
        // it starts to step. Otherwise a late first blur could be taken for a second.
        QVERIFY(rig.waitFor([&] { return spot->blurs().made() == 1; }));
        // Four steps show the films 2, 1, 2, 1, so the blurred title comes back twice.
        for (int i = 0; i < 4; ++i) {
            rig.timers.advance(9s);
            // The condition is never true, so this runs the event loop for the whole timeout. That
            // gives an unwanted second blur the time to be made and counted.
            rig.waitFor([] { return false; }, 50);
        }
        QCOMPARE(spot->blurs().made(), 1);
        QVERIFY(!spot->currentFeature()->blurredBackground() || shownKey(*spot) == QStringLiteral("movie:1"));
    }
};
LURO_TEST(TestSpotlightRotation)

// What a card shows and what its buttons do.
class TestSpotlightCard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Works on the values alone, without a rig or a card. The first half passes no record, so all
    // values come from the item; the second passes one that takes precedence where it has
    // something to say.
    void valuesFromRecordElseItem()
    {
        const MediaItem item({.id = "5", .kind = MediaKind::movie, .name = "EN: Night Train (2004)", .categoryId = "c2",
                              .icon = "http://127.0.0.1:1/cover.png", .rating = 6.5, .year = "2004", .plot = "From the panel."});
        const QList<Category> categories{{.id = "c1", .name = "Drama"}, {.id = "c2", .name = "Thriller"}};
        // Stands in for the image address builder: it joins size and path in a readable way, so
        // the results show which size was asked for. A missing path stays missing, which lets the
        // poster fall back to the item's own icon.
        const auto image = [](const std::optional<QString> &path, const QString &size) -> std::optional<QString> {
            return path ? std::optional<QString>(QStringLiteral("img/") + size + *path) : std::nullopt;
        };
        // The item's category "c2" is looked up by id in the list and gives "Thriller". The fourth
        // argument is passed on as the My List state.
        const SpotlightValues bare = SpotlightValues::of(item, nullptr, categories, true, image);
        QCOMPARE(bare.title, QStringLiteral("Night Train"));
        QCOMPARE(bare.backdrop, std::nullopt);
        QCOMPARE(bare.poster, std::optional<QString>(QStringLiteral("http://127.0.0.1:1/cover.png")));
        QCOMPARE(bare.rating, std::optional<double>(6.5));
        QCOMPARE(bare.year, std::optional<QString>(QStringLiteral("2004")));
        QCOMPARE(bare.overview, QStringLiteral("From the panel."));
        QCOMPARE(bare.category, std::optional<QString>(QStringLiteral("Thriller")));
        QVERIFY(bare.inMyList);

        TmdbInfo info = record(9, QStringLiteral("Night Train"));
        info.overview = QString();
        // This list does not hold the item's "c2", so the category is left out and not replaced by
        // the one that is there.
        const SpotlightValues known = SpotlightValues::of(item, &info, {{.id = "c9", .name = "Other"}}, false, image);
        QCOMPARE(known.backdrop, std::optional<QString>(QStringLiteral("img/w1280/b9.jpg")));
        QCOMPARE(known.poster, std::optional<QString>(QStringLiteral("img/w500/p9.jpg")));
        QCOMPARE(known.rating, std::optional<double>(7.3));
        QCOMPARE(known.year, std::optional<QString>(QStringLiteral("2020")));
        QCOMPARE(known.overview, QStringLiteral("From the panel.")); // an empty overview falls back
        QCOMPARE(known.category, std::nullopt);
    }

    // Wide, compact, and compact at 420 units or less.
    void layouts_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("overview");
        QTest::addColumn<bool>("details");
        QTest::addColumn<bool>("poster");
        QTest::newRow("1280 wide") << QSize(1280, 720) << true << true << true;
        QTest::newRow("560 compact") << QSize(560, 900) << false << false << true;
        QTest::newRow("420 compact") << QSize(420, 900) << false << false << false;
    }
    // In the two compact rows there is no details button and the getter gives null, so code that
    // uses it has to check first. The same flag picks the height, which is the card plus 8 units.
    void layouts()
    {
        QFETCH(QSize, window);
        QFETCH(bool, overview);
        QFETCH(bool, details);
        QFETCH(bool, poster);
        DetailRig rig(false, window, FormFactor::phone);
        const QList<MediaItem> items = titles(1);
        // The record is saved so that the wide card has an overview and a poster to show; without
        // one, a missing text could not be told from a hidden one.
        rig.state->metadata().save(items[0], record(1001, QStringLiteral("Film 1")));
        HomePage home;
        auto *spot = home.show<Spotlight>(rig, items);
        SpotlightFeature *card = spot->currentFeature();
        QCOMPARE(card->overviewShown(), overview);
        QCOMPARE(card->detailsButton() != nullptr, details);
        QCOMPARE(card->posterShown(), poster);
        QCOMPARE(spot->height(), Spotlight::cardHeight(!details) + 8);
        QCOMPARE(card->pillText(), QStringLiteral("FEATURED FILM"));
    }

    // The card grows with the system text up to 1.6 times.
    void textScale_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("height");
        QTest::newRow("1.0") << 1.0 << 300;
        QTest::newRow("1.3") << 1.3 << 390;
        QTest::newRow("2.0") << 2.0 << 480;
    }
    void textScale()
    {
        QFETCH(double, factor);
        QFETCH(int, height);
        DetailRig rig(false);
        rig.kit.ui().setTextScale(factor);
        HomePage home;
        auto *spot = home.show<Spotlight>(rig, titles(1));
        QCOMPARE(spot->height(), height + 8);
    }

    // A rating of 0 is treated like a missing one: both leave only the year. The two star rows
    // have the same text, since the colour-safe setting changes the colour of the star and nothing
    // else.
    void facts_data()
    {
        QTest::addColumn<bool>("colourSafe");
        QTest::addColumn<std::optional<double>>("rating");
        QTest::addColumn<QStringList>("facts");
        QTest::newRow("gold star") << false << std::optional<double>(7.3) << QStringList{"★ 7.3", "2020"};
        QTest::newRow("blue star") << true << std::optional<double>(7.3) << QStringList{"★ 7.3", "2020"};
        QTest::newRow("rating 0") << false << std::optional<double>(0) << QStringList{"2020"};
        QTest::newRow("no rating") << false << std::optional<double>() << QStringList{"2020"};
    }
    void facts()
    {
        QFETCH(bool, colourSafe);
        QFETCH(std::optional<double>, rating);
        QFETCH(QStringList, facts);
        DetailRig rig(false);
        ThemeState::current()->setColourSafe(colourSafe);
        const QList<MediaItem> items = titles(1);
        TmdbInfo info = record(1001, QStringLiteral("Film 1"));
        info.rating = rating;
        rig.state->metadata().save(items[0], info);
        HomePage home;
        auto *spot = home.show<Spotlight>(rig, items);
        SpotlightFeature *card = spot->currentFeature();
        QCOMPARE(card->factTexts(), facts);
        // The star colour is set even for a card without a rating, so this holds in all rows.
        QCOMPARE(card->starColour(), colourSafe ? QColor(0xFF56B4E9) : QColor(0xFFF5B83D));
        QCOMPARE(card->titleText(), QStringLiteral("Film 1"));
    }

    // Without record, year or category the row is empty.
    void emptyFacts()
    {
        DetailRig rig(false);
        HomePage home;
        auto *spot = home.show<Spotlight>(rig, QList<MediaItem>{film("3", "Plain")});
        QCOMPARE(spot->currentFeature()->factTexts(), QStringList());
        QCOMPARE(spot->currentFeature()->titleText(), QStringLiteral("Plain"));
    }

    // My List is a toggle: the first Return adds the title and the second takes it out. Both the
    // stored list and the icon are read each time, so neither can change without the other.
    void myListTwice()
    {
        DetailRig rig(false);
        HomePage home;
        auto *spot = home.show<Spotlight>(rig, titles(1));
        SpotlightFeature *card = spot->currentFeature();
        card->myListButton()->setFocus();
        QCOMPARE(card->myListButton()->icon(), QStringLiteral("add"));
        pressKey(Qt::Key_Return);
        rig.settle();
        QVERIFY(rig.state->viewers().inMyList(QStringLiteral("movie:1")));
        QCOMPARE(card->myListButton()->icon(), QStringLiteral("check"));
        // The button stays pressed for a while after the key. Waiting for the release makes the
        // second Return a press of its own.
        QVERIFY(rig.waitFor([&] { return !card->myListButton()->isPressed(); }));
        pressKey(Qt::Key_Return);
        rig.settle();
        QVERIFY(!rig.state->viewers().inMyList(QStringLiteral("movie:1")));
        QCOMPARE(card->myListButton()->icon(), QStringLiteral("add"));
    }

    // A series has no single video to play, so Watch opens its page just as Details does. Both
    // presses are checked together at the end: two entries for "series:8" and no player.
    void watchOnSeriesOpensPage()
    {
        DetailRig rig(false);
        HomePage home;
        auto *spot = home.show<Spotlight>(rig, QList<MediaItem>{series("8", "Show Eight")});
        SpotlightFeature *card = spot->currentFeature();
        QCOMPARE(card->pillText(), QStringLiteral("FEATURED SERIES"));
        card->watchButton()->setFocus();
        pressKey(Qt::Key_Return);
        // The press has to be over before the focus moves on with the Right key.
        QVERIFY(rig.waitFor([&] { return !card->watchButton()->isPressed(); }));
        pressKey(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), card->detailsButton());
        pressKey(Qt::Key_Return);
        rig.settle();
        QCOMPARE(rig.host->details, (QStringList{"series:8", "series:8"}));
        QVERIFY(rig.host->players.isEmpty());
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
    // In Arabic the card reads from the right: the shade darkest at the right under the texts,
    // the poster at the left, Watch at the right of the buttons.
    void screenshots()
    {
        QFETCH(QSize, window);
        QFETCH(bool, arabic);
        // Declared before the rig and so destroyed after it: the language stays in place as long
        // as there are widgets that show its texts.
        std::optional<InLanguage> language;
        if (arabic) {
            language.emplace(QStringLiteral("ar"));
            QVERIFY(language->loaded());
        }
        DetailRig rig(true, window);
        // The direction is set on the scope before the page is built inside it, so the card is
        // laid out once, in the right direction.
        rig.scope->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        const QList<MediaItem> items = titles(1);
        rig.state->metadata().save(items[0], record(1001, QStringLiteral("Film 1")));
        HomePage home;
        auto *spot = home.show<Spotlight>(rig, items);
        SpotlightFeature *card = spot->currentFeature();
        auto *poster = card->findChild<NetImage *>(QStringLiteral("spotlight-poster"));
        auto *background = card->findChild<NetImage *>(QStringLiteral("spotlight-background"));
        // A picture that has arrived may still be fading in. Waiting for full opacity keeps the
        // pixel checks below from reading half-mixed colours.
        QVERIFY(rig.waitFor([&] { return poster->hasPicture() && poster->opacity() >= 1 && background->opacity() >= 1; }));
        const QImage shot = rig.shot(QStringLiteral("spotlight-%1%2x%3").arg(arabic ? QStringLiteral("ar-") : QString())
                                         .arg(window.width())
                                         .arg(window.height()));
        // Positions are mapped to the scope, whose coordinates the shot is read in.
        const QRect box(card->mapTo(rig.scope.get(), QPoint(0, 0)), card->size());
        // The reading start of the card lies under the near-opaque page shade, the poster shows
        // its picture at the other end, the Watch button is white.
        QVERIFY(Screenshots::near(shot.pixelColor(arabic ? box.right() - 8 : box.left() + 8, box.center().y()), N3::bg(), 30));
        const QPoint inPoster = poster->mapTo(rig.scope.get(), poster->rect().center());
        // The shade and the page are close to grey, so a clear saturation shows that the poster's
        // picture is really there.
        QVERIFY(shot.pixelColor(inPoster).saturation() > 60);
        // One comparison serves both directions: the poster must be left of the centre in Arabic
        // and must not be otherwise.
        QCOMPARE(inPoster.x() < box.center().x(), arabic);
        const QRect watch(card->watchButton()->mapTo(rig.scope.get(), QPoint(0, 0)), card->watchButton()->size());
        QCOMPARE(watch.left() > box.center().x(), arabic);
        // Six units inside the left edge at half height, a spot meant to hit the fill of the
        // button and not its label.
        const QPoint inWatch(watch.left() + 6, watch.center().y());
        QVERIFY2(Screenshots::near(shot.pixelColor(inWatch), Qt::white, 40), qPrintable(shot.pixelColor(inWatch).name()));
    }
};
LURO_TEST(TestSpotlightCard)

#include "tst_spotlight.moc"
