/*
 * Formats playing times for display and looks up the picture sizes the player can cycle through.
 * The sizes live in one static list that of() and next() search by stored value; its order and its
 * first entry decide what both return.
 */
#include "ui/screens/player/player_text.h"

namespace PlayerText {

QString clock(std::chrono::milliseconds duration)
{
    // Fractions of a second are cut off, not rounded. 3,725,900 ms become 3725 s, that is 1 h, 2
    // min and 5 s, written "1:02:05".
    const qint64 total = std::max<qint64>(0, duration.count()) / 1000;
    const qint64 h = total / 3600;
    const qint64 m = (total / 60) % 60;
    const qint64 s = total % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

QString behind(int seconds)
{
    return clock(std::chrono::seconds(std::max(0, seconds)));
}

} // namespace PlayerText

const QList<PictureFit> &PictureFit::all()
{
    using M = PictureFit::Mode;
    // The order here is the order of the cycle, and the first entry is also the fallback for
    // unknown values, so "contain" must stay in front.
    static const QList<PictureFit> fits{
        {QStringLiteral("contain"), QStringLiteral("Fit"), M::contain, std::nullopt},
        {QStringLiteral("cover"), QStringLiteral("Zoom / fill"), M::cover, std::nullopt},
        {QStringLiteral("fill"), QStringLiteral("Stretch"), M::fill, std::nullopt},
        {QStringLiteral("16:9"), QStringLiteral("16:9"), M::contain, 16.0 / 9.0},
        {QStringLiteral("4:3"), QStringLiteral("4:3"), M::contain, 4.0 / 3.0},
        {QStringLiteral("21:9"), QStringLiteral("21:9 cinema"), M::contain, 7.0 / 3.0},
        {QStringLiteral("14:9"), QStringLiteral("14:9"), M::contain, 14.0 / 9.0},
        {QStringLiteral("16:10"), QStringLiteral("16:10"), M::contain, 1.6},
    };
    return fits;
}

const PictureFit &PictureFit::of(const QString &value)
{
    // The reference returned points into the static list and so remains valid after the call.
    for (const PictureFit &fit : all()) {
        if (fit.value == value)
            return fit;
    }
    return all().first();
}

QString PictureFit::next(const QString &value)
{
    const QList<PictureFit> &fits = all();
    for (qsizetype i = 0; i < fits.size(); ++i) {
        // The remainder wraps the end: "16:10" is at index 7 of 8, and (7 + 1) % 8 gives 0,
        // "contain".
        if (fits[i].value == value)
            return fits[(i + 1) % fits.size()].value;
    }
    return fits.first().value;
}
