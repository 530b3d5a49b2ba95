/*
 * Answers JSON requests that search the catalogues and add, show or hide content, mostly for Kids
 * mode. handle() notes the scope, Kids mode, profile and account a request was made under, checks
 * the PIN access when Kids mode is on, and routes the request to one member coroutine. State can
 * change during a wait, so the handlers test current() again before they store picks or links, and
 * test the life token after waiting. searchAvailable() and authorizeHandoff() do not pass through
 * handle() and make their own checks.
 */
#include "state/content_library.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/ecma_regex.h"
#include "services/link/link_wire.h"
#include "services/region.h"
#include "services/settings/browse_preferences.h"
#include "services/settings/grown_ups_pin.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/look_preferences.h"
#include "services/settings/settings_store.h"
#include "services/storage/profile_store.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/kids_mode.h"
#include "state/live_lists.h"
#include "state/sources.h"
#include "state/viewers.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace {

LinkReply replyWhy(const QString &why)
{
    return LinkReply::refused(why);
}

LinkReply replyData(QJsonObject data)
{
    return LinkReply{.ok = true, .why = QString(), .data = std::move(data)};
}

// A key missing from a JSON object reads as undefined, so a left-out field and an explicit null
// are treated alike.
bool absentValue(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

QString fieldText(const QJsonValue &value)
{
    return LinkWire::textOf(value);
}

// An offset field: absent gives 0; none when it is not a whole number from 0 to the limit.
std::optional<qint64> offsetField(const QJsonValue &value)
{
    if (absentValue(value))
        return 0;
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range test is negated so that NaN fails it as well. The comparison with the truncated
    // number then lets 2.0 through and turns 2.5 down.
    if (!(number >= 0 && number <= double(ContentLibrary::kMaxOffset)) || number != std::trunc(number))
        return std::nullopt;
    return qint64(number);
}

// The kind's name goes in front of the id, so that equal category ids in two kinds remain separate
// picks. Reading and writing category picks must both use this form.
QString categoryEntryOf(MediaKind kind, const QString &category)
{
    return mediaKindName(kind) + QLatin1Char(':') + category;
}

// Gives none for a value that is not a string as well as for a name that stands for no kind, so
// callers have one case to refuse.
std::optional<MediaKind> kindField(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return mediaKindFromName(value.toString());
}

} // namespace

ContentLibrary::ContentLibrary(AppState &app) : m_app(app), m_access(app.settings().grownUpsPin(), app.clock()) {}

ContentLibrary::~ContentLibrary() = default;

// Cuts a name to the longest beginning whose JSON form fits in kLabelBytes. The count starts at 2
// for the quotes and grows by the escaped size of each character: a plain letter adds 1, a double
// quote 2, and a surrogate pair 4. A pair is taken as one step, so the cut cannot fall between its
// halves.
QString ContentLibrary::label(const QString &name)
{
    qsizetype bytes = 2;
    qsizetype end = 0;
    const qsizetype n = name.size();
    while (end < n) {
        qsizetype step = 1;
        if (name.at(end).isHighSurrogate() && end + 1 < n && name.at(end + 1).isLowSurrogate())
            step = 2;
        // jsonStringBytes() counts a pair of quotes on each call; they are already in the starting
        // value, so they are taken off here.
        const qsizetype more = jsonStringBytes(QStringView(name).mid(end, step)) - 2;
        if (bytes + more > kLabelBytes)
            break;
        bytes += more;
        end += step;
    }
    return name.left(end);
}

// ---- Still-current tests -----------------------------------------------------------------------

ContentLibrary::Noted ContentLibrary::note(const QJsonObject &request) const
{
    // The scope and Kids mode are read from the app at this moment, while the profile and account
    // are what the caller says they are. A claim that is missing or not a string stays none, which
    // readyFor() refuses.
    Noted noted;
    noted.scope = m_app.catalogues().remoteContentScope();
    noted.kids = m_app.kidsMode();
    const QJsonValue profile = request.value(QStringLiteral("profile"));
    const QJsonValue account = request.value(QStringLiteral("account"));
    if (profile.isString())
        noted.profile = profile.toString();
    if (account.isString())
        noted.account = account.toString();
    return noted;
}

// The request must name both the profile and the account, and both must match the app's own. Where
// the app has no current profile or no active account the expected text is empty, so the caller
// has to send an empty string; leaving the field out is refused.
bool ContentLibrary::readyFor(const Noted &noted) const
{
    if (m_app.phase() != AppPhase::ready || !m_app.viewers().profileChosen() || m_app.householdLocked())
        return false;
    if (!noted.profile || !noted.account)
        return false;
    const std::optional<Profile> profile = m_app.currentProfile();
    return *noted.profile == (profile ? profile->id() : QString()) &&
           *noted.account == m_app.sources().activeAccountId().value_or(QString());
}

// Beyond readyFor(), the scope and Kids mode must still be the ones note() read. Without this,
// picks gathered under one scope could be stored after the user has moved to another.
bool ContentLibrary::current(const Noted &noted) const
{
    return readyFor(noted) && m_app.catalogues().remoteContentScope() == noted.scope && m_app.kidsMode() == noted.kids;
}

// Called after the writes, so the answer is ok even when the state has moved on meanwhile. Only
// the notification of listeners depends on the request still being current.
LinkReply ContentLibrary::done(const Noted &noted)
{
    if (current(noted))
        m_app.notifyListeners();
    return LinkReply{.ok = true, .why = QString(), .data = {}};
}

// ---- Requests ------------------------------------------------------------------------------------

QCoro::Task<LinkReply> ContentLibrary::handle(QString caller, QJsonObject request)
{
    // The context owns the caller and the request from here on, and noted is filled in afterwards
    // because note() reads the request from its new place. The life token is taken before the
    // first wait, so it can be tested without touching this object.
    Context context{std::move(caller), std::move(request), {}, m_life.token()};
    context.noted = note(context.request);
    // This refers into context, so it must not be read once context has been moved into a handler.
    const Noted &noted = context.noted;
    if (!current(noted))
        co_return replyWhy(QStringLiteral("expired"));
    auto reading = m_app.settings().grownUpsPin().pin();
    const std::optional<QString> stored = co_await std::move(reading);
    // The profile, scope or Kids mode may have changed while the PIN was being read. The token is
    // tested first, because current() uses members of this object.
    context.alive.throwIfCancelled();
    const QString pin = stored.value_or(QString());
    if (!current(noted))
        co_return replyWhy(QStringLiteral("expired"));

    const QString what = context.request.value(QStringLiteral("do")).toString();
    // Unlocking is answered before the access test below, since it is the request that obtains
    // that access. Placed after the test, it would be refused for a caller who is still locked
    // out.
    if (what == QStringLiteral("remote-content-unlock")) {
        // The test handed to unlock() keeps its own copy of the noted values and so does not
        // depend on context.
        const Noted kept = noted;
        auto unlocking = m_access.unlock(context.caller, noted.scope, pin,
                                         fieldText(context.request.value(QStringLiteral("pin"))),
                                         [this, kept] { return current(kept); });
        const QString reason = co_await std::move(unlocking);
        co_return LinkReply{.ok = reason == QStringLiteral("ok"), .why = reason, .data = {}};
    }
    // Access is asked for in Kids mode alone. The two reasons let the caller tell apart a device
    // with no stored PIN, where pin is empty, from one whose PIN has yet to be entered.
    if (noted.kids && !m_access.allowed(context.caller, noted.scope, pin))
        co_return replyWhy(pin.isEmpty() ? QStringLiteral("no_pin") : QStringLiteral("parent_locked"));

    // The requests beside the search, with whether they need Kids mode and the Kids area.
    struct Route
    {
        // The handler takes its context by value, so the request and noted values live in its own
        // coroutine frame across waits.
        QCoro::Task<LinkReply> (ContentLibrary::*answer)(Context);
        // When set, the request is refused as "expired" outside Kids mode.
        bool kidsMode;
        // When set, callers other than localParent() are refused, also as "expired".
        bool areaOnly;
    };
    // Built once, on the first request that gets this far. A new request needs an entry here;
    // without one its name falls through to search(), which refuses it unless it carries a valid
    // kind.
    static const QHash<QString, Route> routes{
        {QStringLiteral("remote-content-add"), {&ContentLibrary::add, false, false}},
        {QStringLiteral("remote-content-add-category"), {&ContentLibrary::addCategory, false, false}},
        {QStringLiteral("remote-content-add-starter"), {&ContentLibrary::addStarter, true, false}},
        {QStringLiteral("remote-content-hide-starter"), {&ContentLibrary::hideStarter, true, false}},
        {QStringLiteral("remote-content-show"), {&ContentLibrary::show, true, false}},
        {QStringLiteral("remote-content-show-folder"), {&ContentLibrary::showFolder, true, true}},
        {QStringLiteral("remote-content-warm-shows"), {&ContentLibrary::warmShows, true, true}},
        {QStringLiteral("remote-content-show-more"), {&ContentLibrary::showMore, true, true}},
        {QStringLiteral("remote-content-add-link"), {&ContentLibrary::addLink, true, true}},
    };
    const auto route = routes.constFind(what);
    if (route != routes.constEnd()) {
        if ((route->kidsMode && !noted.kids) || (route->areaOnly && context.caller != localParent()))
            co_return replyWhy(QStringLiteral("expired"));
        // context is given away here, which is why the tests that read noted and the caller come
        // before this line.
        auto answering = (this->*(route->answer))(std::move(context));
        co_return co_await std::move(answering);
    }
    // "remote-content-search", and any other request that names a kind.
    co_return search(context);
}

// Returns one page of categories and one page of items from the parent's catalogue, to which the
// Kids rule is not applied. Nothing in it waits, so the index entry and the catalogue stay the
// same throughout. Both loops run to the end even when their page is full, because the totals and
// the "more" flags need the full count.
LinkReply ContentLibrary::search(const Context &context)
{
    const QJsonObject &request = context.request;
    const std::optional<MediaKind> kind = kindField(request.value(QStringLiteral("kind")));
    if (!kind)
        return replyWhy(QStringLiteral("query"));
    // Lower-cased because it is compared with the index's lower-cased names. An empty query is
    // allowed here and matches each shown item.
    const QString query = fieldText(request.value(QStringLiteral("query"))).trimmed().toLower();
    if (query.size() > 100)
        return replyWhy(QStringLiteral("query"));
    Catalogues &catalogues = m_app.catalogues();
    // The load is started and left to run, and the caller gets an empty answer marked as loading,
    // to ask again later. Repeated requests do no harm, since ensureLoaded() returns at once while
    // a load is under way.
    if (catalogues.stateOf(*kind) != LoadState::loaded) {
        detach(catalogues.ensureLoaded(*kind), QStringLiteral("Content search load"));
        return replyData(QJsonObject{{QStringLiteral("loading"), true}, {QStringLiteral("items"), QJsonArray()}});
    }
    // An absent category means no filter, while an empty string selects the items that have no
    // category.
    const QJsonValue categoryValue = request.value(QStringLiteral("category"));
    std::optional<QString> category;
    if (!absentValue(categoryValue)) {
        if (!categoryValue.isString() || categoryValue.toString().size() > 256)
            return replyWhy(QStringLiteral("query"));
        category = categoryValue.toString();
    }
    const std::optional<qint64> offset = offsetField(request.value(QStringLiteral("offset")));
    const std::optional<qint64> categoryOffset = offsetField(request.value(QStringLiteral("categoryOffset")));
    if (!offset || !categoryOffset)
        return replyWhy(QStringLiteral("query"));

    // The slot is the plain kind number, while searchAvailable() uses 16 more. The two searches
    // cover different lists, and sharing a slot would make them rebuild each other's entry on
    // alternating calls.
    const ContentIndex::Entry &index = m_index.of(catalogues.parentCatalogue(*kind),
                                                  m_app.settings().browse().lockedGroups(),
                                                  m_app.liveLists().groupsUnlocked(), int(*kind));
    const TextSet picks = m_app.settings().browse().remoteVodPicks(context.noted.scope);
    const TextSet categoryPicks = m_app.settings().browse().remoteCategoryPicks(context.noted.scope);

    QJsonArray categories;
    qint64 categoryTotal = 0;
    for (const Category &c : catalogues.parentCategories(*kind)) {
        // counts knows shown items only, so a category whose items are all locked, or that has
        // none, reads as 0. It is left out and does not take up a position in the paging.
        const int count = index.counts.value(c.id);
        if (count <= 0 || jsonStringBytes(c.id) > ContentIndex::kMaxKeyBytes)
            continue;
        // categoryTotal is the position among the categories that can be listed, not in the
        // catalogue's own list, so offsets remain steady when empty categories lie in between.
        if (categoryTotal >= *categoryOffset && categories.size() < kPageCategories) {
            categories.append(QJsonObject{{QStringLiteral("id"), c.id},
                                          {QStringLiteral("name"), label(c.name)},
                                          {QStringLiteral("count"), count},
                                          {QStringLiteral("added"), categoryPicks.contains(categoryEntryOf(*kind, c.id))}});
        }
        ++categoryTotal;
    }

    QJsonArray items;
    qint64 total = 0;
    const QList<MediaItem> &list = index.list;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!index.shown[size_t(i)])
            continue;
        const MediaItem &item = list.at(i);
        if (category && item.categoryId().value_or(QString()) != *category)
            continue;
        if (!query.isEmpty() && !index.lowered[size_t(i)].contains(query))
            continue;
        // total is the position among the matches. If a page held 3 items, offset 3 with 7 matches
        // would append positions 3, 4 and 5, and since 3 + 3 is less than 7, hasMore would be
        // true.
        if (total >= *offset && items.size() < kPageItems) {
            const QString key = item.key();
            const std::optional<QString> group = item.categoryId();
            // An item counts as added when it was picked itself or when its whole category was.
            const bool added = picks.contains(key) || (group && categoryPicks.contains(categoryEntryOf(*kind, *group)));
            items.append(QJsonObject{{QStringLiteral("key"), key},
                                     {QStringLiteral("name"), label(item.name())},
                                     {QStringLiteral("kind"), mediaKindName(*kind)},
                                     {QStringLiteral("added"), added}});
        }
        ++total;
    }
    QJsonObject data;
    data.insert(QStringLiteral("categoryOffset"), *categoryOffset);
    data.insert(QStringLiteral("moreCategories"), *categoryOffset + kPageCategories < categoryTotal);
    data.insert(QStringLiteral("categories"), categories);
    data.insert(QStringLiteral("total"), total);
    data.insert(QStringLiteral("offset"), *offset);
    data.insert(QStringLiteral("hasMore"), *offset + kPageItems < total);
    data.insert(QStringLiteral("items"), items);
    return replyData(std::move(data));
}

// Adds one item to the scope's picks. An over-long key is not looked up at all, and a locked item
// gets the same "not_found" as an unknown one, so the reply does not reveal that it exists.
QCoro::Task<LinkReply> ContentLibrary::add(Context context)
{
    const QString key = fieldText(context.request.value(QStringLiteral("key")));
    const std::optional<MediaItem> item = key.size() > 256 ? std::nullopt : m_app.catalogues().byKey(key);
    if (!item)
        co_return replyWhy(QStringLiteral("not_found"));
    const LiveLists &lists = m_app.liveLists();
    if (lists.isLockedGroup(item->key()) || lists.isLockedGroup(item->categoryId()))
        co_return replyWhy(QStringLiteral("not_found"));
    TextSet picks = m_app.settings().browse().remoteVodPicks(context.noted.scope);
    // A key that is already picked passes even when the set is full, because inserting it again
    // does not make the set larger.
    if (picks.size() >= kMaxPicks && !picks.contains(item->key()))
        co_return replyWhy(QStringLiteral("full"));
    picks.insert(item->key());
    if (!current(context.noted))
        co_return replyWhy(QStringLiteral("expired"));
    auto storing = m_app.settings().browse().setRemoteVodPicks(context.noted.scope, picks);
    co_await std::move(storing);
    context.alive.throwIfCancelled();
    co_return done(context.noted);
}

// Adds a whole category to the scope's picks. The id must fit the same byte limit that search()
// applies when listing categories, must not be locked, and must match a category of the kind
// exactly. Each of these failures is answered with "not_found".
QCoro::Task<LinkReply> ContentLibrary::addCategory(Context context)
{
    const std::optional<MediaKind> kind = kindField(context.request.value(QStringLiteral("kind")));
    if (!kind)
        co_return replyWhy(QStringLiteral("query"));
    const QJsonValue value = context.request.value(QStringLiteral("category"));
    if (!value.isString())
        co_return replyWhy(QStringLiteral("not_found"));
    const QString category = value.toString();
    if (jsonStringBytes(category) > ContentIndex::kMaxKeyBytes || m_app.liveLists().isLockedGroup(category))
        co_return replyWhy(QStringLiteral("not_found"));
    const QList<Category> all = m_app.catalogues().parentCategories(*kind);
    if (std::none_of(all.begin(), all.end(), [&](const Category &c) { return c.id == category; }))
        co_return replyWhy(QStringLiteral("not_found"));
    const QString entry = categoryEntryOf(*kind, category);
    TextSet picks = m_app.settings().browse().remoteCategoryPicks(context.noted.scope);
    // As with single items, repeating an existing pick is accepted at the limit.
    if (picks.size() >= kMaxCategoryPicks && !picks.contains(entry))
        co_return replyWhy(QStringLiteral("full"));
    picks.insert(entry);
    if (!current(context.noted))
        co_return replyWhy(QStringLiteral("expired"));
    auto storing = m_app.settings().browse().setRemoteCategoryPicks(context.noted.scope, picks);
    co_await std::move(storing);
    context.alive.throwIfCancelled();
    co_return done(context.noted);
}

// Adds one video out of those reviewed() finds for the current region and language. YouTube is
// switched on first, and this holds even if the video then turns out to be there already.
QCoro::Task<LinkReply> ContentLibrary::addStarter(Context context)
{
    const std::optional<ReviewedKidsVideo> video = reviewed(fieldText(context.request.value(QStringLiteral("videoId"))));
    if (!video)
        co_return replyWhy(QStringLiteral("not_found"));
    const QString scope = context.noted.scope;
    auto saying = yesToYoutube(scope);
    co_await std::move(saying);
    context.alive.throwIfCancelled();
    QStringList links = m_app.settings().kids().kidsPlaylistPicks(scope);
    const QString stored = video->stored();
    // Three cases follow. A stored video in a visible show needs nothing more, a stored video in a
    // hidden show only has its show made visible, and a video not yet stored is stored first and
    // its show made visible afterwards.
    if (links.contains(stored)) {
        if (!hiddenShow(scope, video->show))
            co_return replyData(QJsonObject{{QStringLiteral("alreadyAdded"), true}});
    } else {
        links << stored;
        if (!current(context.noted))
            co_return replyWhy(QStringLiteral("expired"));
        auto storing = m_app.settings().kids().setKidsPlaylistPicks(scope, links);
        co_await std::move(storing);
        context.alive.throwIfCancelled();
    }
    if (!current(context.noted))
        co_return replyWhy(QStringLiteral("expired"));
    auto showing = m_app.kidsContent().setShown(scope, video->show, true);
    co_await std::move(showing);
    context.alive.throwIfCancelled();
    co_return done(context.noted);
}

// Takes a video's link out of the scope's picks. Removing a link that is not there changes
// nothing, so a repeated request ends the same way.
QCoro::Task<LinkReply> ContentLibrary::hideStarter(Context context)
{
    const std::optional<ReviewedKidsVideo> video = reviewed(fieldText(context.request.value(QStringLiteral("videoId"))));
    if (!video)
        co_return replyWhy(QStringLiteral("not_found"));
    const QString scope = context.noted.scope;
    const KidsPreferences &kids = m_app.settings().kids();
    QStringList links = kids.kidsPlaylistPicks(scope);
    links.removeAll(video->stored());
    QStringList seen = kids.kidsStartersSeen(scope);
    // The id is noted as seen even if its link was not stored. showMore() skips seen videos that
    // anyReviewed() knows, so a hidden one is not put back by it.
    if (!seen.contains(video->videoId))
        seen << video->videoId;
    if (!current(context.noted))
        co_return replyWhy(QStringLiteral("expired"));
    auto storing = storeLinks(scope, links, seen);
    co_await std::move(storing);
    context.alive.throwIfCancelled();
    co_return done(context.noted);
}

// Switches a show on or off by name. Switching on can also hand out the show's first videos, while
// switching off an unknown show is refused.
QCoro::Task<LinkReply> ContentLibrary::show(Context context)
{
    const QJsonValue showValue = context.request.value(QStringLiteral("show"));
    const QJsonValue onValue = context.request.value(QStringLiteral("on"));
    if (!showValue.isString() || showValue.toString().size() > 60 || !onValue.isBool())
        co_return replyWhy(QStringLiteral("not_found"));
    const QString name = showValue.toString();
    const bool on = onValue.toBool();
    const QString scope = context.noted.scope;
    auto switching = m_app.kidsContent().setShown(scope, name, on);
    const bool switched = co_await std::move(switching);
    context.alive.throwIfCancelled();
    // A false result is not yet a refusal. When switching on, up to kShowBatch of the locale's
    // videos filed under exactly this name are given instead, and giveShowVideos() then repeats
    // setShown() once they are stored.
    if (!switched) {
        QList<ReviewedKidsVideo> videos;
        for (const ReviewedKidsVideo &video : m_app.kidsContent().forLocale(region(), language())) {
            if (video.show == name && videos.size() < kShowBatch)
                videos << video;
        }
        if (!on || videos.isEmpty())
            co_return replyWhy(QStringLiteral("not_found"));
        auto giving = giveShowVideos(context, name, videos);
        const bool given = co_await std::move(giving);
        if (!given)
            co_return replyWhy(QStringLiteral("expired"));
    }
    // YouTube is switched on along with a show, but switching a show off leaves that setting
    // alone.
    if (on) {
        auto saying = yesToYoutube(scope);
        co_await std::move(saying);
        context.alive.throwIfCancelled();
    }
    co_return done(context.noted);
}

// Gives the next batch of a show's videos on each call and reports how many remain, so the caller
// can repeat until none are left. With 10 waiting and a batch of 4, the answers would be 4 added
// and 6 left, then 4 and 2, then 2 and 0.
QCoro::Task<LinkReply> ContentLibrary::showFolder(Context context)
{
    const QJsonValue showValue = context.request.value(QStringLiteral("show"));
    if (!showValue.isString() || showValue.toString().size() > 60)
        co_return replyWhy(QStringLiteral("not_found"));
    const QString name = showValue.toString();
    const QString scope = context.noted.scope;
    const QList<ReviewedKidsVideo> left = m_app.kidsContent().notYetGiven(scope, name, region(), language());
    if (left.isEmpty())
        co_return replyData(QJsonObject{{QStringLiteral("added"), 0}, {QStringLiteral("left"), 0}});
    const QList<ReviewedKidsVideo> taken = left.mid(0, kShowBatch);
    auto saying = yesToYoutube(scope);
    co_await std::move(saying);
    context.alive.throwIfCancelled();
    auto giving = giveShowVideos(context, name, taken);
    const bool given = co_await std::move(giving);
    // The second test covers the waits inside giveShowVideos(). The caller may thus be told
    // "expired" although the batch has been stored.
    if (!given || !current(context.noted))
        co_return replyWhy(QStringLiteral("expired"));
    // done() is not used here because its reply carries no data, so the listeners are told
    // directly.
    m_app.notifyListeners();
    co_return replyData(QJsonObject{{QStringLiteral("added"), int(taken.size())},
                                    {QStringLiteral("left"), int(left.size() - taken.size())}});
}

// Starts a look-up without waiting for it. The coroutine works on a copy of the outcome, and
// copies share one result, so whoever holds the returned one can wait for it at any later time.
SharedOutcome<YouTubeLinkResult> ContentLibrary::startLookUp(const QString &channelId)
{
    SharedOutcome<YouTubeLinkResult> outcome;
    detach(lookUp(channelId, outcome), QStringLiteral("Show videos"));
    return outcome;
}

// The arguments are taken by value because the coroutine is detached and outlives the call that
// started it.
QCoro::Task<void> ContentLibrary::lookUp(QString channelId, SharedOutcome<YouTubeLinkResult> outcome)
{
    YouTubeLinkResult result;
    try {
        auto looking = m_app.kidsContent().lookUpChannelVideos(channelId);
        result = co_await std::move(looking);
    } catch (...) {
        // Any failure becomes an "offline" result instead of an exception. That way the outcome is
        // settled on both paths, and nobody waiting on it is left hanging.
        result = YouTubeLinkResult{{}, {}, YouTubeLinkProblem::offline};
    }
    // The outcome is shared with the waiters, so it is handed on even when this library has gone.
    outcome.succeed(std::move(result));
}

// Fetches the video lists of shows ahead of time, so that a later showMore() finds them started or
// finished. It answers once all of them have settled, and reports ok even if some ended with a
// problem, which showMore() then passes on.
QCoro::Task<LinkReply> ContentLibrary::warmShows(Context context)
{
    QStringList ids;
    const QJsonValue shows = context.request.value(QStringLiteral("shows"));
    // A value that is not an array reads as an empty one, so such a request does nothing and is
    // answered with ok.
    for (const QJsonValue &show : shows.toArray()) {
        if (!show.isString())
            continue;
        // Two shows on the same channel need one look-up only, and names without a channel are
        // skipped.
        if (const std::optional<QString> id = m_app.kidsContent().showChannel(show.toString()); id && !ids.contains(*id))
            ids << *id;
    }
    // The look-ups are all started before the first wait, so they run side by side. Copies are
    // kept here because showMore() can take an entry out of m_channelVideos while this coroutine
    // is waiting.
    QList<SharedOutcome<YouTubeLinkResult>> waits;
    for (const QString &id : ids) {
        if (!m_channelVideos.contains(id))
            m_channelVideos.insert(id, startLookUp(id));
        waits << m_channelVideos.value(id);
    }
    for (const SharedOutcome<YouTubeLinkResult> &wait : waits) {
        co_await wait.wait();
        context.alive.throwIfCancelled();
    }
    co_return LinkReply{.ok = true, .why = QString(), .data = {}};
}

// Adds the videos of a show's channel that the scope does not have yet, files them under the show
// and makes it visible. The reply tells how many were added; 0 is a normal answer.
QCoro::Task<LinkReply> ContentLibrary::showMore(Context context)
{
    const QJsonValue showValue = context.request.value(QStringLiteral("show"));
    const std::optional<QString> channel =
        showValue.isString() ? m_app.kidsContent().showChannel(showValue.toString()) : std::nullopt;
    if (!channel)
        co_return replyWhy(QStringLiteral("not_found"));
    const QString name = showValue.toString();
    // Taking the warmed look-up out means it serves one request. The next one asks the channel
    // again, so neither an old list nor a failed attempt is reused.
    const SharedOutcome<YouTubeLinkResult> pending =
        m_channelVideos.contains(*channel) ? m_channelVideos.take(*channel) : startLookUp(*channel);
    const YouTubeLinkResult result = co_await pending.wait();
    context.alive.throwIfCancelled();
    if (result.problem)
        co_return replyWhy(*result.problem == YouTubeLinkProblem::offline ? QStringLiteral("offline")
                                                                           : QStringLiteral("not_found"));
    if (!current(context.noted))
        co_return replyWhy(QStringLiteral("expired"));
    const QString scope = context.noted.scope;
    auto saying = yesToYoutube(scope);
    co_await std::move(saying);
    context.alive.throwIfCancelled();

    // Read only after the waits above, so that changes made to the lists in the meantime are not
    // overwritten by older copies.
    QStringList links = m_app.settings().kids().kidsPlaylistPicks(scope);
    QStringList seen = m_app.settings().kids().kidsStartersSeen(scope);
    // Compares by video id, because the same video may be stored under a different title or form
    // of link.
    QSet<QString> saved;
    for (const QString &link : links)
        saved.insert(videoIdOf(link));
    QStringList added;
    for (const YouTubeLinkVideo &video : result.videos) {
        if (saved.contains(video.id))
            continue;
        // A video known to anyReviewed() is added only if it belongs to this very show and has not
        // been seen before. It is stored in its own prepared form and marked as seen; other videos
        // of the channel use the form the look-up gave and leave the seen list alone.
        if (const std::optional<ReviewedKidsVideo> known = anyReviewed(video.id)) {
            if (seen.contains(video.id) || known->show != name)
                continue;
            links << known->stored();
            seen << video.id;
        } else {
            links << video.stored();
        }
        // Recorded at once, so a video listed twice in the result is added once.
        saved.insert(video.id);
        added << video.id;
    }
    if (!added.isEmpty()) {
        if (!current(context.noted))
            co_return replyWhy(QStringLiteral("expired"));
        auto storing = storeLinks(scope, links, seen);
        co_await std::move(storing);
        context.alive.throwIfCancelled();
        // Filing comes after storing, and covers only the videos added in this call, so earlier
        // ones keep the show they were filed under.
        for (const QString &id : added) {
            auto naming = m_app.kidsContent().name(scope, id, name);
            co_await std::move(naming);
            context.alive.throwIfCancelled();
        }
    }
    if (!current(context.noted))
        co_return replyWhy(QStringLiteral("expired"));
    // Done even when nothing was added, so asking for more of a hidden show brings it back.
    auto showing = m_app.kidsContent().setShown(scope, name, true);
    co_await std::move(showing);
    context.alive.throwIfCancelled();
    if (current(context.noted))
        m_app.notifyListeners();
    co_return replyData(QJsonObject{{QStringLiteral("added"), int(added.size())}});
}

// Adds a single video by its id, with a title and optionally a show. The number of such links is
// limited per scope, but one that is stored already is handled before the limit is looked at.
QCoro::Task<LinkReply> ContentLibrary::addLink(Context context)
{
    KidsContent &kidsContent = m_app.kidsContent();
    const QString videoId = fieldText(context.request.value(QStringLiteral("videoId")));
    // The type is tested on its own because fieldText() has already turned the value into text.
    // The id must also have the form isYouTubeVideoId() accepts before an address is built from
    // it.
    if (!context.request.value(QStringLiteral("videoId")).isString() || !kidsContent.isYouTubeVideoId(videoId))
        co_return replyWhy(QStringLiteral("not_found"));
    const QString title = kidsContent.cleanYouTubeTitle(fieldText(context.request.value(QStringLiteral("title"))));
    const QString scope = context.noted.scope;
    auto saying = yesToYoutube(scope);
    co_await std::move(saying);
    context.alive.throwIfCancelled();

    QStringList links = m_app.settings().kids().kidsPlaylistPicks(scope);
    // The prefix takes in the separator after the address, so a stored link is recognised whatever
    // follows it, such as another title.
    const QString prefix = QStringLiteral("link:") + videoWatchUrl(videoId) + QLatin1Char('|');
    for (const QString &link : links) {
        if (!link.startsWith(prefix))
            continue;
        const QString show = kidsContent.showOf(link, kidsContent.named(scope));
        // A link that is present in a visible show needs no change. If its show is hidden, making
        // the show visible is all that is done, and the link is not stored twice.
        if (!hiddenShow(scope, show))
            co_return replyData(QJsonObject{{QStringLiteral("alreadyAdded"), true}});
        if (!current(context.noted))
            co_return replyWhy(QStringLiteral("expired"));
        auto showing = kidsContent.setShown(scope, show, true);
        co_await std::move(showing);
        context.alive.throwIfCancelled();
        co_return done(context.noted);
    }
    const QHash<QString, QString> filed = kidsContent.named(scope);
    // Counts the links that fall under the limit. Videos known to anyReviewed() are left out, and
    // so are those filed under a show with a channel, since showMore() adds these in bulk. With 2
    // of the former, 30 of the latter and 5 others, own is 5.
    int own = 0;
    for (const QString &link : links) {
        const QString id = videoIdOf(link);
        if (anyReviewed(id))
            continue;
        const auto named = filed.constFind(id);
        if (named != filed.constEnd() && kidsContent.showChannel(*named))
            continue;
        ++own;
    }
    if (own >= kMaxOwnLinks)
        co_return replyWhy(QStringLiteral("full"));
    const QString stored = storedVideoLink(videoId, title);
    links << stored;
    if (!current(context.noted))
        co_return replyWhy(QStringLiteral("expired"));
    auto storing = m_app.settings().kids().setKidsPlaylistPicks(scope, links);
    co_await std::move(storing);
    context.alive.throwIfCancelled();
    auto naming = kidsContent.name(scope, videoId, fieldText(context.request.value(QStringLiteral("show"))));
    co_await std::move(naming);
    context.alive.throwIfCancelled();
    // The names are read again because the video was filed just before this; the earlier copy in
    // filed does not have it.
    const QString show = kidsContent.showOf(stored, kidsContent.named(scope));
    // Without a show there is nothing to make visible, and the link just stays stored.
    if (!show.isEmpty() && current(context.noted)) {
        auto showing = kidsContent.setShown(scope, show, true);
        co_await std::move(showing);
        context.alive.throwIfCancelled();
    }
    co_return done(context.noted);
}

// Stores a batch of videos as links, marks them as seen and makes the show visible. A false result
// means the request was out of date and nothing was written. The context is taken by reference, so
// the caller must keep it alive until this has finished, as show() and showFolder() do by waiting
// for it straight away.
QCoro::Task<bool> ContentLibrary::giveShowVideos(const Context &context, QString show, QList<ReviewedKidsVideo> videos)
{
    const QString scope = context.noted.scope;
    QStringList links = m_app.settings().kids().kidsPlaylistPicks(scope);
    QStringList seen = m_app.settings().kids().kidsStartersSeen(scope);
    for (const ReviewedKidsVideo &video : videos) {
        // Links and seen ids are tested separately, because a video can be in one list without
        // being in the other, for example after hideStarter().
        if (!links.contains(video.stored()))
            links << video.stored();
        if (!seen.contains(video.videoId))
            seen << video.videoId;
    }
    if (!current(context.noted))
        co_return false;
    auto storing = storeLinks(scope, links, seen);
    co_await std::move(storing);
    context.alive.throwIfCancelled();
    auto showing = m_app.kidsContent().setShown(scope, show, true);
    co_await std::move(showing);
    context.alive.throwIfCancelled();
    co_return true;
}

// Writes the links first and the seen ids second. If the first write throws, the seen list stays
// as it was, so no video is marked as seen for a change that was not stored.
QCoro::Task<void> ContentLibrary::storeLinks(QString scope, QStringList links, QStringList seen)
{
    auto storingLinks = m_app.settings().kids().setKidsPlaylistPicks(scope, std::move(links));
    co_await std::move(storingLinks);
    auto storingSeen = m_app.settings().kids().setKidsStartersSeen(scope, std::move(seen));
    co_await std::move(storingSeen);
}

// Does nothing when YouTube is already on for the scope, so handlers can call it without asking
// first. It sends no reply and no notification of its own.
QCoro::Task<void> ContentLibrary::yesToYoutube(QString scope)
{
    if (m_app.kidsContent().youtubeOn(scope))
        co_return;
    auto switching = m_app.kids().setKidsYoutube(true);
    co_await std::move(switching);
}

// ---- Reads of the Kids area ------------------------------------------------------------------

QString ContentLibrary::region() const
{
    return m_app.settings().looks().regionInfo().code;
}

// With no language set by the user, the one the interface currently runs in is used.
QString ContentLibrary::language() const
{
    return m_app.settings().looks().language().value_or(I18n::current());
}

// Searches only what is offered for the current region and language, so a video meant for another
// locale is treated as unknown by addStarter() and hideStarter().
std::optional<ReviewedKidsVideo> ContentLibrary::reviewed(const QString &videoId) const
{
    for (const ReviewedKidsVideo &video : m_app.kidsContent().forLocale(region(), language())) {
        if (video.videoId == videoId)
            return video;
    }
    return std::nullopt;
}

// Searches all locales, unlike reviewed(). Stored links may date from another region or language
// setting, and they must still be recognised when counting own links or adding more videos.
std::optional<ReviewedKidsVideo> ContentLibrary::anyReviewed(const QString &videoId) const
{
    for (const ReviewedKidsVideo &video : m_app.kidsContent().allReviewed()) {
        if (video.videoId == videoId)
            return video;
    }
    return std::nullopt;
}

// Gives an empty text for a stored link that does not lead to a single video. Callers use it as an
// ordinary id, so it simply matches no real video.
QString ContentLibrary::videoIdOf(const QString &storedLink) const
{
    const KidsContent &kids = m_app.kidsContent();
    return kids.youtubeVideoId(kids.parseLink(storedLink).first).value_or(QString());
}

bool ContentLibrary::hiddenShow(const QString &scope, const QString &show) const
{
    return m_app.settings().kids().kidsHiddenShows(scope).contains(show);
}

// ---- What this device may show ---------------------------------------------------------------

QCoro::Task<LinkReply> ContentLibrary::searchAvailable(QJsonObject request)
{
    // There is no wait anywhere in this coroutine, so a single test at the start is enough. No PIN
    // is asked for, because the results are limited to what the device itself may show.
    const Noted noted = note(request);
    if (!readyFor(noted))
        co_return replyWhy(QStringLiteral("expired"));
    const QString query = fieldText(request.value(QStringLiteral("query"))).trimmed();
    const std::optional<qint64> offset = offsetField(request.value(QStringLiteral("offset")));
    // Unlike in search(), a query is required here.
    if (query.isEmpty() || query.size() > 100 || !offset)
        co_return replyWhy(QStringLiteral("query"));

    // The order of the kinds is also the order of the results: channels first, then films, then
    // series.
    QList<MediaKind> kinds{MediaKind::live};
    if (m_app.sources().vodEnabled())
        kinds << MediaKind::movie << MediaKind::series;
    Catalogues &catalogues = m_app.catalogues();
    bool partial = false;
    for (const MediaKind kind : kinds) {
        // Kinds that are not loaded are started and skipped for now; the others still give
        // results, and partial tells the caller that more may follow.
        if (catalogues.stateOf(kind) != LoadState::loaded) {
            detach(catalogues.ensureLoaded(kind), QStringLiteral("Available search load"));
            partial = true;
        }
    }

    // Removes one leading command from a spoken or typed request. "search for" stands before
    // "search", so "search for blue planet" leaves "blue planet" and not "for blue planet". Space
    // must follow the command, so the single word "play" stays as something to look for.
    static const QRegularExpression command = Ecma::regex(QStringLiteral("^(?:find|search for|search|play|show me)\\s+"));
    static const QRegularExpression whiteSpace = Ecma::regex(QStringLiteral("\\s+"));
    QString words = query.toLower();
    words.remove(command);
    const QStringList wanted = words.split(whiteSpace, Qt::SkipEmptyParts);

    const bool kids = m_app.kidsMode();
    // Collected once before the loops, so each channel is tested by key instead of walking the
    // allowed list again.
    TextSet allowedChannels;
    if (kids) {
        for (const MediaItem &channel : catalogues.kidsLive().result)
            allowedChannels.insert(channel.key());
    }
    const TextSet locked = m_app.settings().browse().lockedGroups();
    const bool unlocked = m_app.liveLists().groupsUnlocked();

    QJsonArray items;
    qint64 results = 0;
    for (const MediaKind kind : kinds) {
        if (catalogues.stateOf(kind) != LoadState::loaded)
            continue;
        // itemsOf() already applies the Kids rule to films and series, which is why only channels
        // are tested against the allowed keys below.
        const ContentIndex::Entry &index = m_index.of(catalogues.itemsOf(kind), locked, unlocked, 16 + int(kind));
        const QList<MediaItem> &list = index.list;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!index.shown[size_t(i)])
                continue;
            const QString &name = index.lowered[size_t(i)];
            // Each word must occur somewhere in the name, in any order and also inside longer
            // words: "planet blue" finds "Blue Planets".
            if (!std::all_of(wanted.begin(), wanted.end(), [&name](const QString &word) { return name.contains(word); }))
                continue;
            const MediaItem &item = list.at(i);
            if (kind == MediaKind::live && kids && !allowedChannels.contains(item.key()))
                continue;
            if (results >= *offset && items.size() < kPageItems) {
                items.append(QJsonObject{{QStringLiteral("key"), item.key()},
                                         {QStringLiteral("name"), label(item.name())},
                                         {QStringLiteral("kind"), mediaKindName(kind)}});
            }
            // The count runs on across the kinds, so one page can end with the last channels and
            // begin the films, and an offset carries over in the same way.
            ++results;
        }
    }
    QJsonObject data;
    // While some kinds still load, loading is set only if nothing has been found yet; with any
    // result the caller can show the list and rely on partial.
    data.insert(QStringLiteral("loading"), partial && results == 0);
    data.insert(QStringLiteral("partial"), partial);
    data.insert(QStringLiteral("offset"), *offset);
    data.insert(QStringLiteral("hasMore"), *offset + kPageItems < results);
    data.insert(QStringLiteral("items"), items);
    co_return replyData(std::move(data));
}

// Decides for a single item by the same source, lock and Kids rules that searchAvailable() applies
// to whole lists. The lock test comes before the Kids mode test, so a locked item is refused in
// either mode.
bool ContentLibrary::availableItem(const MediaItem &item)
{
    if (item.kind() != MediaKind::live && !m_app.sources().vodEnabled())
        return false;
    const LiveLists &lists = m_app.liveLists();
    if (lists.isLockedGroup(item.key()) || lists.isLockedGroup(item.categoryId()))
        return false;
    if (!m_app.kidsMode())
        return true;
    // Channels have their own list of what Kids mode allows, matched by key; films and series are
    // judged one at a time by kidsAllows().
    if (item.kind() == MediaKind::live) {
        const QList<MediaItem> &allowed = m_app.catalogues().kidsLive().result;
        const QString key = item.key();
        return std::any_of(allowed.begin(), allowed.end(), [&key](const MediaItem &c) { return c.key() == key; });
    }
    return m_app.kids().kidsAllows(item);
}

// Checks a typed PIN for handing over an item while Kids mode is on. The reason given by unlock()
// is passed on unchanged, with ok set only when it is "ok".
QCoro::Task<LinkReply> ContentLibrary::authorizeHandoff(QString caller, QJsonObject request)
{
    const CancelToken alive = m_life.token();
    const Noted noted = note(request);
    // Requires Kids mode to be on at the time of each call, where current() would only require it
    // to be unchanged. The noted values are captured by copy, since unlock() receives this test
    // too.
    auto handoffCurrent = [this, noted] {
        return readyFor(noted) && m_app.kidsMode() && m_app.catalogues().remoteContentScope() == noted.scope;
    };
    if (!handoffCurrent())
        co_return replyWhy(QStringLiteral("expired"));
    const QJsonValue key = request.value(QStringLiteral("key"));
    const QJsonValue typed = request.value(QStringLiteral("pin"));
    // A malformed key or PIN is answered with "bad" before the stored PIN is read, which keeps it
    // apart from a well-formed PIN that does not match.
    if (!key.isString() || key.toString().isEmpty() || key.toString().size() > 256 || !typed.isString() ||
        typed.toString().size() > 8)
        co_return replyWhy(QStringLiteral("bad"));
    auto reading = m_app.settings().grownUpsPin().pin();
    const std::optional<QString> stored = co_await std::move(reading);
    alive.throwIfCancelled();
    // Tested again because Kids mode, the profile or the scope may have changed while the stored
    // PIN was being read.
    if (!handoffCurrent())
        co_return replyWhy(QStringLiteral("expired"));
    auto unlocking = m_access.unlock(caller, noted.scope, stored.value_or(QString()), typed.toString(), handoffCurrent, false);
    const QString reason = co_await std::move(unlocking);
    co_return LinkReply{.ok = reason == QStringLiteral("ok"), .why = reason, .data = {}};
}
