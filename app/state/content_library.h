#pragma once

#include "models/media.h"
#include "platform/async_wait.h"
#include "platform/cancel_token.h"
#include "services/kids/kids_content.h"
#include "services/link/link_types.h"
#include "services/link/remote_content_access.h"
#include "state/content_index.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

class AppState;

// The answerer of content requests from a paired phone (its link id as the caller) or from the
// Kids area of this device ("local-parent"): browsing and searching the catalogues, choosing
// channels, titles, categories, reviewed videos, shows and own video links for the child, the
// search over what this device may show now, whether one item may be shown, and the PIN check
// of a one-time parent hand-off. In Kids mode a caller needs a live grant of its own access.
//
// A request is still current while the state is ready with a profile chosen, the household is
// not locked, the scope and Kids mode are those noted at its start and its "profile" and
// "account" are the device's; it is tested at the start, after every wait, before every write
// and before notifying. Replies are bounded: 40 items and 50 categories a page, names cut to 122
// JSON bytes.
//
// UI thread only.
class ContentLibrary final
{
public:
    static constexpr int kPageItems = 40;
    static constexpr int kPageCategories = 50;
    static constexpr int kMaxPicks = 40;
    static constexpr int kMaxCategoryPicks = 100;
    static constexpr int kMaxOwnLinks = 40;
    static constexpr int kShowBatch = 24;
    static constexpr qsizetype kLabelBytes = 122;
    static constexpr qint64 kMaxOffset = 1'000'000;

    static QString localParent() { return QStringLiteral("local-parent"); }

    explicit ContentLibrary(AppState &app);
    ~ContentLibrary();
    ContentLibrary(const ContentLibrary &) = delete;
    ContentLibrary &operator=(const ContentLibrary &) = delete;

    // Answers the requests whose "do" begins with "remote-content-". A failure of a preference
    // write or of the secure store reaches the caller.
    QCoro::Task<LinkReply> handle(QString caller, QJsonObject request);
    // The search over what this device may show now ("remote-library-search").
    QCoro::Task<LinkReply> searchAvailable(QJsonObject request);
    // Whether this device may show the item now.
    bool availableItem(const MediaItem &item);
    // The PIN check of a "parent-handoff": counted in the lock-out, no grant left.
    QCoro::Task<LinkReply> authorizeHandoff(QString caller, QJsonObject request);
    void lock(const QString &caller) { m_access.lock(caller); }
    void clear() { m_access.clear(); }
    // The longest beginning of the name in whole characters whose JSON string is at most 122
    // bytes.
    static QString label(const QString &name);

    RemoteContentAccess &access() { return m_access; }
    // Children's videos on when they are off.
    QCoro::Task<void> yesToYoutube(QString scope);

private:
    // What a request noted when it started.
    struct Noted
    {
        QString scope;
        bool kids = false;
        std::optional<QString> profile; // the request's, none when absent or not text
        std::optional<QString> account;
    };
    struct Context
    {
        QString caller;
        QJsonObject request;
        Noted noted;
        CancelToken alive;
    };

    Noted note(const QJsonObject &request) const;
    // The common part of the still-current tests: ready, chosen, not locked, fields matching.
    bool readyFor(const Noted &noted) const;
    bool current(const Noted &noted) const;
    // The Kids-area region and language of the reviewed videos.
    QString region() const;
    QString language() const;
    // The reviewed video of the region and language with that id.
    std::optional<ReviewedKidsVideo> reviewed(const QString &videoId) const;
    std::optional<ReviewedKidsVideo> anyReviewed(const QString &videoId) const;
    QString videoIdOf(const QString &storedLink) const;
    bool hiddenShow(const QString &scope, const QString &show) const;
    // Notifies when still current; the empty success.
    LinkReply done(const Noted &noted);

    LinkReply search(const Context &context);
    QCoro::Task<LinkReply> add(Context context);
    QCoro::Task<LinkReply> addCategory(Context context);
    QCoro::Task<LinkReply> addStarter(Context context);
    QCoro::Task<LinkReply> hideStarter(Context context);
    QCoro::Task<LinkReply> show(Context context);
    QCoro::Task<LinkReply> showFolder(Context context);
    QCoro::Task<LinkReply> warmShows(Context context);
    QCoro::Task<LinkReply> showMore(Context context);
    QCoro::Task<LinkReply> addLink(Context context);
    // Saves the reviewed videos of the show that are not saved, marks them given and shows the
    // show; false, with nothing stored, when the request is no longer current.
    QCoro::Task<bool> giveShowVideos(const Context &context, QString show, QList<ReviewedKidsVideo> videos);
    // Stores the child's saved links and starters seen of the scope.
    QCoro::Task<void> storeLinks(QString scope, QStringList links, QStringList seen);
    SharedOutcome<YouTubeLinkResult> startLookUp(const QString &channelId);
    QCoro::Task<void> lookUp(QString channelId, SharedOutcome<YouTubeLinkResult> outcome);

    AppState &m_app;
    RemoteContentAccess m_access;
    QHash<QString, SharedOutcome<YouTubeLinkResult>> m_channelVideos;
    ContentIndex m_index;
    CancelSource m_life;
};
