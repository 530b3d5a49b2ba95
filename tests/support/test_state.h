#pragma once

#include <QString>

#include <functional>
#include <memory>

class AppState;
struct AppStateParts;
class Clock;
class LuroLink;
class SecureStore;
class Timers;

// A link that, when the program's link host starts receiving, binds loopback on ports the
// system picks and asks nobody in its discovery: no test listens on the home network.
std::unique_ptr<LuroLink> quietLink(const Clock &clock, Timers &timers);

// The state object screen tests run over: its settings in the file given, opened before it returns,
// the secure store, clock and timers given, and fakes of the crash reporter and the movie
// database, and a quiet link; `adjust`, when given, changes the parts before the state is made.
// UI thread only.
std::unique_ptr<AppState> makeTestState(const QString &preferencesPath, std::shared_ptr<SecureStore> secure,
                                        const Clock &clock, Timers &timers,
                                        const std::function<void(AppStateParts &)> &adjust = {});
