/*
 * Builds real widgets in a test window and checks them by the values they report, by key presses
 * and clicks, and by the pixels of grabbed pictures. Most tests make a LiveRig, parent the widgets
 * to its root, show it, and wait for focus, loads and paints to settle before they read anything.
 * Colour safety is a switch on the theme that looks and cards consult when asked, so a test sets
 * it before reading. The dialog tests start a question as a task, find the dialog by its type,
 * drive it, and wait for the task to give the answer.
 */
#include "keys_journey.h"
#include "live_rig.h"

#include "support/manual_animation_clock.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "i18n.h"
#include "platform/app_paths.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "state/catalogues.h"
#include "state/kids_mode.h"
#include "ui/kit/widgets/focus_highlight_mode.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/kids/kids_focus.h"
#include "ui/screens/kids/kids_media_page.h"
#include "ui/screens/kids/kids_show_card.h"
#include "ui/screens/kids/kids_skin.h"
#include "ui/screens/kids/kids_world_button.h"
#include "ui/screens/kids/kids_world_surface.h"
#include "ui/screens/kids/private_tv_pin_pad.h"
#include "ui/screens/kids/remote_parent_pin_dialog.h"
#include "ui/screens/live/shared/ask_pin.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

using Key = PrivateTvPinPad::Key;

// Keeps the alpha byte, which the QColor(QRgb) constructor ignores: 0xCC0A0E30 stays at 204 of
// 255.
QColor argb(QRgb v)
{
    return QColor::fromRgba(v);
}

// The category id puts the title in a group of the same kind, and the groups are what filmsPage()
// allows or holds back.
MediaItem title(const QString &id, MediaKind kind, const QString &category, std::optional<QString> icon = std::nullopt)
{
    return MediaItem({.id = id, .kind = kind, .name = QStringLiteral("Title %1").arg(id), .categoryId = category, .icon = std::move(icon)});
}

// A catalogue of films in groups "1" and "2" and series in groups "5" and "6".
void applyKidsCatalogue(LiveRig &rig)
{
    // Films alternate between the groups: f0, f2 to f10 are in "1" and the odd ones in "2". Each
    // third film has a picture, so the row holds titles with and without one. filmsPage() compares
    // these exact ids.
    QList<MediaItem> films;
    for (int i = 0; i < 12; ++i)
        films << title(QStringLiteral("f%1").arg(i), MediaKind::movie, i % 2 ? QStringLiteral("2") : QStringLiteral("1"),
                       i % 3 == 0 ? std::optional(QStringLiteral("asset:kids/ui/buddy_space.png")) : std::nullopt);
    // Series split in a block instead: s0 to s3 in "5", s4 and s5 in "6".
    QList<MediaItem> series;
    for (int i = 0; i < 6; ++i)
        series << title(QStringLiteral("s%1").arg(i), MediaKind::series, i < 4 ? QStringLiteral("5") : QStringLiteral("6"));
    rig.state->catalogues().applyCatalog(MediaKind::movie,
                                         {Category{"1", "Cartoons", MediaKind::movie}, Category{"2", "Horror", MediaKind::movie}}, films);
    rig.state->catalogues().applyCatalog(MediaKind::series,
                                         {Category{"5", "Kids", MediaKind::series}, Category{"6", "Late", MediaKind::series}}, series);
}

QStringList idsOf(const QList<MediaItem> &items)
{
    QStringList ids;
    for (const MediaItem &m : items)
        ids << m.id();
    return ids;
}

// Reads the pixel that shows a point of w. top must be the widget the shot was taken of and an
// ancestor of w. A grab holds devicePixelRatio pixels for each widget unit, so at ratio 2 the
// mapped point (10, 5) is read at (20, 10).
QColor pixelIn(const QImage &shot, const QWidget *top, const QWidget *w, QPointF at)
{
    const qreal dpr = shot.devicePixelRatio();
    const QPoint p = w->mapTo(top, at.toPoint());
    return shot.pixelColor(qRound(p.x() * dpr), qRound(p.y() * dpr));
}

// Settles every load and paint of the window.
void settleAll(LiveRig &rig)
{
    // Several rounds, because a finished load can ask for a paint and a paint can start more work.
    // The short wait runs the event loop for what arrives after settle() has returned.
    for (int i = 0; i < 5; ++i) {
        rig.settle();
        QTest::qWait(5);
    }
}

// A page of cards and world buttons over a look's world surface.
struct WorldBoard
{
    // Borrowed pointers for reaching into the page; the struct itself deletes nothing.
    QWidget *content = nullptr;
    KidsWorldSurface *surface = nullptr;
    QList<KidsShowCard *> cards;
    QList<KidsWorldButton *> buttons;
};

WorldBoard worldBoard(const KidsSkin &skin, QWidget *parent)
{
    WorldBoard board;
    // Made without a parent: the content is handed to the surface at the end, once the layouts are
    // filled.
    board.content = new QWidget;
    auto *column = new QVBoxLayout(board.content);
    auto *bar = new QHBoxLayout;
    const QStringList labels{QStringLiteral("TV"), QStringLiteral("Films"), QStringLiteral("My stars"),
                             QStringLiteral("Recently watched")};
    const QStringList icons{QStringLiteral("live_tv"), QStringLiteral("movie"), QStringLiteral("star"), QStringLiteral("history")};
    for (int i = 0; i < 4; ++i) {
        // Only "Films" is selected, and the colour indexes run from 0 to 3, so one picture shows
        // four colour pairs and both selection states.
        auto *b = new KidsWorldButton({.compact = false, .skin = skin, .icon = Glyph{icons.at(i)}, .label = labels.at(i),
                                       .onTap = [] {}, .selected = i == 1, .colourIndex = i, .size = 84});
        bar->addWidget(b);
        board.buttons << b;
    }
    bar->addStretch();
    column->addLayout(bar);
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    // One card for each way of drawing: a picture under a long title, progress with a subtitle but
    // no picture, an icon with its own accent, and a picture that cannot load with an icon to fall
    // back on. screenshots() puts the focus on the second.
    const QList<KidsCardFields> cards{
        {.skin = skin, .title = QStringLiteral("Bluey and the very long title that wraps"), .image = QStringLiteral("asset:kids/ui/buddy_dinosaur.png"), .onTap = [] {}},
        {.skin = skin, .title = QStringLiteral("Carry on show"), .subtitle = QStringLiteral("Episode 4"), .progress = 0.4, .onTap = [] {}},
        {.skin = skin, .title = QStringLiteral("Cartoon channel"), .onTap = [] {}, .icon = Glyph{QStringLiteral("live_tv")}, .accent = QColor(0xFF6FA8FF)},
        {.skin = skin, .title = QStringLiteral("Broken picture"), .image = QStringLiteral("asset:kids/none.png"), .onTap = [] {}, .icon = Glyph{QStringLiteral("movie")}},
    };
    for (const KidsCardFields &f : cards) {
        auto *card = new KidsShowCard(f);
        card->setFixedSize(qRound(Ui::u(170)), qRound(Ui::u(230)));
        row->addWidget(card);
        board.cards << card;
    }
    row->addStretch();
    column->addLayout(row);
    column->addStretch();
    board.surface = new KidsWorldSurface(skin, board.content, parent);
    return board;
}

} // namespace

// The looks of Kids mode, their cards and buttons, the films page, the TV PIN pad and the PIN dialog.
class KidsLooksTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each look by id, its place and its buttons with colour safety off and on.
    void looksTable_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("colourSafe");
        // The order is part of the check: the index is the look's place in KidsSkin::all(). With
        // two settings for each look this gives eight rows.
        const QStringList ids{"kids_space", "kids_storybook", "kids_dinosaur", "kids_adventure"};
        for (int i = 0; i < 4; ++i) {
            for (bool safe : {false, true})
                QTest::newRow(qPrintable(ids.at(i) + (safe ? " safe" : ""))) << i << ids.at(i) << safe;
        }
    }
    void looksTable()
    {
        QFETCH(int, index);
        QFETCH(QString, id);
        QFETCH(bool, colourSafe);
        KitTest::Environment env;
        // Set before the look is asked for anything, because buttonsInForce() and glass() answer
        // differently under colour safety.
        env.theme().setColourSafe(colourSafe);
        const KidsSkin &skin = KidsSkin::all().at(index);
        QCOMPARE(KidsSkin::all().size(), 4);
        QCOMPARE(skin.id, id);
        QCOMPARE(KidsSkin::of(id), skin);
        // mid(5) cuts off "kids_", so "kids_space" leads to
        // "assets/kids/scenes/space_glass_16x9.jpg". A new look must have its three pictures named
        // by the same pattern.
        QCOMPARE(skin.scene, QStringLiteral("assets/kids/scenes/%1_glass_16x9.jpg").arg(id.mid(5)));
        QCOMPARE(skin.buddy, QStringLiteral("assets/kids/ui/buddy_%1.png").arg(id.mid(5)));
        QCOMPARE(skin.marker, QStringLiteral("assets/kids/ui/marker_%1.png").arg(id.mid(5)));
        const KidsButtonSet &inForce = skin.buttonsInForce();
        // Under colour safety the looks share one fixed set of pairs; otherwise each uses its own.
        if (colourSafe) {
            QCOMPARE(inForce, KidsSkin::colourSafeButtons());
            QCOMPARE(inForce.at(1), (KidsButtonColours{0xFFE69F00, 0xFF1A1200}));
        } else {
            QCOMPARE(inForce, skin.buttons);
        }
        // A lit ring asked for at 2 is drawn at 2 in the focus colour. Under colour safety it
        // turns white and 3.2 wide, while the glow behind it keeps the focus colour.
        const PanelDecoration lit = skin.glass(argb(skin.panel), 18, {.alpha = std::nullopt, .lit = true, .ring = 2});
        QCOMPARE(lit.border.color, colourSafe ? QColor(Qt::white) : argb(skin.focus));
        QCOMPARE(lit.border.width, colourSafe ? 3.2 : 2.0);
        QCOMPARE(lit.shadow->color, N3::withOpacity(argb(skin.focus), 0.35));
        QCOMPARE(lit.shadow->blur, 10.0);
        // A card's tint follows the pairs in force.
        KidsShowCard card({.skin = skin, .title = QStringLiteral("x"), .onTap = [] {}});
        QCOMPARE(card.tint(), argb(inForce.front().fill));
    }

    void lookById_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("look");
        // An id that names none of the four looks, the empty one included, resolves to kids_space,
        // so a caller holding one of these ids still gets a usable look.
        QTest::newRow("storybook") << "kids_storybook" << "kids_storybook";
        QTest::newRow("retired rainbow") << "kids_rainbow" << "kids_space";
        QTest::newRow("retired jurassic") << "kids_jurassic" << "kids_space";
        QTest::newRow("empty") << "" << "kids_space";
        QTest::newRow("grown-up scheme") << "luro_onyx" << "kids_space";
    }
    void lookById()
    {
        QFETCH(QString, id);
        QFETCH(QString, look);
        QCOMPARE(KidsSkin::of(id).id, look);
    }

    // The glass numbers as a pure function of tint, options and colour safety.
    void glassNumbers_data()
    {
        QTest::addColumn<QRgb>("tint");
        QTest::addColumn<std::optional<qreal>>("alpha");
        QTest::addColumn<bool>("lit");
        QTest::addColumn<qreal>("opacity");
        // With no alpha given the tint decides: the light panel gets 0.74 and the dark one 0.56.
        // Being lit lifts the dark panel by 0.25, to 0.81. The same lift on a given 0.8 would make
        // 1.05, so it stops at 0.94. A given alpha on unlit glass is used as it stands.
        QTest::newRow("light storybook panel") << QRgb(0xF2FCF3E7) << std::optional<qreal>() << false << 0.74;
        QTest::newRow("dark panel") << QRgb(0xCC0A0E30) << std::optional<qreal>() << false << 0.56;
        QTest::newRow("lit dark panel") << QRgb(0xCC0A0E30) << std::optional<qreal>() << true << 0.81;
        QTest::newRow("lit 0.8 stops at 0.94") << QRgb(0xCC0A0E30) << std::optional<qreal>(0.8) << true << 0.94;
        QTest::newRow("given 0.93") << QRgb(0xFFF9ECFF) << std::optional<qreal>(0.93) << false << 0.93;
    }
    void glassNumbers()
    {
        QFETCH(QRgb, tint);
        QFETCH(std::optional<qreal>, alpha);
        QFETCH(bool, lit);
        QFETCH(qreal, opacity);
        const KidsGlassOptions options{alpha, lit, 1.2};
        // The alpha is a computed floating-point number, so it is compared with a tolerance rather
        // than bit by bit.
        QVERIFY(qFuzzyCompare(KidsSkin::glassAlpha(argb(tint), options), opacity));
        const KidsSkin &skin = KidsSkin::of(QStringLiteral("kids_dinosaur"));
        // Colour safety comes in as the last argument, so this test needs neither an environment
        // nor the theme.
        const PanelDecoration d = skin.glassFor(argb(tint), 24, options, false);
        QCOMPARE(d.radius, 24.0);
        QCOMPARE(d.fill.size(), 3);
        QCOMPARE(d.fill.at(0).first, 0.0);
        QCOMPARE(d.fill.at(1).first, 0.45);
        QCOMPARE(d.fill.at(2).first, 1.0);
        // The gradient starts from the tint with its own alpha taken off, and each stop then gets
        // a new one. The middle stop has the plain opacity, the first is lighter and 0.14 more
        // opaque, the last darker and 0.08 more opaque. An opacity of 0.56 gives 0.70, 0.56 and
        // 0.64; one of 0.94 would pass 1 at both ends and is held there.
        const QColor solid = N3::withOpacity(argb(tint), 1);
        QCOMPARE(d.fill.at(1).second, N3::withOpacity(solid, opacity));
        QCOMPARE(d.fill.at(0).second, N3::withOpacity(N3::mix(solid, Qt::white, 0.3), std::min(1.0, opacity + 0.14)));
        QCOMPARE(d.fill.at(2).second, N3::withOpacity(N3::mix(solid, Qt::black, 0.2), std::min(1.0, opacity + 0.08)));
        // Lit glass changes the border's colour but not its width, and centres the shadow so that
        // it reads as a glow. Unlit glass drops its shadow 6 down.
        if (lit) {
            QCOMPARE(d.border, (BorderSide{argb(skin.focus), 1.2}));
            QCOMPARE(d.shadow->offset, QPointF(0, 0));
        } else {
            QCOMPARE(d.border, (BorderSide{N3::withOpacity(Qt::white, 0.38), 1.2}));
            QCOMPARE(*d.shadow, (BoxShadowSpec{N3::withOpacity(Qt::black, 0.18), QPointF(0, 6), 18, 0}));
        }
    }

    // What a card's picture area shows: a failing picture with and without an icon, none at all.
    void cardPictures()
    {
        LiveRig rig;
        const KidsSkin &skin = KidsSkin::of(QStringLiteral("kids_space"));
        // The picture none.png cannot be loaded, so this card and the next show what replaces a
        // failed picture, one with an icon and one without.
        auto *withIcon = new KidsShowCard({.skin = skin, .title = QStringLiteral("a"), .image = QStringLiteral("asset:kids/none.png"),
                                           .onTap = [] {}, .icon = Glyph{QStringLiteral("movie")}},
                                          rig.root);
        auto *withoutIcon = new KidsShowCard({.skin = skin, .title = QStringLiteral("b"), .image = QStringLiteral("asset:kids/none.png"),
                                              .onTap = [] {}},
                                             rig.root);
        auto *loaded = new KidsShowCard({.skin = skin, .title = QStringLiteral("c"), .image = QStringLiteral("asset:kids/ui/buddy_space.png"),
                                         .onTap = [] {}, .icon = Glyph{QStringLiteral("movie")}},
                                        rig.root);
        auto *plain = new KidsShowCard({.skin = skin, .title = QStringLiteral("d"), .onTap = [] {}}, rig.root);
        int x = 0;
        for (KidsShowCard *c : {withIcon, withoutIcon, loaded, plain}) {
            c->setGeometry(x, 0, 170, 230);
            x += 190;
        }
        rig.show();
        // Only the card that succeeds has a state worth waiting for. The failing ones get their
        // time from settleAll().
        QTRY_VERIFY(loaded->image()->hasPicture());
        settleAll(rig);
        // pictureCase() tells which fields were given, not how the load went: a card whose picture
        // failed is still iconAndImage. Its icon then fills the picture area, and the small badge
        // is left out so that the icon does not show twice.
        QCOMPARE(withIcon->pictureCase(), KidsPictureCase::iconAndImage);
        QVERIFY(withIcon->showsBigIcon());
        QVERIFY(!withIcon->showsIconBadge());
        // With no icon to fall back on, the look's buddy stands in for the failed picture, as it
        // does on the card that was given neither.
        QCOMPARE(withoutIcon->pictureCase(), KidsPictureCase::imageOnly);
        QVERIFY(withoutIcon->showsBuddy());
        QVERIFY(!loaded->showsBigIcon() && !loaded->showsBuddy());
        // Once the picture is there, the icon shrinks to the badge.
        QVERIFY(loaded->showsIconBadge());
        QCOMPARE(plain->pictureCase(), KidsPictureCase::neither);
        QVERIFY(plain->showsBuddy());
    }

    // "Carry on" badge and bar at progress 0, none without progress; the borders in and out of focus.
    void cardProgressAndBorders()
    {
        LiveRig rig;
        const KidsSkin &adventure = KidsSkin::of(QStringLiteral("kids_adventure"));
        const KidsSkin &space = KidsSkin::of(QStringLiteral("kids_space"));
        // A progress of 0.0 is a given value and not the same as none, so this card must have the
        // badge while the next one must not. A test for "greater than zero" in the card would
        // break this.
        auto *started = new KidsShowCard({.skin = space, .title = QStringLiteral("a"), .progress = 0.0, .onTap = [] {}}, rig.root);
        auto *fresh = new KidsShowCard({.skin = space, .title = QStringLiteral("b"), .onTap = [] {}}, rig.root);
        auto *camp = new KidsShowCard({.skin = adventure, .title = QStringLiteral("c"), .onTap = [] {}}, rig.root);
        started->setGeometry(0, 0, 170, 230);
        fresh->setGeometry(200, 0, 170, 230);
        camp->setGeometry(400, 0, 170, 230);
        rig.show();
        settleAll(rig);
        // The content is grabbed by itself, so the coordinates below start at its own corner and
        // do not depend on where the card stands.
        const QImage a = started->content()->grab().toImage();
        const QImage b = fresh->content()->grab().toImage();
        // One pixel close to the colour is enough, since text and rounded corners cover part of
        // the badge. QRect's right() and bottom() are the last column and row inside it, hence the
        // <=.
        auto hasColour = [](const QImage &img, const QColor &c, QRect in) {
            for (int y = in.top(); y <= in.bottom(); ++y)
                for (int x = in.left(); x <= in.right(); ++x)
                    if (Screenshots::near(img.pixelColor(x, y), c, 12))
                        return true;
            return false;
        };
        const QRect badgeArea(16, 16, 60, 24);
        QVERIFY(hasColour(a, argb(0xFFFFCC4D), badgeArea));
        QVERIFY(!hasColour(b, argb(0xFFFFCC4D), badgeArea));

        // Out of focus the adventure look has a border colour of its own, while space uses white
        // at 0.75. Both are 3 wide and grow to 5 with the focus.
        QCOMPARE(camp->border(), (BorderSide{argb(0xFFB69050), 3}));
        QCOMPARE(fresh->border(), (BorderSide{N3::withOpacity(Qt::white, 0.75), 3}));
        // Two requests in a row: the card asked last must end up with the focus.
        camp->setFocus();
        fresh->setFocus();
        QTRY_VERIFY(fresh->isFocusedTile());
        QCOMPARE(fresh->border(), (BorderSide{argb(space.focus), 5}));
        camp->setFocus();
        QTRY_VERIFY(camp->isFocusedTile());
        QCOMPARE(camp->border(), (BorderSide{argb(0xFFFFDA59), 5}));
        bool ran = false;
        // The action is replaced on a finished card, and Return must run the new one and not the
        // empty one it was built with.
        camp->setOnTap([&ran] { ran = true; });
        QTest::keyClick(camp, Qt::Key_Return);
        rig.settle();
        QVERIFY(ran);
    }

    // A card keeps its drawing while it only moves, and draws again for what changes it: focus,
    // new fields, the colour-safe switch; fields bound again unchanged look the same.
    void cardDrawingFollowsChanges()
    {
        LiveRig rig;
        const KidsSkin &space = KidsSkin::of(QStringLiteral("kids_space"));
        // Gives the focus somewhere to go, so that the card can lose it again. It stands at 300,
        // below the card's height of 230.
        auto *other = new QPushButton(QStringLiteral("Elsewhere"), rig.root);
        other->move(0, 300);
        KidsCardFields fields{.skin = space, .title = QStringLiteral("First title"), .onTap = [] {}};
        auto *card = new KidsShowCard(fields, rig.root);
        card->setGeometry(40, 0, 170, 230);
        rig.show();
        settleAll(rig);
        // Settles first, so that no grab is taken with a paint still pending. Grabbing the content
        // keeps the card's position out of the picture, which lets the moved card be compared with
        // the first shot.
        const auto shot = [&] {
            settleAll(rig);
            return card->content()->grab().toImage();
        };
        const QImage first = shot();
        // The point lies on the top border, half way across. The border is white at 0.75 and lets
        // some of its ground through, so the tolerance is wide.
        const QPoint border(card->content()->width() / 2, 9);
        QVERIFY2(Screenshots::near(first.pixelColor(border), Qt::white, 80), qPrintable(first.pixelColor(border).name()));

        card->move(60, 0);
        QCOMPARE(shot(), first);
        // Binding equal fields again may or may not redraw the card, but the picture must come out
        // the same.
        card->setFields(fields);
        QCOMPARE(shot(), first);

        card->setFocus();
        QTRY_VERIFY(card->isFocusedTile());
        const QImage focused = shot();
        const QPoint focusedBorder(focused.width() / 2, 9);
        QVERIFY2(Screenshots::near(focused.pixelColor(focusedBorder), argb(space.focus), 60), qPrintable(focused.pixelColor(focusedBorder).name()));
        // The focused drawing must not linger: without the focus, the card has to match the first
        // shot pixel for pixel.
        other->setFocus();
        QTRY_VERIFY(!card->isFocusedTile());
        settleAll(rig);
        QCOMPARE(shot(), first);

        fields.title = QStringLiteral("Another");
        card->setFields(fields);
        QVERIFY(shot() != first);

        const QPoint inside(13, card->content()->height() / 3); // the frame, beside the picture
        const QColor plainFill = shot().pixelColor(inside);
        // The switch is thrown while the card is on screen and no field is set. The same point has
        // to change and then return to its exact colour, which fails if the card goes on showing
        // an outdated drawing.
        rig.kit.theme().setColourSafe(true);
        const QColor safeFill = shot().pixelColor(inside);
        QVERIFY2(safeFill != plainFill, qPrintable(safeFill.name()));
        rig.kit.theme().setColourSafe(false);
        QCOMPARE(shot().pixelColor(inside), plainFill);
    }

    // Selected buttons are highlighted without the white ring; focused ones get both; colour
    // safety takes the fixed pairs, a white 6-wide border and a 5-wide ring.
    void worldButtonStates_data()
    {
        QTest::addColumn<bool>("colourSafe");
        QTest::newRow("plain") << false;
        QTest::newRow("colour-safe") << true;
    }
    void worldButtonStates()
    {
        QFETCH(bool, colourSafe);
        LiveRig rig;
        rig.kit.theme().setColourSafe(colourSafe);
        FocusHighlightMode mode;
        const KidsSkin &skin = KidsSkin::of(QStringLiteral("kids_dinosaur"));
        // Selection and focus are put on different buttons, so that the effect of each can be read
        // apart from the other.
        auto *selected = new KidsWorldButton({.skin = skin, .icon = Glyph{QStringLiteral("movie")}, .label = QStringLiteral("Films"),
                                              .onTap = [] {}, .selected = true, .colourIndex = 2, .size = 84},
                                             rig.root);
        auto *other = new KidsWorldButton({.skin = skin, .icon = Glyph{QStringLiteral("star")}, .label = QStringLiteral("My stars"),
                                           .onTap = [] {}, .colourIndex = 3, .size = 84},
                                          rig.root);
        other->move(200, 0);
        rig.show();
        other->setFocus();
        QTRY_VERIFY(other->isFocusedTile());
        QVERIFY(selected->highlighted());
        QVERIFY(!selected->focusRingShown());
        QVERIFY(other->highlighted());
        QVERIFY(other->focusRingShown());
        // The selected button has its wide border without being focused: 4 in the look's focus
        // colour, or 6 in white under colour safety.
        QCOMPARE(selected->borderWidth(), colourSafe ? 6.0 : 4.0);
        QCOMPARE(selected->ringColour(), colourSafe ? QColor(Qt::white) : argb(skin.focus));
        // The button's colour index picks its pair from whichever set is in force.
        QCOMPARE(selected->colours(), (colourSafe ? KidsSkin::colourSafeButtons() : skin.buttons).at(2));
        QCOMPARE(KidsFocusPainter({999, N3::colourSafe()}).lineWidth(), colourSafe ? 5.0 : 4.0);
        // With neither selection nor focus the button falls back to a border of 2 in white at 0.7,
        // the same with colour safety on or off.
        selected->setSelected(false);
        QVERIFY(!selected->highlighted());
        QCOMPARE(selected->borderWidth(), 2.0);
        QCOMPARE(selected->ringColour(), N3::withOpacity(Qt::white, 0.7));
        // The ring's box and corners.
        const KidsFocusPainter ring{10, false};
        // The box reaches 3 beyond the widget on each side, so 100 by 40 becomes 106 by 46. The
        // corner radius of 10 becomes 14, which is 10 plus the line width of 4.
        QCOMPARE(ring.ringRect(QSizeF(100, 40)), QRectF(-3, -3, 106, 46));
        QCOMPARE(ring.ringRadius(QSizeF(100, 40)), 14.0);
        // A radius of 999 asks for round ends and is limited by the height: half of 40 is 20, and
        // the colour-safe line width of 5 brings it to 25.
        QCOMPARE((KidsFocusPainter{999, true}).ringRadius(QSizeF(100, 40)), 25.0);
    }

    // On a desktop a click or touch hides the kids ring until a key moves the focus again; on a
    // TV the ring always shows.
    void ringAfterClick()
    {
        LiveRig rig;
        FocusHighlightMode mode;
        auto *first = new QPushButton(QStringLiteral("One"));
        auto *second = new QPushButton(QStringLiteral("Two"));
        auto *a = new KidsFocusOutline(first, 12, rig.root);
        auto *b = new KidsFocusOutline(second, 999, rig.root);
        b->move(0, 80);
        auto *button = new KidsWorldButton({.skin = KidsSkin::of(QString()), .icon = Glyph{QStringLiteral("live_tv")},
                                            .label = QStringLiteral("TV"), .onTap = [] {}, .size = 84},
                                           rig.root);
        button->move(200, 0);
        rig.show();
        first->setFocus();
        // Shift moves no focus, but it is a key press, which is enough for the ring to show on the
        // button that has the focus.
        QTest::keyClick(first, Qt::Key_Shift);
        QTRY_VERIFY(a->ringShown());
        // The click moves the focus and hides the ring in one step. focusInside() follows the
        // focus alone, while ringShown() also depends on the way of input.
        QTest::mouseClick(second, Qt::LeftButton);
        rig.settle();
        QVERIFY(second->hasFocus());
        QVERIFY(b->focusInside());
        QVERIFY(!b->ringShown());
        QVERIFY(!a->focusInside());
        // Focus given by code does not bring the ring back after a click; the world button obeys
        // the same rule as the outlines.
        button->setFocus();
        QTRY_VERIFY(button->isFocusedTile());
        QVERIFY(!button->focusRingShown());
        // What counts here is that a key was pressed, which returns the mode to keyboard. Focus
        // moved after that shows its ring again.
        QTest::keyClick(button, Qt::Key_Left);
        QVERIFY(mode.isKeyboard());
        second->setFocus();
        QTRY_VERIFY(b->ringShown());
        mode.setKeyboard(false);
        QVERIFY(!b->ringShown());
        // Keyboard mode is still off and the focus has not moved, so the ring returns because of
        // the form factor alone.
        rig.kit.ui().pretend(FormFactor::tv, 1.0, QSizeF(1280, 720));
        QVERIFY(b->ringShown());
    }

    // Only allowed titles in catalogue order; "Nothing here yet" for films while series list;
    // the catalogues are asked for once; OK plays (or opens the title).
    void filmsPage()
    {
        LiveRig rig;
        applyKidsCatalogue(rig);
        // An allowed group is written as kind, colon and category id. With just a series group
        // allowed, the films row has nothing to show although films are in the catalogue.
        QVERIFY(rig.ok(rig.state->settings().kids().setKidVodGroups({QStringLiteral("series:5")})));
        // Kids mode is entered before the page is built, so its first fill already goes through
        // the filter.
        QVERIFY(awaitTask(rig.state->kids().enterKidsMode()).ok());
        // Holds the focus outside the page, so that the check further down can tell whether
        // loading or refresh() pulled it in.
        auto *elsewhere = new QPushButton(QStringLiteral("Elsewhere"), rig.root);
        auto *page = new KidsMediaPage(KidsSkin::of(QStringLiteral("kids_space")), rig.root);
        page->setGeometry(0, 40, 1280, 680);
        rig.show();
        elsewhere->setFocus();
        QTRY_VERIFY(page->loadAsked());
        QVERIFY(page->emptyLine(MediaKind::movie)->isVisible());
        QCOMPARE(page->emptyLine(MediaKind::movie)->text(), QStringLiteral("Nothing here yet"));
        QVERIFY(!page->row(MediaKind::movie)->isVisible());
        QVERIFY(page->row(MediaKind::series)->isVisible());
        QCOMPARE(idsOf(page->itemsShown(MediaKind::series)), (QStringList{"s0", "s1", "s2", "s3"}));

        // The setter is given the whole list, so the series group is named again beside the new
        // film group.
        QVERIFY(rig.ok(rig.state->settings().kids().setKidVodGroups({QStringLiteral("series:5"), QStringLiteral("movie:1")})));
        page->refresh();
        rig.settle();
        // The even films are those of group "1". The odd ones belong to "2", which was not
        // allowed.
        QCOMPARE(idsOf(page->itemsShown(MediaKind::movie)), (QStringList{"f0", "f2", "f4", "f6", "f8", "f10"}));
        QVERIFY(page->row(MediaKind::movie)->isVisible());
        QVERIFY(!page->emptyLine(MediaKind::movie)->isVisible());
        // Nothing takes the focus by itself; the first arrow reaches the first film.
        QVERIFY(!page->isAncestorOf(QApplication::focusWidget()));
        VirtualList *films = page->row(MediaKind::movie);
        films->setCurrentIndex(0, true);
        // tileAt(0) may still be null while the list builds its tiles, so both conditions are
        // waited for together.
        QTRY_VERIFY(films->tileAt(0) && films->tileAt(0)->hasFocus());
        KeysJourney::press(Qt::Key_Right);
        QTRY_COMPARE(films->currentIndex(), 1);
        KeysJourney::press(Qt::Key_Return);
        QTRY_VERIFY(!rig.host->calls.isEmpty());
        // The second card is f2, not f1, because the index counts allowed films. Return must reach
        // the host with that title.
        QVERIFY2(rig.host->calls.last().endsWith(QStringLiteral("movie:f2")), qPrintable(rig.host->calls.join(',')));
        KeysJourney::press(Qt::Key_Down);
        QTRY_VERIFY(page->row(MediaKind::series)->isAncestorOf(QApplication::focusWidget()));
        // Cards are built only near the view.
        QVERIFY(films->tileCount() <= 12);
    }

    // The pad's keys: what a press enters, erases or submits, and what is called.
    void padPresses_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<int>("changes");
        QTest::addColumn<QStringList>("submits");
        // Keys travel through the table as plain ints, and padPresses() casts them back.
        auto k = [](Key key) { return int(key); };
        // The ninth digit is refused and reports no change, so nine presses make eight changes.
        QTest::newRow("nine digits keep 8")
            << QList<int>{k(Key::d1), k(Key::d2), k(Key::d3), k(Key::d4), k(Key::d5), k(Key::d6), k(Key::d7), k(Key::d8), k(Key::d9)}
            << "12345678" << 8 << QStringList();
        // With nothing entered, submit and erase are silent: neither callback runs.
        QTest::newRow("empty submit and erase") << QList<int>{k(Key::submit), k(Key::erase)} << "" << 0 << QStringList();
        // The entry goes "0", "07", "0". Erasing counts as a change too, which makes three.
        QTest::newRow("erase one") << QList<int>{k(Key::d0), k(Key::d7), k(Key::erase)} << "0" << 3 << QStringList();
        // Submit hands over "42" and leaves it standing, so the next digit makes "421". The submit
        // itself is not a change.
        QTest::newRow("submit keeps the entry")
            << QList<int>{k(Key::d4), k(Key::d2), k(Key::submit), k(Key::d1)} << "421" << 3 << QStringList{"42"};
    }
    void padPresses()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, pin);
        QFETCH(int, changes);
        QFETCH(QStringList, submits);
        KitTest::Environment env;
        int changed = 0;
        QStringList submitted;
        // press() is called directly, so no window, focus or flash is involved. The pad holds the
        // entry itself; the callbacks only report it.
        PrivateTvPinPad pad({.onChanged = [&](const QString &) { ++changed; }, .onSubmit = [&](const QString &p) { submitted << p; }});
        for (int key : keys)
            pad.press(Key(key));
        QCOMPARE(pad.pin(), pin);
        QCOMPARE(changed, changes);
        QCOMPARE(submitted, submits);
        // One bullet stands for each digit. The accessible description gives just their number, so
        // a screen reader does not speak the PIN.
        QCOMPARE(pad.dots()->text(), QString(pin.size(), QChar(0x2022)));
        QCOMPARE(pad.dots()->accessibleName(), QStringLiteral("PIN entered"));
        QCOMPARE(pad.dots()->accessibleDescription(), QStringLiteral("%1 digits").arg(pin.size()));
    }

    // Keyboard keys around the pad: both digit rows, Backspace and Delete; letters are ignored
    // and the arrows and OK stay with the keys. The labels go through the translation; the
    // submit key ignores a second press within its flash.
    void padKeyboard()
    {
        LiveRig rig;
        // Animation time moves only when the test advances it, so the two sides of the submit
        // key's flash can be hit exactly.
        ManualAnimationClock clock;
        QStringList submitted;
        auto *pad = new PrivateTvPinPad({.onSubmit = [&](const QString &p) { submitted << p; }, .submitLabel = QStringLiteral("Save PIN")},
                                        rig.root);
        pad->move(20, 20);
        rig.show();
        QTRY_VERIFY(pad->keyTile(Key::d1)->hasFocus());
        KeysJourney::press(Qt::Key_3);
        // Keys are sent to whichever widget has the focus, here a key of the pad, and still have
        // to reach the entry. 3 and the keypad's 7 count, A does not.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_7, Qt::KeypadModifier);
        KeysJourney::press(Qt::Key_A);
        QCOMPARE(pad->pin(), QStringLiteral("37"));
        KeysJourney::press(Qt::Key_Backspace);
        QCOMPARE(pad->pin(), QStringLiteral("3"));
        // Delete erases the last digit just as Backspace does: "39" goes back to "3".
        KeysJourney::press(Qt::Key_9);
        KeysJourney::press(Qt::Key_Delete);
        QCOMPARE(pad->pin(), QStringLiteral("3"));
        // Right then OK presses "2"; Down three times reaches the submit row.
        KeysJourney::press(Qt::Key_Right);
        QTRY_VERIFY(pad->keyTile(Key::d2)->hasFocus());
        // OK enters the focused key's digit, unlike the number keys above, which enter their own
        // digit wherever the focus is.
        KeysJourney::press(Qt::Key_Return);
        clock.advance(100ms);
        QCOMPARE(pad->pin(), QStringLiteral("32"));
        KeysJourney::press(Qt::Key_Right);
        // One step right and three steps down end on submit. The clock moves on after each step so
        // that animations do not pile up.
        for (int i = 0; i < 3; ++i) {
            KeysJourney::press(Qt::Key_Down);
            clock.advance(300ms);
        }
        QVERIFY2(pad->keyTile(Key::submit)->hasFocus(), KeysJourney::focusChain().constData());
        KeysJourney::press(Qt::Key_Return);
        // The second OK comes 50 ms after the first, inside the flash, and must not submit again.
        clock.advance(50ms);
        KeysJourney::press(Qt::Key_Return);
        clock.advance(50ms);
        QCOMPARE(submitted, QStringList{"32"});
        // The third OK comes 400 ms after the first, when the flash is over. The entry was kept,
        // so the same "32" is submitted a second time.
        clock.advance(300ms);
        KeysJourney::press(Qt::Key_Return);
        clock.advance(50ms);
        QCOMPARE(submitted, (QStringList{"32", "32"}));
        QCOMPARE(pad->keyLabel(Key::submit), Luro::tr(QStringLiteral("Save PIN")));
        QCOMPARE(pad->keyLabel(Key::erase), Luro::tr(QStringLiteral("Delete")));
        QCOMPARE(pad->keyLabel(Key::d0), QStringLiteral("0"));
        // Key faces by the accent's luminance.
        QCOMPARE(PrivateTvPinPad::labelOnAccent(argb(0xFFFFD269)), QColor(Qt::black));
        // The blue is dark enough for the theme's usual colour on accents, while the light yellow
        // above needs black.
        QCOMPARE(PrivateTvPinPad::labelOnAccent(argb(0xFF0B3ECB)), N3::onAccent());
    }

    // On a desktop: the masked field of at most 8, "Cancel" gives nothing, an empty confirm "".
    void dialogOnDesktop()
    {
        LiveRig rig;
        rig.show();
        // One full round: start the question, fill the field, click the button with this object
        // name, and return the answer. Each call opens a dialog of its own.
        auto ask = [&](const QString &typed, const char *button) {
            auto asked = startTask(RemoteParentPinDialog::ask(rig.root, QStringLiteral("Set a PIN"), QStringLiteral("Save PIN")));
            rig.settle();
            // The dialog may sit under the navigator or elsewhere in the scope, so the wider
            // search follows if the first finds nothing.
            auto *dialog = rig.nav->findChild<RemoteParentPinDialog *>();
            if (!dialog)
                dialog = rig.scope->findChild<RemoteParentPinDialog *>();
            // QVERIFY leaves its function with a bare return, which does not compile in a lambda
            // that returns a value. The inner lambda gives it a void function to leave; a failure
            // is recorded there and ask() itself goes on.
            [&] { QVERIFY(dialog && dialog->field() && !dialog->pad()); }();
            auto *line = qobject_cast<QLineEdit *>(dialog->field()->editor());
            line->setText(typed);
            [&] { QCOMPARE(line->echoMode(), QLineEdit::Password); }();
            dialog->findChild<QPushButton *>(QString::fromLatin1(button))->click();
            [&] { QTRY_VERIFY(asked->finished); }();
            // "unset" marks a task that ended without a value. It has to differ from the other two
            // outcomes: an empty optional means Cancel, and an optional holding "" means an empty
            // field was confirmed.
            return asked->value.value_or(std::optional<QString>(QStringLiteral("unset")));
        };
        QCOMPARE(ask(QStringLiteral("123456789"), "parent-pin-confirm"), std::optional<QString>(QStringLiteral("12345678")));
        QCOMPARE(ask(QStringLiteral("1234"), "parent-pin-cancel"), std::optional<QString>());
        QCOMPARE(ask(QString(), "parent-pin-confirm"), std::optional<QString>(QString()));
    }

    // On a TV: the pad with its first key focused; the submit key closes with the PIN.
    void dialogOnTv()
    {
        // The TV form factor brings up the pad and no field, the reverse of dialogOnDesktop().
        LiveRig rig(QSizeF(1920, 1080), FormFactor::tv);
        rig.show();
        const KidsSkin &adventure = KidsSkin::of(QStringLiteral("kids_adventure"));
        auto asked = startTask(RemoteParentPinDialog::ask(rig.root, QStringLiteral("Enter PIN"), QStringLiteral("Save PIN"), adventure));
        rig.settle();
        RemoteParentPinDialog *dialog = rig.scope->findChild<RemoteParentPinDialog *>();
        QVERIFY(dialog && dialog->pad() && !dialog->field());
        // The adventure look has a separate accent for the pad, which is not the colour of its
        // focused card border, 0xFFFFDA59.
        QCOMPARE(dialog->pad()->accent(), argb(0xFFFFD269));
        // The keys' faces are drawn inside the dialog.
        QVERIFY(dialog->panel()->isAncestorOf(dialog->pad()->keyTile(Key::d1)->skin()));
        QTRY_VERIFY(dialog->pad()->keyTile(Key::d1)->hasFocus());
        // The digits are typed while the focus stays on the first key, so the entry grows without
        // moving about the pad.
        for (Qt::Key key : {Qt::Key_4, Qt::Key_3, Qt::Key_2, Qt::Key_1})
            KeysJourney::press(key);
        QCOMPARE(dialog->text(), QStringLiteral("4321"));
        // The focus is set straight on submit, because the way there by arrows is covered by
        // padKeyboard().
        dialog->pad()->keyTile(Key::submit)->setFocus();
        KeysJourney::press(Qt::Key_Return);
        QTRY_VERIFY(asked->finished);
        QCOMPARE(*asked->value, std::optional<QString>(QStringLiteral("4321")));
    }

    // The parental prompt on a TV shows the pad; the right PIN through it lets through.
    void askPinOnTv()
    {
        LiveRig rig(QSizeF(1920, 1080), FormFactor::tv);
        // The PIN is stored before the prompt opens, so that there is one to compare the entry
        // with.
        rig.setPin(QStringLiteral("2468"));
        rig.show();
        auto asked = startTask(askPin(rig.root));
        // The prompt comes up from a running task and may not be there at once, so the test waits
        // for it before taking the pointer.
        QTRY_VERIFY(rig.nav->findChild<PinDialog *>());
        auto *dialog = rig.nav->findChild<PinDialog *>();
        QVERIFY(dialog->pad());
        QVERIFY(!dialog->field());
        QTRY_VERIFY(dialog->pad()->keyTile(Key::d1)->hasFocus());
        for (Qt::Key key : {Qt::Key_2, Qt::Key_4, Qt::Key_6, Qt::Key_8})
            KeysJourney::press(key);
        // Submits through press(), the pad's own entry point, without first moving the focus to
        // the key.
        dialog->pad()->press(Key::submit);
        QTRY_VERIFY(asked->finished);
        QVERIFY(*asked->value);
    }

    // The twelve pictures of the looks, each at its size; markers and buddies on a clear ground.
    void pictures()
    {
        for (const KidsSkin &skin : KidsSkin::all()) {
            // A failed check leaves the lambda and not the test, so the remaining pictures are
            // still read and reported.
            const auto check = [](const QString &path, QSize size, bool clear) {
                // mid(7) cuts off "assets/", since the path is joined to the asset root:
                // "assets/kids/ui/buddy_space.png" is looked up there as
                // "kids/ui/buddy_space.png".
                QImageReader reader(AppPaths::assetRoot() + QLatin1Char('/') + path.mid(7));
                const QImage image = reader.read();
                QVERIFY2(!image.isNull(), qPrintable(path));
                QCOMPARE(image.size(), size);
                QCOMPARE(image.hasAlphaChannel(), clear);
                // An alpha channel alone does not prove a clear ground, so the corner pixel must
                // be fully transparent as well.
                if (clear)
                    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
            };
            check(skin.scene, QSize(1920, 1080), false);
            check(skin.marker, QSize(128, 128), true);
            check(skin.buddy, QSize(256, 256), true);
        }
    }

    // Each look's world surface with cards and buttons, the films page and the PIN dialog with
    // pad and with field, at both window sizes.
    void screenshots_data()
    {
        QTest::addColumn<QString>("look");
        QTest::addColumn<QSizeF>("window");
        for (const KidsSkin &skin : KidsSkin::all()) {
            for (QSizeF size : {QSizeF(1280, 720), QSizeF(1920, 1080)})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2x%3").arg(skin.id).arg(size.width()).arg(size.height())))
                    << skin.id << size;
        }
    }
    void screenshots()
    {
        QFETCH(QString, look);
        QFETCH(QSizeF, window);
        // Part of the file names, for example "space-1280x720". It holds look and size, so the
        // eight rows do not overwrite each other's pictures.
        const QString tag = QStringLiteral("%1-%2x%3").arg(look.mid(5)).arg(window.width()).arg(window.height());
        const KidsSkin &skin = KidsSkin::of(look);
        {
            // Each part has a block of its own, so its rig and window are gone before the next
            // part opens another.
            LiveRig rig(window);
            FocusHighlightMode mode;
            WorldBoard board = worldBoard(skin, rig.root);
            board.surface->setGeometry(QRect(QPoint(0, 0), window.toSize()));
            rig.show();
            // The second card is focused before the shot, and its border is checked further down.
            board.cards.at(1)->setFocus();
            QTRY_VERIFY(board.cards.at(1)->isFocusedTile());
            settleAll(rig);
            const QImage shot = KeysJourney::shoot(rig.scope.get(), QStringLiteral("kids-world-") + tag);
            // The scene shows at the corner; the panel's tint in the panel's margin.
            QVERIFY(!Screenshots::near(pixelIn(shot, rig.scope.get(), board.surface, QPointF(2, 2)), argb(skin.backdrop), 2)
                    || skin.id == QStringLiteral("kids_space"));
            // A point 8 inside the left edge and half way down falls in the margin, so it shows
            // the panel and not a card.
            const QRectF panel = board.surface->panelRect();
            const QColor inside = pixelIn(shot, rig.scope.get(), board.surface, QPointF(panel.left() + 8, panel.center().y()));
            QVERIFY2(Screenshots::near(inside, skin.worldPanelTint(), 60), qPrintable(inside.name()));
            // The focused card's border in the focus colour.
            KidsShowCard *focused = board.cards.at(1);
            // The point is taken on the card's content and mapped to the window, then multiplied
            // by the pixel ratio because the shot is measured in device pixels.
            const QPoint edge = focused->content()->mapTo(rig.scope.get(), QPoint(focused->content()->width() / 2, 10));
            const QColor border = shot.pixelColor(edge * shot.devicePixelRatio());
            QVERIFY2(Screenshots::near(border, skin.isAdventure() ? argb(0xFFFFDA59) : argb(skin.focus), 60), qPrintable(border.name()));
        }
        {
            LiveRig rig(window);
            applyKidsCatalogue(rig);
            QVERIFY(rig.ok(rig.state->settings().kids().setKidVodGroups({QStringLiteral("movie:1"), QStringLiteral("series:5")})));
            QVERIFY(awaitTask(rig.state->kids().enterKidsMode()).ok());
            // Made without a parent because the surface receives it as its content, in the same
            // way as worldBoard() does.
            auto *page = new KidsMediaPage(skin, nullptr);
            auto *surface = new KidsWorldSurface(skin, page, rig.root);
            surface->setGeometry(QRect(QPoint(0, 0), window.toSize()));
            rig.show();
            settleAll(rig);
            const QImage shot = KeysJourney::shoot(rig.scope.get(), QStringLiteral("kids-films-") + tag);
            VirtualList *films = page->row(MediaKind::movie);
            QVERIFY(films->tileAt(0));
            QVERIFY(films->isVisible());
        }
        // Both forms are shot at the same window size, so the pictures differ by the form factor
        // alone.
        for (bool tv : {false, true}) {
            LiveRig rig(window, tv ? FormFactor::tv : FormFactor::desktop);
            rig.show();
            auto asked = startTask(RemoteParentPinDialog::ask(rig.root, QStringLiteral("Unlock parent controls"), QStringLiteral("Unlock"), skin));
            rig.settle();
            RemoteParentPinDialog *dialog = rig.scope->findChild<RemoteParentPinDialog *>();
            QVERIFY(dialog);
            // One digit, so that the picture shows the pad with a dot in it.
            if (dialog->pad())
                dialog->pad()->press(Key::d5);
            settleAll(rig);
            const QImage shot = KeysJourney::shoot(rig.scope.get(), QStringLiteral("kids-pin-%1-").arg(tv ? "pad" : "field") + tag);
            // One unit below the panel's top edge, half way across, the point lies in the frame.
            // Adventure uses its pad accent there and the other looks their focus colour.
            const QColor frame = pixelIn(shot, rig.scope.get(), dialog->panel(), QPointF(dialog->panel()->width() / 2, 1));
            QVERIFY2(Screenshots::near(frame, skin.isAdventure() ? argb(0xFFFFD269) : argb(skin.focus), 60), qPrintable(frame.name()));
            // The question is closed and its task awaited before the rig goes, so that nothing is
            // left waiting on a window that no longer exists.
            dialog->close(std::nullopt);
            QTRY_VERIFY(asked->finished);
        }
    }
};

LURO_TEST(KidsLooksTest)
#include "tst_kids_looks.moc"
