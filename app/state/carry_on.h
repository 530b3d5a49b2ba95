#pragma once

#include "platform/async_wait.h"
#include "services/link/luro_link.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>

#include <functional>
#include <optional>

class AppState;
class LibraryStore;
struct ResumeEntry;

// What a hand-off works for: the current profile, the film-and-series source and the library
// store in use when it was taken. Taken afresh before and after every step of a hand-off; a run
// ends when it changes. An immutable value.
struct CarryContext
{
    QString profileId;
    QString profileName; // trimmed, lower case
    QString sourceId;
    LibraryStore *library = nullptr;

    // None unless the settings are read, a profile is chosen and current, the hand-off is on,
    // the library is loaded with that profile's stores and both the name and the source are
    // known.
    static std::optional<CarryContext> capture(AppState &state);
    QString key() const;
    // Whether a new capture no longer names the same profile, source and library.
    bool changedTo(const std::optional<CarryContext> &now) const;
};

// Continue watching on another device: the resume points of films and episodes go to the paired
// devices of the home network that use the same film-and-series source under a profile of the
// same name, and come back from them. Catch-up resume points never leave the device. The link's
// receiving host hands the commands "resume?" and "resume" to answer() and starts pull(); the
// player page calls push() as it closes. One per state object, made on first use and kept
// with the state (its memory of pulls lasts as long).
//
// UI thread only.
class CarryOn final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kOffered = 10;
    static constexpr qint64 kRestMs = 180'000;
    static constexpr int kRemembered = 32;
    static constexpr int kCatalogueWaits = 60;
    static constexpr std::chrono::milliseconds kCatalogueWait{500};

    // The state's own.
    static CarryOn &of(AppState &state);

    // The setting "carryOn" (absent: on), off in Kids mode and with the demo as the main source.
    static bool on(AppState &state);
    // The current profile's name, trimmed and in lower case; empty without one.
    static QString profileOf(AppState &state);
    // The SHA-256 digest (64 lower-case hex digits) of "luro-vod-v1|" and the film-and-series
    // source's cache id; empty without that source or before anything was added.
    static QString sourceOf(AppState &state);
    // The resume point as it travels: its stored form with "k", without "url".
    static QJsonObject wireEntry(const ResumeEntry &entry);
    // The newest continue-watching points without catch-up, at most 10.
    static QJsonArray entriesFor(const LibraryStore &library);
    // Stores the received points that are well formed, name an item known here and are newer
    // than the local one (the first 10 elements at most); the number stored.
    static int merge(LibraryStore &library, const QJsonArray &received, const std::function<bool(const QString &)> &known);

    // The reply to a received command.
    LinkReply answer(const QJsonObject &command);
    // Asks the paired devices for their recent points and keeps the newer ones; the number
    // stored. One run per context at a time (further calls share it); after a device accepted,
    // the context rests for 180 s.
    QCoro::Task<int> pull();
    // Sends one resume point to every paired device that accepts this profile and source.
    QCoro::Task<void> push(ResumeEntry entry);

private:
    explicit CarryOn(AppState &state);
    QCoro::Task<int> runPull(CarryContext context);
    QCoro::Task<QList<LinkDevice>> devices();
    static QJsonObject request(const CarryContext &context);
    bool knownItem(const QString &itemKey) const;
    void remember(const QString &key, qint64 startMs);

    AppState &m_state;
    // Context key and the start time of its last pull that got an accepted answer, oldest first.
    QList<QPair<QString, qint64>> m_lastPull;
    QHash<QString, SharedOutcome<int>> m_pulling;
};
