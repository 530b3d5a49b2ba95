#pragma once

#include "support/await.h"
#include "support/manual_timers.h"

#include "models/media.h"
#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "services/link/link_types.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class FakeKidsContent;
class AppState;
struct AppStateParts;
class ContentLibrary;

// A state over a fresh HOME, an in-memory secure store (with the household PIN "1234" unless
// told otherwise), a manual clock and manual timers, ready over a generated catalogue:
//   live:   "news" (60 channels "News 0".."News 59"), "kids" ("Kids Tiny", "Kids Fun"), "late"
//           (locked: "Late Show"), and a channel whose name is 200 letters;
//   movie:  "mk" ("Cars", "Cars 2"), "ma" ("Heat", "Alien"), 110 categories "c0".."c109" of one
//           film each;
//   series: "sk" ("Bluey").
// The Kids channel "live:k1" is allowed in Kids mode, and "movie:mk" is a Kids group.
// UI thread only.
struct ContentRig
{
    ManualClock clock;
    ManualTimers timers{clock};
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    std::unique_ptr<AppState> state;

    // adjust, when given, changes the state's parts after the rig's own changes.
    explicit ContentRig(bool withPin = true, const std::function<void(AppStateParts &)> &adjust = {});
    ~ContentRig();

    FakeKidsContent &kids() const;
    QString scope() const;
    // The request with the device's "profile" and "account".
    QJsonObject request(const QString &what, QJsonObject fields = {}) const;
    // Awaits the reply; a failed or unfinished task fails the test through an empty reply
    // with why "failed".
    static LinkReply reply(QCoro::Task<LinkReply> task);
    void setKidsMode(bool on);
    // Adds a second (kids) profile and makes it current.
    void switchProfile();
    // A reviewed list of `count` videos of the show "Bluey" for the rig's region and language,
    // ids "bluey00000a".."bluey00029a", and one of "Peppa".
    void giveReviewedList(int count = 30);
};
