/*
 * Turns a measured clock offset into a whole-hour correction worth offering:
 * guideCorrectionOffer() leaves rounding and limits to suggestedGuideCorrection(), then drops a
 * value already in force or declined.
 */
#include "services/guide/epg_service_clock.h"

#include <cmath>
#include <cstdlib>

std::optional<int> suggestedGuideCorrection(const QDateTime &first, const QDateTime &second)
{
    const qint64 difference = second.msecsTo(first) / 60'000; // integer division cuts toward zero
    if (std::llabs(difference) < 45)
        return std::nullopt;
    const qint64 suggestion = qint64(std::round(double(difference) / 60.0)) * 60;
    // 68 minutes rounds to 60 and passes, being 8 off; 75 also rounds to 60 but is 15 off, so it
    // gives none.
    if (std::llabs(difference - suggestion) > 10 || suggestion == 0 || std::llabs(suggestion) > 360)
        return std::nullopt;
    return int(suggestion);
}

int guideCorrectionHours(int minutes)
{
    return int(std::round(std::abs(double(minutes)) / 60.0));
}

std::optional<int> guideCorrectionOffer(const QDateTime &now, std::optional<std::chrono::milliseconds> clockOffset,
                                        int currentMinutes, std::optional<int> declinedMinutes)
{
    if (!clockOffset)
        return std::nullopt;
    // Taking the offset from now gives the source's time, so the difference measured is the offset
    // itself.
    const std::optional<int> suggestion = suggestedGuideCorrection(now, now.addMSecs(-clockOffset->count()));
    if (!suggestion || *suggestion == currentMinutes || suggestion == declinedMinutes)
        return std::nullopt;
    return suggestion;
}
