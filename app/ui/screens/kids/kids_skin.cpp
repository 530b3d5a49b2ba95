/*
 * Keeps the constant looks of Kids mode in a list built once, and derives from them the button
 * sets, glass panels, panel colours and asset addresses. Looks are found by id through all(), with
 * the first entry as the fallback, so the order of the list has a meaning. buttonsInForce() and
 * glass() read the theme's colour-safe switch at each call and pass it to variants that take it as
 * a parameter. What was painted earlier therefore has to be painted again to follow the switch.
 */
#include "ui/screens/kids/kids_skin.h"

#include <algorithm>

namespace {

constexpr KidsButtonColours pair(QRgb fill, QRgb label)
{
    return KidsButtonColours{fill, label};
}

// The first look added here is what KidsSkin::of() returns for an unknown id. Within a look the
// first button pair also tints the show cards, so reordering the pairs changes more than buttons.
// A panel colour carries its opacity in the top byte: 0xE6 is 230 of 255, about 0.9.
QList<KidsSkin> makeLooks()
{
    QList<KidsSkin> looks;
    looks << KidsSkin{
        .id = QStringLiteral("kids_space"),
        .scene = QStringLiteral("assets/kids/scenes/space_glass_16x9.jpg"),
        .background = 0xFF070A26,
        .text = 0xFFE6E9FF,
        .accent = 0xFF0B3ECB,
        .focus = 0xFF4FD8FF,
        .backdrop = 0xFF0A0C30,
        .sceneText = 0xFFFFFFFF,
        .buttons = {pair(0xFF0D40CB, 0xFFFFFFFF), pair(0xFF381C8C, 0xFFFFFFFF), pair(0xFF242B81, 0xFFFFFFFF),
                    pair(0xFF034972, 0xFFFFFFFF)},
        .greeting = QStringLiteral("Blast off to your favourite shows"),
        .hideGreeting = false,
        .card = std::nullopt,
        .panel = 0xE6090E42,
        .panelText = 0xFFFFFFFF,
        .marker = QStringLiteral("assets/kids/ui/marker_space.png"),
        .buddy = QStringLiteral("assets/kids/ui/buddy_space.png"),
        .nearlyDone = QStringLiteral("Nearly time to land. Finish your show!"),
        .goodNight = QStringLiteral("The stars will be here tomorrow!"),
    };
    // The one look with a card colour of its own. Three of its button fills are pale and take a
    // dark label.
    looks << KidsSkin{
        .id = QStringLiteral("kids_storybook"),
        .scene = QStringLiteral("assets/kids/scenes/storybook_glass_16x9.jpg"),
        .background = 0xFF8C70D8,
        .text = 0xFFFFFFFF,
        .accent = 0xFF6A4FC4,
        .focus = 0xFFFFFFFF,
        .backdrop = 0xFF3B2A6E,
        .sceneText = 0xFF3A1D7A,
        .buttons = {pair(0xFFFD80B1, 0xFFFFFFFF), pair(0xFFF0CDFE, 0xFF2A1A4A), pair(0xFFFEEABD, 0xFF2A1A4A),
                    pair(0xFFC5F7C6, 0xFF2A1A4A)},
        .greeting = QStringLiteral("Once upon a time, something good was on"),
        .hideGreeting = false,
        .card = 0xFFEBD3EE,
        .panel = 0xF2FCF3E7,
        .panelText = 0xFF2A1A4A,
        .marker = QStringLiteral("assets/kids/ui/marker_storybook.png"),
        .buddy = QStringLiteral("assets/kids/ui/buddy_storybook.png"),
        .nearlyDone = QStringLiteral("Nearly the end of the story. Finish your show!"),
        .goodNight = QStringLiteral("Sweet dreams. See you tomorrow!"),
    };
    looks << KidsSkin{
        .id = QStringLiteral("kids_dinosaur"),
        .scene = QStringLiteral("assets/kids/scenes/dinosaur_glass_16x9.jpg"),
        .background = 0xFF0B2A24,
        .text = 0xFFFFFFFF,
        .accent = 0xFF005346,
        .focus = 0xFF5FE6C4,
        .backdrop = 0xFF0B2A24,
        .sceneText = 0xFFFFFFFF,
        .buttons = {pair(0xFF00624F, 0xFFFFFFFF), pair(0xFFEA700E, 0xFFFFFFFF), pair(0xFFFDD888, 0xFF3A2400),
                    pair(0xFF02927C, 0xFFFFFFFF)},
        .greeting = QStringLiteral("Roar into something fun"),
        .hideGreeting = false,
        .card = std::nullopt,
        .panel = 0xCC0A0E30,
        .panelText = 0xFFFFFFFF,
        .marker = QStringLiteral("assets/kids/ui/marker_dinosaur.png"),
        .buddy = QStringLiteral("assets/kids/ui/buddy_dinosaur.png"),
        .nearlyDone = QStringLiteral("Nearly time to stomp home. Finish your show!"),
        .goodNight = QStringLiteral("The dinosaurs are sleepy. See you tomorrow!"),
    };
    // The one look that hides its greeting. isAdventure() and worldPanelTint() match this id as
    // text, so it cannot be renamed here alone.
    looks << KidsSkin{
        .id = QStringLiteral("kids_adventure"),
        .scene = QStringLiteral("assets/kids/scenes/adventure_glass_16x9.jpg"),
        .background = 0xFF141C2B,
        .text = 0xFFFFFFFF,
        .accent = 0xFF1F62CA,
        .focus = 0xFF6FA8FF,
        .backdrop = 0xFF141C2B,
        .sceneText = 0xFFFFFFFF,
        .buttons = {pair(0xFFF73E54, 0xFFFFFFFF), pair(0xFF3165FC, 0xFFFFFFFF), pair(0xFFE18B02, 0xFFFFFFFF),
                    pair(0xFF01B865, 0xFFFFFFFF)},
        .greeting = QStringLiteral("Big adventures for bright minds"),
        .hideGreeting = true,
        .card = std::nullopt,
        .panel = 0xCC0A0E30,
        .panelText = 0xFFFFFFFF,
        .marker = QStringLiteral("assets/kids/ui/marker_adventure.png"),
        .buddy = QStringLiteral("assets/kids/ui/buddy_adventure.png"),
        .nearlyDone = QStringLiteral("Nearly time to head back to camp. Finish your show!"),
        .goodNight = QStringLiteral("Back to camp. See you tomorrow!"),
    };
    return looks;
}

QColor opaque(const QColor &c, qreal opacity)
{
    // The gradient adds to the base opacity and can pass 1, as in 0.94 + 0.14 = 1.08, hence the
    // clamp.
    return N3::withOpacity(c, std::clamp<qreal>(opacity, 0, 1));
}

} // namespace

const QList<KidsSkin> &KidsSkin::all()
{
    // Built on the first call and kept until the program ends, so references handed out by all()
    // and of() stay valid.
    static const QList<KidsSkin> looks = makeLooks();
    return looks;
}

const KidsSkin &KidsSkin::of(const QString &id)
{
    for (const KidsSkin &look : all()) {
        if (look.id == id)
            return look;
    }
    // Reached for an empty or unknown id; the caller gets a usable look and no sign that the id
    // was not found.
    return all().first();
}

const KidsButtonSet &KidsSkin::colourSafeButtons()
{
    // Has four pairs like a look's own set, so code that picks a pair by its position works with
    // either.
    static const KidsButtonSet set{pair(0xFF0072B2, 0xFFFFFFFF), pair(0xFFE69F00, 0xFF1A1200),
                                   pair(0xFFF0E442, 0xFF1A1200), pair(0xFFCC79A7, 0xFF2A0F1E)};
    return set;
}

const KidsButtonSet &KidsSkin::buttonsInForce() const
{
    return buttonsFor(N3::colourSafe());
}

qreal KidsSkin::glassAlpha(const QColor &tint, KidsGlassOptions options)
{
    // A given opacity wins over the one chosen by luminance. Lit adds 0.25 up to a ceiling of
    // 0.94: a dark tint goes from 0.56 to 0.81, a light one from 0.74 to 0.94 and not 0.99. A
    // given value is limited here only when lit; glassFor() clamps the result again.
    qreal a = options.alpha.value_or(N3::luminance(tint) > 0.5 ? 0.74 : 0.56);
    if (options.lit)
        a = std::clamp<qreal>(a + 0.25, 0, 0.94);
    return a;
}

PanelDecoration KidsSkin::glass(QColor tint, qreal radius, KidsGlassOptions options) const
{
    return glassFor(tint, radius, options, N3::colourSafe());
}

PanelDecoration KidsSkin::glassFor(QColor tint, qreal radius, KidsGlassOptions options, bool colourSafe) const
{
    const qreal a = glassAlpha(tint, options);
    // The colour mixes start from the tint at full opacity, and the opacity of each stop is set
    // from a afterwards.
    const QColor solid = N3::withOpacity(tint, 1);
    PanelDecoration d;
    // Lighter and denser at the top, plain tint near the middle, darker at the bottom. A base of
    // 0.56 gives opacities of 0.70, 0.56 and 0.64.
    d.fill = {{0, opaque(N3::mix(solid, Qt::white, 0.30), a + 0.14)},
              {0.45, opaque(solid, a)},
              {1, opaque(N3::mix(solid, Qt::black, 0.20), a + 0.08)}};
    d.radius = radius;
    // With the switch on, the lit border is white and 1.6 times as wide, 1.92 for the default ring
    // of 1.2, so it does not rest on the look's hue. The lit shadow keeps the look's focus colour
    // in both cases.
    const QColor focusColour = colourSafe ? QColor(Qt::white) : QColor::fromRgba(focus);
    if (options.lit) {
        d.border = BorderSide{focusColour, colourSafe ? options.ring * 1.6 : options.ring};
        d.shadow = BoxShadowSpec{N3::withOpacity(QColor::fromRgba(focus), 0.35), QPointF(0, 0), 10, 0};
    } else {
        d.border = BorderSide{N3::withOpacity(Qt::white, 0.38), 1.2};
        d.shadow = BoxShadowSpec{N3::withOpacity(Qt::black, 0.18), QPointF(0, 6), 18, 0};
    }
    return d;
}

QColor KidsSkin::worldPanelTint() const
{
    if (id == QStringLiteral("kids_storybook"))
        return QColor::fromRgba(0xFFF9ECFF);
    if (id == QStringLiteral("kids_dinosaur"))
        return QColor::fromRgba(0xFF103B35);
    if (id == QStringLiteral("kids_adventure"))
        return QColor::fromRgba(0xFF3B2A1C);
    // Serves the space look and also any id not matched above.
    return QColor::fromRgba(0xFF0A123F);
}

QColor KidsSkin::worldPanelText() const
{
    return id == QStringLiteral("kids_storybook") ? QColor::fromRgba(0xFF26143D) : QColor(Qt::white);
}

QString KidsSkin::assetAddress(const QString &path)
{
    // The prefix "assets/" is 7 characters long: "assets/kids/ui/buddy_space.png" becomes
    // "asset:kids/ui/buddy_space.png". A path without the prefix is kept whole.
    const QString below = path.startsWith(QStringLiteral("assets/")) ? path.mid(7) : path;
    return QStringLiteral("asset:") + below;
}
