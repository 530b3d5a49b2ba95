#pragma once

#include "ui/kit/theme/n3.h"

#include <QColor>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <utility>

// One button colour pair: fill and label.
struct KidsButtonColours
{
    QRgb fill;
    QRgb label;
    bool operator==(const KidsButtonColours &) const = default;
};

using KidsButtonSet = std::array<KidsButtonColours, 4>;

// The options of a glass panel: opacity (none: by the tint's luminance), lit, and the border
// width while lit.
struct KidsGlassOptions
{
    std::optional<qreal> alpha;
    bool lit = false;
    qreal ring = 1.2;
};

// One of the four constant looks (worlds) of Kids mode: its scene, colours, pictures and lines.
// Colours are 0xAARRGGBB; pictures are paths from the program's root ("assets/kids/...").
struct KidsSkin
{
    QString id;
    QString scene;
    QRgb background;
    QRgb text;
    QRgb accent;
    QRgb focus;
    QRgb backdrop;
    QRgb sceneText;
    KidsButtonSet buttons;
    QString greeting;
    bool hideGreeting;
    std::optional<QRgb> card;
    QRgb panel;
    QRgb panelText;
    QString marker;
    QString buddy;
    QString nearlyDone;
    QString goodNight;

    // The four looks in their order: space, storybook, dinosaur, adventure.
    static const QList<KidsSkin> &all();
    // The look of that id; the space look for any other text.
    static const KidsSkin &of(const QString &id);
    // The one button set every look uses while colours are made safe for colour blindness.
    static const KidsButtonSet &colourSafeButtons();

    bool isAdventure() const { return id == QStringLiteral("kids_adventure"); }
    // The button pairs in force: the look's, or the colour-safe set while the theme's switch is on.
    const KidsButtonSet &buttonsInForce() const;
    const KidsButtonSet &buttonsFor(bool colourSafe) const { return colourSafe ? colourSafeButtons() : buttons; }
    // The look's glass panel under the theme in force, and with the colour-safe switch given.
    PanelDecoration glass(QColor tint, qreal radius, KidsGlassOptions options = {}) const;
    PanelDecoration glassFor(QColor tint, qreal radius, KidsGlassOptions options, bool colourSafe) const;
    // The opacity of a glass panel of that tint.
    static qreal glassAlpha(const QColor &tint, KidsGlassOptions options);
    // The tint of the world surface's panel, and the text colour on it.
    QColor worldPanelTint() const;
    QColor worldPanelText() const;
    // The picture path as NetImage takes it ("asset:" and the path below the assets folder).
    static QString assetAddress(const QString &path);

    bool operator==(const KidsSkin &) const = default;
};
