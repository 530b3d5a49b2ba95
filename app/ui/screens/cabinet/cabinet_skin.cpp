/*
 * Holds five fixed colour sets and the small tests that decide whether and how the cabinet is
 * shown. The lookups hand out references to the constants themselves, and stage() derives one more
 * set for a pair of skin id and accent, which it keeps so that its address stays the same for
 * views that compare by address. The free functions answer from their argument, the form factor,
 * the Kids mode setting or the motion setting.
 */
#include "ui/screens/cabinet/cabinet_skin.h"

#include "platform/motion_preference.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"

#include <QHash>
#include <QRegularExpression>

#include <memory>

namespace {

const CabinetSkin kWalnut{QStringLiteral("walnut"), QStringLiteral("Walnut"),
                          0xFF2A221B, 0xFF120D09, 0xFF070504, 0xFF3A2413, 0xFF22140A, 0xFF7A4F2C, 0xFF96653B, 0xFFA8764A,
                          0xFF4A2E18, 0xFFFFC98A, 0xFF6B4426, 0xFF3F2714, 0xFFD3A878, 0xFF5A3A20, 0xFF1C1109,
                          false, true};
const CabinetSkin kModern{QStringLiteral("modern"), QStringLiteral("Modern Living"),
                          0xFF252D31, 0xFF151B1E, 0xFF0B1013, 0xFF495459, 0xFF252F33, 0xFF667376, 0xFFA9B6B2, 0xFF8D9C9A,
                          0xFF3D494D, 0xFFF2D8AB, 0xFF4B575B, 0xFF273237, 0xFFD8C5A5, 0xFF515F62, 0xFF202B2F,
                          false, false};
const CabinetSkin kCyber{QStringLiteral("cyber"), QStringLiteral("Cyberpunk"),
                         0xFF0D1421, 0xFF080D18, 0xFF03060D, 0xFF172536, 0xFF0A1424, 0xFF23394D, 0xFF4B8091, 0xFF4BC9DB,
                         0xFF101B2D, 0xFF52E7F2, 0xFF13283A, 0xFF0A1424, 0xFF75DFE3, 0xFF1D334A, 0xFF080F1D,
                         false, false};
const CabinetSkin kCarbon{QStringLiteral("carbon"), QStringLiteral("Carbon"),
                          0xFF1C2028, 0xFF0B0C10, 0xFF050608, 0xFF12151B, 0xFF0B0D11, 0xFF2A2F39, 0xFF3A404C, 0xFF454C59,
                          0xFF181B22, 0xFF5BD6C2, 0xFF1D2129, 0xFF12151B, 0xFF59616F, 0xFF1B1F27, 0xFF0A0C10,
                          false, false};
const CabinetSkin kSpace{QStringLiteral("space"), QStringLiteral("Deep space"),
                         0xFF0E1424, 0xFF05070D, 0xFF020308, 0xFF080B15, 0xFF04060C, 0xFF4A5361, 0xFF6B7585, 0xFF8793A6,
                         0xFF141A26, 0xFF5BD6C2, 0xFF2B323E, 0xFF161B24, 0xFF9AA6B8, 0xFF111827, 0xFF04060C,
                         true, false};

// The index must be 0 to 2, as it is not checked. The patterns know capitals alone and want a
// character that is no letter or digit, or the end of the text, on both sides: "FILM HD" matches
// the second, "FILM HDR" does not.
const QRegularExpression &tagPattern(int i)
{
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("(^|[^A-Z0-9])(4K|UHD|2160P)([^A-Z0-9]|$)")),
        QRegularExpression(QStringLiteral("(^|[^A-Z0-9])(FHD|HD|1080P|720P)([^A-Z0-9]|$)")),
        QRegularExpression(QStringLiteral("(^|[^A-Z0-9])(SD|480P)([^A-Z0-9]|$)")),
    };
    return patterns[i];
}

} // namespace

const QList<const CabinetSkin *> &CabinetSkin::all()
{
    static const QList<const CabinetSkin *> skins{&kWalnut, &kModern, &kCyber, &kCarbon, &kSpace};
    return skins;
}

const CabinetSkin &CabinetSkin::byId(const QString &id)
{
    for (const CabinetSkin *skin : all()) {
        if (skin->id == id)
            return *skin;
    }
    return kWalnut;
}

const QList<QPair<QString, QString>> &CabinetSkin::names()
{
    // Built once from all(), so a skin added there shows up here too, in the same order.
    static const QList<QPair<QString, QString>> list = [] {
        QList<QPair<QString, QString>> out;
        for (const CabinetSkin *skin : all())
            out.append({skin->id, skin->name});
        return out;
    }();
    return list;
}

const CabinetSkin &CabinetSkin::stage(QRgb accent) const
{
    // Kept for the run: a handful of skins and room accents at most.
    static QHash<QPair<QString, QRgb>, std::shared_ptr<const CabinetSkin>> made;
    // The key is the id and not the address, so calling this on a stage variant with the same
    // accent gives that same variant back.
    const QPair<QString, QRgb> key{id, accent};
    auto it = made.find(key);
    if (it == made.end()) {
        const QRgb trim = N3::mix(QColor::fromRgba(0xFF454C59), QColor::fromRgba(accent), 0.35).rgba();
        // The hash may move its entries when it grows; the shared pointer keeps the skin itself at
        // one heap address, which the returned reference relies on.
        auto skin = std::make_shared<const CabinetSkin>(CabinetSkin{
            id, name, 0xFF141821, 0xFF0A0C11, 0xFF050608, 0xFF12151B, 0xFF0B0D11, 0xFF2A2F39, 0xFF3A404C, trim,
            0xFF181B22, accent, 0xFF1D2129, 0xFF12151B, 0xFF59616F, 0xFF1B1F27, 0xFF0A0C10, false, false});
        it = made.insert(key, std::move(skin));
    }
    return **it;
}

bool cabinetFits(QSizeF window)
{
    if (Ui::isTv())
        return true;
    // A square or upright window is refused here, even on the desktop.
    if (window.width() <= window.height() || window.width() < 900 || window.height() < 520)
        return false;
    // A 1000 x 560 window passes on the desktop but not on other form factors, since its shorter
    // side is below 600.
    return Ui::isDesktop() || qMin(window.width(), window.height()) >= 600;
}

bool cabinetAllowed(const SettingsStore &settings)
{
    return !settings.kids().kidsMode();
}

bool cabinetCalm()
{
    return N3::flat() || MotionPreference::reduced();
}

QString cabinetQuality(const QString &title)
{
    const QString upper = title.toUpper();
    static const char *const tags[] = {"4K", "HD", "SD"};
    // The first match wins, so the order is a ranking: "Film 720p 4K" gives "4K". The tags and the
    // patterns share their index and must be kept in step.
    for (int i = 0; i < 3; ++i) {
        if (tagPattern(i).match(upper).hasMatch())
            return QString::fromLatin1(tags[i]);
    }
    return QString();
}
