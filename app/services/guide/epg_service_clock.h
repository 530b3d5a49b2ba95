#pragma once

#include <QDateTime>

#include <chrono>
#include <optional>

// The guide clock: a whole-hour guide correction for a source whose clock is off. Pure; any
// thread.

// The difference first − second (whole minutes, cut toward zero) to the nearest whole hour, in
// minutes with its sign; none below 45 minutes, more than 10 minutes off a whole hour, or beyond
// 6 hours either way.
std::optional<int> suggestedGuideCorrection(const QDateTime &first, const QDateTime &second);

// The whole hours of a correction, halves away from zero (90 minutes: 2).
int guideCorrectionHours(int minutes);

// The correction to offer for a source whose clock is `clockOffset` behind the device (device
// minus source): the suggestion for now and now minus the offset, unless it is the correction in
// force or the one the user last declined; none without an offset.
std::optional<int> guideCorrectionOffer(const QDateTime &now, std::optional<std::chrono::milliseconds> clockOffset,
                                        int currentMinutes, std::optional<int> declinedMinutes);
