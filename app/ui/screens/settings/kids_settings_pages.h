#pragma once

#include <QCoro/QCoroTask>

class AppState;
class QWidget;

// The Kids pages the settings open, and the entry into Kids mode, in one place: the channel
// picker, the film-and-series group picker and the kids home settings are pushed with the fade
// route and complete when they close. Until those pages exist each is a pending page of its
// title. The entry is Kids mode's own (the PIN offer, then Kids mode on). UI thread only.
namespace KidsSettingsPages {

QCoro::Task<void> openChannelPicker(QWidget *context);
QCoro::Task<void> openVodGroupPicker(QWidget *context);
QCoro::Task<void> openHomeSettings(QWidget *context);
QCoro::Task<void> startKidsMode(QWidget *context, AppState &state);

} // namespace KidsSettingsPages
