/*
 * Presents several accounts as one source: live channels of all of them in one list, films, series
 * and the rest from the main account. The first request for live groups or channels starts a
 * merge, and later ones share its outcome until it ages or is dropped. The merge asks every
 * account at once, joins the answers on a worker and records failed accounts and spare copies in
 * the shared state. Ids from an extra account carry its number in front, as in "3~1207".
 * Operations on a channel read that number to find the account and give it back its own id.
 */
#include "services/sources/merged_live_provider.h"

#include "platform/async_wait.h"
#include "platform/background.h"
#include "platform/detach.h"
#include "platform/ecma_regex.h"
#include "services/sources/lenient_json.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

namespace {

// The live lists of one account, or why they failed.
struct LiveList
{
    QList<Category> categories;
    QList<MediaItem> channels;
    // When this is set the account counts as failed as a whole, and merge() ignores even a list
    // that did arrive.
    std::exception_ptr error;
};

// The finished result is held through a pointer to const, so all callers can share one copy
// without changing it for each other.
struct Merged
{
    QList<Category> categories;
    QList<MediaItem> channels;
    QHash<QString, QList<MediaItem>> spares; // item key of a listed channel -> its copies
};

using MergedPtr = std::shared_ptr<const Merged>;
using MergeOutcome = SharedOutcome<MergedPtr>;

// Removes every run of characters other than a-z and 0-9.
QString keepAsciiAlnum(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
            out.append(c);
    }
    return out;
}

// A copy of an account's channel under another id: kind, name, icon, time added, address,
// guide id and catch-up are kept; the other optional fields are left empty.
MediaItem channelCopy(const MediaItem &channel, const QString &id, const std::optional<QString> &categoryId)
{
    return MediaItem({
        .id = id,
        .kind = channel.kind(),
        .name = channel.name(),
        .categoryId = categoryId,
        .icon = channel.icon(),
        .added = channel.added(),
        .url = channel.url(),
        .epgChannelId = channel.epgChannelId(),
        .hasCatchup = channel.hasCatchup(),
        .catchupDays = channel.catchupDays(),
    });
}

// Keeps equal ids of different accounts apart: channel 1207 of account 3 becomes "3~1207".
// sourceOf() and route() take this form apart again, so the three must change together.
QString tagged(int number, const QString &id)
{
    return QString::number(number) + u'~' + id;
}

// The merge itself: the main account's lists first, then each extra's in order; the first
// account that lists a channel decides the copy in the list, later copies become its spares.
// Plain values in and out, so it runs on a worker.
Merged merge(const LiveList &primary, const QList<std::pair<int, LiveList>> &extras)
{
    Merged out;
    QHash<QString, QString> groupByIdentity;  // group identity -> merged group id
    // Positions stay valid because out.channels only ever grows at its end.
    QHash<QString, qsizetype> channelByIdentity; // channel identity -> position in out.channels
    if (!primary.error) {
        out.categories = primary.categories;
        out.channels = primary.channels;
        // The main account's ids go in unchanged, so groups of the extras join under them. If the
        // main group "Sports" has id 5, group 9 of an extra named "SPORTS!" has the same identity
        // "sports", and its channels land in group 5.
        for (const Category &category : primary.categories)
            groupByIdentity.insert(MergedLiveProvider::groupIdentity(category.name), category.id);
        // Channels the main account lists twice both stay in the list. The identity then points to
        // the later one, which collects the spares.
        for (qsizetype i = 0; i < primary.channels.size(); ++i) {
            const QString identity = MergedLiveProvider::channelIdentity(primary.channels[i].name());
            if (!identity.isEmpty())
                channelByIdentity.insert(identity, i);
        }
    }
    for (const auto &[number, list] : extras) {
        if (list.error)
            continue;
        // Made anew for each account, because the same group id can mean different groups in two
        // accounts.
        QHash<QString, QString> mergedGroup; // the account's group id -> merged group id
        for (const Category &category : list.categories) {
            const QString identity = MergedLiveProvider::groupIdentity(category.name);
            if (const auto it = groupByIdentity.constFind(identity); it != groupByIdentity.constEnd()) {
                mergedGroup.insert(category.id, it.value());
                continue;
            }
            const QString id = tagged(number, category.id);
            groupByIdentity.insert(identity, id);
            out.categories.append(Category{.id = id, .name = category.name, .kind = MediaKind::live});
            mergedGroup.insert(category.id, id);
        }
        for (const MediaItem &channel : list.channels) {
            // A channel whose group is missing from the account's own group list stays in the
            // merge, without a group.
            std::optional<QString> group;
            if (const std::optional<QString> own = channel.categoryId()) {
                if (const auto it = mergedGroup.constFind(*own); it != mergedGroup.constEnd())
                    group = it.value();
            }
            MediaItem copy = channelCopy(channel, tagged(number, channel.id()), group);
            const QString identity = MergedLiveProvider::channelIdentity(channel.name());
            // A name with no letter a-z and no digit has an empty identity. Such channels are
            // always listed and never matched, since otherwise they would all count as copies of
            // one another.
            if (!identity.isEmpty()) {
                if (const auto it = channelByIdentity.constFind(identity); it != channelByIdentity.constEnd()) {
                    // The spare is filed under the key of the listed channel, which sparesFor()
                    // looks up. A second channel of the same name within one extra account becomes
                    // a spare as well.
                    out.spares[out.channels[it.value()].key()].append(std::move(copy));
                    continue;
                }
                // Stored before the append below, while the size still equals the position the
                // channel is about to take.
                channelByIdentity.insert(identity, out.channels.size());
            }
            out.channels.append(std::move(copy));
        }
    }
    return out;
}

// Both live lists of one account, asked at the same time.
QCoro::Task<LiveList> fetchLive(std::shared_ptr<CatalogProvider> source)
{
    LiveList out;
    // QCoro tasks run as soon as they are created, so both requests are under way before the first
    // wait.
    QCoro::Task<QList<Category>> categories = source->categories(MediaKind::live);
    QCoro::Task<QList<MediaItem>> channels = source->items(MediaKind::live);
    try {
        out.categories = co_await std::move(categories);
    } catch (...) {
        out.error = std::current_exception();
    }
    // The second task is awaited even when the first failed, so neither is abandoned halfway. The
    // first error is the one kept.
    try {
        out.channels = co_await std::move(channels);
    } catch (...) {
        if (!out.error)
            out.error = std::current_exception();
    }
    co_return out;
}

} // namespace

// Held by the provider through a shared pointer, while a running merge has only a weak one. The
// merge can therefore outlast the provider and then simply skips recording.
struct MergedLiveProvider::State
{
    // The outcome of the current merge, running or finished; null when the next live request has
    // to start one.
    std::shared_ptr<MergeOutcome> pending;
    // The time at which the pending merge was started, not when it ended.
    QDateTime builtAt = QDateTime::fromMSecsSinceEpoch(0);
    // Names of the accounts that failed in the last recorded merge.
    TextSet down;
    QHash<QString, QList<MediaItem>> spares;
};

namespace {

// A copy of what the merge needs from the provider. It keeps the sources alive until every account
// has answered.
struct MergeRequest
{
    std::shared_ptr<CatalogProvider> primary;
    QString primaryName;
    QList<MergedLiveExtra> extras;
};

// Runs one merge to its end and records it; down and spares change only when some account
// answered.
QCoro::Task<void> runMerge(std::weak_ptr<MergedLiveProvider::State> weakState, std::shared_ptr<MergeOutcome> outcome,
                           MergeRequest request)
{
    try {
        // Every account is asked before any answer is awaited.
        std::vector<QCoro::Task<LiveList>> asks;
        asks.reserve(size_t(request.extras.size()) + 1);
        asks.push_back(fetchLive(request.primary));
        for (const MergedLiveExtra &extra : request.extras)
            asks.push_back(fetchLive(extra.source));
        // Position 0 is the main account and position i + 1 is extra i; the code below relies on
        // this order.
        QList<LiveList> lists;
        lists.reserve(asks.size());
        for (QCoro::Task<LiveList> &ask : asks)
            lists.append(co_await std::move(ask));

        const bool anyAnswered = std::any_of(lists.cbegin(), lists.cend(), [](const LiveList &l) { return !l.error; });
        // One answering account is enough for a result. When all have failed, the callers get the
        // main account's error.
        if (!anyAnswered)
            std::rethrow_exception(lists.first().error);

        TextSet down;
        if (lists.first().error)
            down.insert(request.primaryName);
        // A failed extra is passed on with its error and left out by merge(). Each list travels
        // with the account's own number, which becomes the prefix of its ids.
        QList<std::pair<int, LiveList>> extras;
        for (qsizetype i = 0; i < request.extras.size(); ++i) {
            if (lists[i + 1].error)
                down.insert(request.extras[i].name);
            extras.append({request.extras[i].number, std::move(lists[i + 1])});
        }
        // The lists are moved into the job, so the worker owns its data and shares nothing with
        // the provider. They must not be used here afterwards.
        auto job = [primary = std::move(lists.first()), extras = std::move(extras)] {
            return std::make_shared<const Merged>(merge(primary, extras));
        };
        QCoro::Task<MergedPtr> merging = runInBackground(std::move(job));
        MergedPtr merged = co_await std::move(merging);
        // The provider may be gone after the wait. The state is filled before the outcome
        // succeeds, so callers that wake up find spares and failed accounts that belong to the
        // lists they receive.
        if (const auto state = weakState.lock()) {
            state->down = std::move(down);
            state->spares = merged->spares;
        }
        outcome->succeed(std::move(merged));
    } catch (...) {
        // A failed merge is forgotten so that the next request tries again. The comparison
        // protects a newer merge, started after reload() or after this one aged, from being
        // dropped by the failure of an old one.
        if (const auto state = weakState.lock(); state && state->pending == outcome)
            state->pending.reset();
        outcome->fail(std::current_exception());
    }
}

std::shared_ptr<MergeOutcome> mergedOf(const std::shared_ptr<MergedLiveProvider::State> &state, const Clock &clock,
                                       const MergeRequest &request)
{
    const QDateTime now = clock.now();
    // A merge still running is shared just like a finished one, so categories() and items() called
    // together cause one round of requests.
    if (state->pending && state->builtAt.msecsTo(now) < std::chrono::milliseconds(MergedLiveProvider::kReuse).count())
        return state->pending;
    state->builtAt = now;
    auto outcome = std::make_shared<MergeOutcome>();
    // Has to be set before runMerge() starts, because the coroutine runs at once up to its first
    // wait. A failure in that stretch must find its own outcome here to clear it.
    state->pending = outcome;
    detach(runMerge(state, outcome, request), QStringLiteral("Live merge")); // the merge carries its outcome
    return outcome;
}

} // namespace

MergedLiveProvider::MergedLiveProvider(std::shared_ptr<CatalogProvider> primary, QList<Extra> extras,
                                       QString primaryName, const Clock &clock)
    : m_primary(std::move(primary)), m_extras(std::move(extras)), m_primaryName(std::move(primaryName)),
      m_clock(clock), m_state(std::make_shared<State>())
{
}

MergedLiveProvider::~MergedLiveProvider() = default;

QString MergedLiveProvider::label() const
{
    return m_primary->label();
}

// Joins the ids with "+", the main account first and the extras in their order, so adding,
// removing or reordering accounts gives another id.
QString MergedLiveProvider::cacheId() const
{
    QStringList ids{m_primary->cacheId()};
    for (const Extra &extra : m_extras)
        ids.append(extra.source->cacheId());
    return ids.join(u'+');
}

QCoro::Task<std::optional<AccountInfo>> MergedLiveProvider::account()
{
    // The local pointer lives in the coroutine and keeps the source alive while the answer is
    // awaited, even if the provider is destroyed.
    const std::shared_ptr<CatalogProvider> primary = m_primary;
    QCoro::Task<std::optional<AccountInfo>> get = primary->account();
    co_return co_await std::move(get);
}

QCoro::Task<QList<Category>> MergedLiveProvider::categories(MediaKind kind)
{
    if (kind != MediaKind::live) {
        const std::shared_ptr<CatalogProvider> primary = m_primary;
        QCoro::Task<QList<Category>> get = primary->categories(kind);
        co_return co_await std::move(get);
    }
    // The provider's members are read before the wait only. Afterwards the coroutine uses its own
    // locals, so the merge can finish for this caller without the provider.
    const std::shared_ptr<MergeOutcome> outcome = mergedOf(m_state, m_clock, {m_primary, m_primaryName, m_extras});
    MergeOutcome::Awaiter get = outcome->wait();
    const MergedPtr merged = co_await get;
    co_return merged->categories;
}

// The live channels come from the same merge as categories(), so their group ids match the groups
// given there while both calls share one outcome.
QCoro::Task<QList<MediaItem>> MergedLiveProvider::items(MediaKind kind)
{
    if (kind != MediaKind::live) {
        const std::shared_ptr<CatalogProvider> primary = m_primary;
        QCoro::Task<QList<MediaItem>> get = primary->items(kind);
        co_return co_await std::move(get);
    }
    const std::shared_ptr<MergeOutcome> outcome = mergedOf(m_state, m_clock, {m_primary, m_primaryName, m_extras});
    MergeOutcome::Awaiter get = outcome->wait();
    const MergedPtr merged = co_await get;
    co_return merged->channels;
}

QCoro::Task<QList<Episode>> MergedLiveProvider::episodes(MediaItem series)
{
    const std::shared_ptr<CatalogProvider> primary = m_primary;
    QCoro::Task<QList<Episode>> get = primary->episodes(std::move(series));
    co_return co_await std::move(get);
}

QCoro::Task<void> MergedLiveProvider::refreshCatalog()
{
    QList<std::shared_ptr<CatalogProvider>> sources{m_primary};
    for (const Extra &extra : m_extras)
        sources.append(extra.source);
    // All refreshes are started before the first is awaited, so they run side by side.
    std::vector<QCoro::Task<void>> refreshes;
    for (const std::shared_ptr<CatalogProvider> &source : sources)
        refreshes.push_back(source->refreshCatalog());
    std::exception_ptr first;
    // Every refresh is awaited to its end even after one has failed; the first error is thrown
    // afterwards.
    for (QCoro::Task<void> &refresh : refreshes) {
        try {
            co_await std::move(refresh);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
    // Reached only when every account refreshed without an error. The next live request then
    // starts a new merge.
    m_state->pending.reset();
    m_state->builtAt = QDateTime::fromMSecsSinceEpoch(0);
}

// Reads the account number from an id: "3~1207" gives 3. An id without "~", with nothing before
// it, or with a prefix that is not a whole number from 1 up to the largest int gives 0, which
// stands for the main account.
int MergedLiveProvider::sourceOf(const MediaItem &item)
{
    const qsizetype tilde = item.id().indexOf(u'~');
    if (tilde < 1)
        return 0;
    const std::optional<qint64> n = LenientJson::wholeNumber(item.id().left(tilde));
    if (!n || *n < 1 || *n > std::numeric_limits<int>::max())
        return 0;
    return int(*n);
}

// The pointer refers into m_extras and is valid only as long as the provider. It is null for the
// main account's items and for a number that no extra has.
const MergedLiveProvider::Extra *MergedLiveProvider::extraOf(const MediaItem &item) const
{
    const int n = sourceOf(item);
    if (n < 1)
        return nullptr;
    for (const Extra &extra : m_extras) {
        if (extra.number == n)
            return &extra;
    }
    return nullptr;
}

// Empty for channels of the main account, as well as for a number that belongs to no extra.
QString MergedLiveProvider::accountOf(const MediaItem &item) const
{
    const Extra *extra = extraOf(item);
    return extra ? extra->name : QString();
}

// Expects a channel from the merged list; the result is empty when no other copy was found. Spares
// are in the order of the accounts, and each carries its own prefix, so it can be passed to the
// routed operations like a listed channel.
QList<MediaItem> MergedLiveProvider::sparesFor(const MediaItem &channel) const
{
    return m_state->spares.value(channel.key());
}

TextSet MergedLiveProvider::down() const
{
    return m_state->down;
}

// Drops the current merge without refreshing the accounts themselves. Callers already waiting
// still get its result, and the spares and failed accounts stay as they are until a merge records
// new ones.
void MergedLiveProvider::reload()
{
    m_state->pending.reset();
}

std::pair<std::shared_ptr<CatalogProvider>, MediaItem> MergedLiveProvider::route(const MediaItem &channel) const
{
    const Extra *extra = extraOf(channel);
    if (!extra)
        return {m_primary, channel};
    // Cuts at the first "~" only, so an account id that contains one survives: "3~12~4" gives
    // "12~4". The category id is not translated back and stays that of the merged group.
    const QString own = channel.id().mid(channel.id().indexOf(u'~') + 1);
    return {extra->source, channelCopy(channel, own, channel.categoryId())};
}

QString MergedLiveProvider::channelIdentity(const QString &name)
{
    static const QRegularExpression kCountryPrefix = Ecma::regex(u"^\\s*[a-z]{2,3}\\s*[:|]\\s*");
    // Lower-casing comes first because the prefix pattern and keepAsciiAlnum() both name small
    // letters only. "UK: News 24" becomes "uk: news 24", loses "uk: " and ends as "news24", the
    // same as plain "News 24". A longer word before the colon is kept.
    QString lower = name.toLower();
    const QRegularExpressionMatch prefix = kCountryPrefix.match(lower);
    if (prefix.hasMatch())
        lower.remove(0, prefix.capturedLength());
    return keepAsciiAlnum(lower);
}

// Unlike channel names, group names keep a country prefix: "UK: Sports" gives "uksports" and does
// not join "Sports".
QString MergedLiveProvider::groupIdentity(const QString &name)
{
    return keepAsciiAlnum(name.toLower());
}

// Decides what happens to groups that extra accounts bring in later. With locked {"5"}, seen
// {"2~1"} and the groups "7", "2~1" and "2~9", only "2~9" is new: it is added to both sets. "7"
// has no account prefix and is left alone.
MergedLiveProvider::GroupLocks MergedLiveProvider::lockNewGroups(const QList<Category> &categories,
                                                                 const TextSet &locked, const TextSet &seen)
{
    TextSet fresh;
    for (const Category &category : categories) {
        if (category.id.contains(u'~') && !seen.contains(category.id))
            fresh.insert(category.id);
    }
    GroupLocks out{locked, seen};
    if (fresh.isEmpty())
        return out;
    for (const QString &id : fresh) {
        // New groups are locked only when some lock already exists. They are marked as seen either
        // way, so passing the result back in keeps a group that was unlocked later from being
        // locked again.
        if (!locked.isEmpty())
            out.locked.insert(id);
        out.seen.insert(id);
    }
    return out;
}

// ---- operations routed to the account that owns the channel --------------------------------

QString MergedLiveProvider::liveUrl(const MediaItem &channel) const
{
    const auto [source, own] = route(channel);
    return source->liveUrl(own);
}

// Films and series are taken from the main account alone, so their addresses need no routing.
QString MergedLiveProvider::movieUrl(const MediaItem &film) const
{
    return m_primary->movieUrl(film);
}

QString MergedLiveProvider::episodeUrl(const Episode &episode) const
{
    return m_primary->episodeUrl(episode);
}

std::optional<QString> MergedLiveProvider::xmltvUrl() const
{
    return m_primary->xmltvUrl();
}

std::optional<QMap<QString, QString>> MergedLiveProvider::recordingResolver(const MediaItem &channel) const
{
    // A channel without a known extra's prefix goes to the main account unchanged; the other
    // routed operations behave the same way.
    const auto [source, own] = route(channel);
    return source->recordingResolver(own);
}

// Each routed coroutine holds the account's source until its answer.
QCoro::Task<QString> MergedLiveProvider::resolveLiveUrl(MediaItem channel)
{
    const auto [source, own] = route(channel);
    QCoro::Task<QString> get = source->resolveLiveUrl(own);
    co_return co_await std::move(get);
}

QCoro::Task<QString> MergedLiveProvider::refreshLiveUrl(MediaItem channel)
{
    // Routing is done before the first wait, so the coroutine does not need the provider's list of
    // accounts once it is suspended.
    const auto [source, own] = route(channel);
    QCoro::Task<QString> get = source->refreshLiveUrl(own);
    co_return co_await std::move(get);
}

QCoro::Task<QString> MergedLiveProvider::resolveRecordingUrl(MediaItem channel)
{
    const auto [source, own] = route(channel);
    QCoro::Task<QString> get = source->resolveRecordingUrl(own);
    co_return co_await std::move(get);
}

QCoro::Task<std::optional<QString>> MergedLiveProvider::resolveCatchupUrl(MediaItem channel, EpgProgramme programme)
{
    // Only the channel is translated for the account; the programme is handed over as it came.
    const auto [source, own] = route(channel);
    QCoro::Task<std::optional<QString>> get = source->resolveCatchupUrl(own, std::move(programme));
    co_return co_await std::move(get);
}

QCoro::Task<QList<EpgEntry>> MergedLiveProvider::shortEpg(MediaItem channel)
{
    const auto [source, own] = route(channel);
    QCoro::Task<QList<EpgEntry>> get = source->shortEpg(own);
    co_return co_await std::move(get);
}

QCoro::Task<QList<EpgProgramme>> MergedLiveProvider::epg(MediaItem channel)
{
    // The guide is asked of the account that owns this copy of the channel, so a spare can have
    // other programmes than the channel it stands in for.
    const auto [source, own] = route(channel);
    QCoro::Task<QList<EpgProgramme>> get = source->epg(own);
    co_return co_await std::move(get);
}

QCoro::Task<ArchiveGuideRows> MergedLiveProvider::archiveEpg(MediaItem channel, QDateTime day)
{
    const auto [source, own] = route(channel);
    QCoro::Task<ArchiveGuideRows> get = source->archiveEpg(own, std::move(day));
    co_return co_await std::move(get);
}
