#pragma once

#include "ui/screens/kids/kids_skin.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// The one way into Kids mode and the first grown-ups PIN. UI thread only.
namespace KidsModeEntry {

// Whether a typed PIN has the form the grown-ups PIN takes: 4 to 8 ASCII digits.
bool validPin(const QString &pin);

// Offers once to set a grown-ups PIN while none is set ("kidsPinOffered" stored before the
// offer shows; a dismissed offer stores it false again and Kids mode stays off), then switches
// Kids mode on.
QCoro::Task<void> startKidsMode(QWidget *context);

// The two-entry PIN set-up: "Set a PIN", then "Enter PIN" again. The trimmed entry must be 4
// to 8 digits ("The PIN must be 4–8 digits.") and the two must match ("Wrong PIN"). A PIN
// stored meanwhile is never replaced. Gives the PIN stored, or none.
QCoro::Task<std::optional<QString>> chooseFirstPin(QWidget *context, std::optional<KidsSkin> skin = std::nullopt);

} // namespace KidsModeEntry

// Asks the grown-ups PIN before Kids mode is left: true with no PIN set or the right one.
QCoro::Task<bool> confirmExitKids(QWidget *context);
