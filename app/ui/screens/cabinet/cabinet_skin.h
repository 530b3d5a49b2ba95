#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QRgb>
#include <QSizeF>
#include <QString>

class SettingsStore;

// One material set of the cabinet: every colour of the wall, the centre unit, the lamps, the
// drawers and the room comes from it. Colours are 0xAARRGGBB. The five skins and their stage
// variants are constants handed out by reference: views compare skins by address, so an equal
// skin handed out again repaints nothing. A copy is a different skin. Any thread for reading.
struct CabinetSkin
{
    QString id;
    QString name;
    QRgb roomCentre;
    QRgb roomMid;
    QRgb roomEdge;
    QRgb back;
    QRgb backShade;
    QRgb board;
    QRgb edge;
    QRgb trim;
    QRgb post;
    QRgb glow;
    QRgb unitTop;
    QRgb unitBottom;
    QRgb metal;
    QRgb slat;
    QRgb slatGap;
    bool stars;
    bool grain;

    // The first skin whose id is exactly the text; walnut for any other text.
    static const CabinetSkin &byId(const QString &id);
    // The five skins in their order, as id and display name.
    static const QList<QPair<QString, QString>> &names();
    static const QList<const CabinetSkin *> &all();

    // The neutral set behind the animated stage: carbon with a darker room, a trim tinted by the
    // accent and the accent as glow; id and name stay this skin's. One shared instance for each
    // skin and accent. UI thread only.
    const CabinetSkin &stage(QRgb accent) const;

    bool isCyber() const { return id == QLatin1String("cyber"); }
    bool isWalnut() const { return id == QLatin1String("walnut"); }
};

// A cabinet colour (0xAARRGGBB) as a QColor.
inline QColor cabinetColour(QRgb c)
{
    return QColor::fromRgba(c);
}

// The hologram accent used when no room gives one, and the flip stage's.
inline constexpr QRgb kCabinetHoloAccent = 0xFF3DF2FF;
inline constexpr QRgb kCabinetFlipAccent = 0xFF5BD6C2;

// Whether the furniture layout fits a window of that logical size on the current form factor.
bool cabinetFits(QSizeF window);
// Whether the cabinet may be offered: not while Kids mode is on.
bool cabinetAllowed(const SettingsStore &settings);
// Whether the cabinet skips its animations: the flat look, or the platform asks for no motion.
bool cabinetCalm();
// The quality tag of a raw source title: "4K", "HD", "SD" or empty.
QString cabinetQuality(const QString &title);
