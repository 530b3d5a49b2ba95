#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// The player's time texts and picture sizes. Any thread.
namespace PlayerText {

// "0:00", "5:07", "59:59", "1:02:05"; a negative duration counts as 0.
QString clock(std::chrono::milliseconds duration);
// The distance behind live in whole seconds, written like clock().
QString behind(int seconds);

} // namespace PlayerText

// One picture size of the player: its stored value, its label, how the picture fills the
// screen and the aspect ratio it is forced to (none: the stream's own).
struct PictureFit
{
    enum class Mode { contain, cover, fill };
    QString value;
    QString label;
    Mode mode = Mode::contain;
    std::optional<double> aspect;

    // In cycle order, "contain" first.
    static const QList<PictureFit> &all();
    // The fit of a stored value; anything unknown draws as "contain".
    static const PictureFit &of(const QString &value);
    // The value after this one, wrapping to "contain"; an unknown value steps to "contain".
    static QString next(const QString &value);
};
