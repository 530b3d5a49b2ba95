#pragma once

#include <QString>

#include <functional>
#include <memory>

class AppState;
struct AppStateParts;
class Clock;
class SecureStore;
class Timers;

// The state object screen tests run over: its settings in the file given, opened before it returns,
// the secure store, clock and timers given, and fakes of the crash reporter and the movie
// database; `adjust`, when given, changes the parts before the state is made. UI thread only.
std::unique_ptr<AppState> makeTestState(const QString &preferencesPath, std::shared_ptr<SecureStore> secure,
                                        const Clock &clock, Timers &timers,
                                        const std::function<void(AppStateParts &)> &adjust = {});
