/*
 * Keeps one profile's viewing data (resume positions, saved titles, favourite and recent channels,
 * watch history) in a set of KvStore objects indexed by slot. useProfile flushes the current set,
 * opens another under a new name suffix and loads it through init. m_generation tells a coroutine
 * waking from an await whether a later switch has overtaken it. Edits change the in-memory stores,
 * which write back on their own delay, and changed() tells listeners to read again. Addresses have
 * the source login swapped for placeholders before they are stored, and restoreLogin fills them in
 * again.
 */
#include "services/storage/library_store.h"

#include "platform/clock.h"
#include "platform/ecma_regex.h"
#include "services/storage/kv_backend_io.h"
#include "services/storage/profile_store.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRecentKept = 40;
constexpr int kRecentShown = 20;
constexpr int kContinueShown = 20;
// Trimming starts above kHistoryLimit but cuts down to kHistoryKept, so a full history is not
// sorted and trimmed on each new entry.
constexpr int kHistoryLimit = 250;
constexpr int kHistoryKept = 200;
constexpr qint64 kCatchupWindowMs = 518'400'000; // 6 days
constexpr qint64 kResumeLeadMs = 45'000;
constexpr qint64 kBarelyStartedMs = 20'000;
constexpr qint64 kQuietMoveMs = 30'000;
constexpr double kFinishedShare = 0.92;

// Marks the catch-up entries, which share the resume store with everything else; continueWatching
// skips these keys and catchupInProgress takes only them.
const QString kCatchupPrefix = QStringLiteral("cu:");

// Missing and null both count as absent and leave ok alone. The flag is only ever cleared, so a
// caller can pass one flag through several fields and test it once at the end.
std::optional<QString> optionalText(const QJsonValue &value, bool *ok)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        *ok = false;
    return value.toString();
}

// An integral JSON number; nullopt for anything else.
std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // Beyond 2^53 a double no longer holds every integer exactly. The test also turns away
    // infinity, while NaN fails the comparison before it, so the cast below stays in range.
    if (d != std::trunc(d) || std::abs(d) > 9007199254740992.0)
        return std::nullopt;
    return qint64(d);
}

QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// The stored time of a key in a list store; a value of another shape counts as 0.
qint64 storedTime(const KvStore &store, const QString &key)
{
    return integer(store.get(key)).value_or(0);
}

// Keys by stored time, newest first; equal times by the later place in the store first.
QStringList newestFirst(const KvStore &store)
{
    QList<std::pair<qint64, qsizetype>> order;
    const QStringList &keys = store.keys();
    order.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        order.append({storedTime(store, keys[i]), i});
    // The index breaks ties, so the order is total and plain std::sort gives a repeatable result.
    // Times 5, 9, 9 at places 0, 1, 2 come out as places 2, 1, 0.
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    QStringList out;
    out.reserve(order.size());
    for (const auto &entry : std::as_const(order))
        out.append(keys[entry.second]);
    return out;
}

// Whether an address part is the login value as written, percent-encoded or not.
bool isLoginValue(const QString &part, const QString &value)
{
    if (part == value)
        return true;
    QByteArray raw = part.toUtf8();
    if (QUrl::fromPercentEncoding(raw) == value)
        return true;
    // The swap comes before decoding so that an encoded plus (%2B) still decodes to "+". For the
    // value "a b", the part "a%20b" matches in the test above and "a+b" matches here.
    raw.replace('+', ' '); // a query may write a space as "+"
    return QUrl::fromPercentEncoding(raw) == value;
}

} // namespace

// Backs up 45 seconds from the saved position, stopping at the start: 100,000 gives 55,000 and
// 30,000 gives 0.
qint64 ResumeEntry::resumeAt() const
{
    return std::max<qint64>(0, positionMs - kResumeLeadMs);
}

double ResumeEntry::progress() const
{
    // An unknown or zero length reports no progress instead of dividing by it.
    if (durationMs < 1)
        return 0;
    return std::clamp(double(positionMs) / double(durationMs), 0.0, 1.0);
}

// Strict reading: a missing or misshapen required field, or an optional one that is present but
// not text, rejects the whole entry. Callers treat a rejected entry as if it were not there.
std::optional<ResumeEntry> ResumeEntry::fromJson(const QString &key, const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue item = o.value(QLatin1String("i"));
    const QJsonValue title = o.value(QLatin1String("t"));
    const std::optional<qint64> position = integer(o.value(QLatin1String("p")));
    const std::optional<qint64> duration = integer(o.value(QLatin1String("d")));
    const std::optional<qint64> updated = integer(o.value(QLatin1String("u")));
    if (!item.isString() || !title.isString() || !position || !duration || !updated)
        return std::nullopt;
    bool ok = true;
    ResumeEntry e;
    e.key = key;
    e.itemKey = item.toString();
    e.title = title.toString();
    e.subtitle = optionalText(o.value(QLatin1String("s")), &ok);
    e.image = optionalText(o.value(QLatin1String("im")), &ok);
    e.url = optionalText(o.value(QLatin1String("url")), &ok);
    e.positionMs = *position;
    e.durationMs = *duration;
    e.updatedMs = *updated;
    if (!ok)
        return std::nullopt;
    return e;
}

QJsonObject ResumeEntry::toJson(const std::optional<SourceLogin> &login) const
{
    QJsonObject o;
    o.insert(QLatin1String("i"), itemKey);
    o.insert(QLatin1String("t"), title);
    o.insert(QLatin1String("s"), textOrNull(subtitle));
    o.insert(QLatin1String("im"), textOrNull(image));
    o.insert(QLatin1String("p"), positionMs);
    o.insert(QLatin1String("d"), durationMs);
    o.insert(QLatin1String("u"), updatedMs);
    // The address is stored without the login, so one read back needs restoreLogin before it can
    // be opened. When there is none the key is left out, which fromJson reads as absent.
    if (url)
        o.insert(QLatin1String("url"), LibraryStore::stripLogin(*url, login));
    return o;
}

std::optional<WatchHistoryEntry> WatchHistoryEntry::fromJson(const QString &key, const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue title = o.value(QLatin1String("t"));
    const QJsonValue updated = o.value(QLatin1String("u"));
    if (!title.isString() || !updated.isDouble())
        return std::nullopt;
    bool ok = true;
    WatchHistoryEntry e;
    e.key = key;
    e.title = title.toString();
    e.subtitle = optionalText(o.value(QLatin1String("s")), &ok);
    e.image = optionalText(o.value(QLatin1String("im")), &ok);
    // More lenient than the resume entries: a fractional time is truncated rather than rejected,
    // and the clamp keeps the conversion to qint64 within range.
    e.updatedMs = qint64(std::clamp(std::trunc(updated.toDouble()), -9007199254740992.0, 9007199254740992.0));
    if (!ok)
        return std::nullopt;
    return e;
}

QJsonObject WatchHistoryEntry::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("t"), title);
    if (subtitle)
        o.insert(QLatin1String("s"), *subtitle);
    if (image)
        o.insert(QLatin1String("im"), *image);
    o.insert(QLatin1String("u"), updatedMs);
    return o;
}

// The position in this list is the slot number, because openStores pairs name i with store i.
// Reordering it would attach slots to each other's files.
const QStringList &LibraryStore::baseNames()
{
    static const QStringList kNames = {
        QStringLiteral("resume_v1"),          QStringLiteral("mylist_v1"),
        QStringLiteral("fav_channels_v1"),    QStringLiteral("recent_channels_v1"),
        QStringLiteral("recent_channels_kids_v1"), QStringLiteral("watch_history_v1"),
    };
    return kNames;
}

// openStores reads m_options, so that member must be initialised before m_stores. The stores
// opened here are not loaded yet; init or useProfile does that.
LibraryStore::LibraryStore(const Clock &clock, Options options, QObject *parent)
    : QObject(parent), m_clock(clock), m_options(options), m_stores(openStores(QString()))
{
}

LibraryStore::LibraryStore(QObject *parent) : LibraryStore(Clock::system(), Options{}, parent) {}

LibraryStore::~LibraryStore() = default;

LibraryStore::Stores LibraryStore::openStores(const QString &suffix) const
{
    Stores stores;
    KvStore::Options options;
    options.writeBackDelay = m_options.writeBackDelay;
    for (int i = 0; i < SlotCount; ++i)
        stores[i] = std::make_shared<KvStore>(baseNames()[i] + suffix, options);
    return stores;
}

// Takes the set by value so the coroutine shares ownership of the stores, even if m_stores is
// replaced while it waits. KvStore::flush does not throw, so one failed write does not keep the
// later stores from being flushed.
QCoro::Task<void> LibraryStore::flushAll(Stores stores)
{
    for (const std::shared_ptr<KvStore> &s : stores)
        co_await s->flush();
}

QCoro::Task<void> LibraryStore::useProfile(QString suffix)
{
    // The newest call wins. If call 1 is waiting in the flush when call 2 arrives, call 1 wakes to
    // find 2 instead of its own 1 and returns before touching the suffix or the stores.
    const quint64 mine = ++m_generation;
    if (suffix == m_suffix && m_ready)
        co_return;
    if (!Profile::isValidStoreSuffix(suffix))
        throw StorageReadException();
    m_ready = false;
    // The old profile's pending changes are written before its stores are let go. m_ready is
    // already false, so a repeated call meanwhile does not take the early return.
    co_await flushAll(m_stores);
    if (m_generation != mine)
        co_return;
    m_suffix = suffix;
    m_stores = openStores(suffix);
    // If a load throws, m_ready stays false although m_suffix is already set, so calling again
    // with the same suffix tries the load again.
    co_await init();
    if (m_generation == mine)
        Q_EMIT changed();
}

QCoro::Task<void> LibraryStore::init()
{
    m_ready = false;
    const quint64 mine = m_generation;
    const Stores stores = m_stores;
    KvStore &resumeStore = *stores[Resume];
    co_await resumeStore.load();
    // The number alone is not enough. An init started while useProfile is still flushing holds the
    // current number but the old stores, and only the pointer comparison shows that they were
    // swapped afterwards.
    if (m_generation != mine || m_stores[Resume] != stores[Resume])
        co_return;
    // Runs only after the load, since there is nothing to clean before it, and ahead of m_ready,
    // so stored catch-up addresses are stripped before the library counts as ready.
    stripStoredLogins(resumeStore);
    for (int slot = MyList; slot < SlotCount; ++slot)
        co_await stores[slot]->load();
    // Checked again because each load above may suspend; an overtaken init must not mark the newer
    // set of stores ready.
    if (m_generation == mine && m_stores[Resume] == stores[Resume])
        m_ready = true;
}

void LibraryStore::stripStoredLogins(KvStore &resumeStore) const
{
    // Works on a copy of the keys because the loop writes to the store it walks.
    const QStringList keys = resumeStore.keys();
    for (const QString &key : keys) {
        if (!key.startsWith(kCatchupPrefix))
            continue;
        const QJsonValue value = resumeStore.get(key);
        if (!value.isObject())
            continue;
        QJsonObject object = value.toObject();
        const QJsonValue url = object.value(QLatin1String("url"));
        if (!url.isString())
            continue;
        const QString stripped = stripLogin(url.toString(), m_sourceLogin);
        // Only a changed address is put back, since each put restarts the write-back wait. With
        // nothing to strip, the pass causes no write.
        if (stripped != url.toString()) {
            object.insert(QLatin1String("url"), stripped);
            resumeStore.put(key, object);
        }
    }
}

// Works on either side of loading: a loaded resume store is cleaned at once, and otherwise init
// does it with this login when the load finishes.
void LibraryStore::setSourceLogin(std::optional<SourceLogin> login)
{
    m_sourceLogin = std::move(login);
    KvStore &resumeStore = store(Resume);
    if (resumeStore.isLoaded())
        stripStoredLogins(resumeStore);
}

QCoro::Task<void> LibraryStore::flush()
{
    co_await flushAll(m_stores);
}

QCoro::Task<void> LibraryStore::clear()
{
    const Stores stores = m_stores;
    // Favourites is not in this list, so favourite channels survive a clear. The copied set keeps
    // the work on the profile that was open at the call, even if a switch happens meanwhile.
    for (Slot slot : {Resume, MyList, Recent, RecentKids, History})
        co_await stores[slot]->clear();
    Q_EMIT changed();
}

QCoro::Task<void> LibraryStore::wipe(QString suffix)
{
    // The open profile is refused because its live stores still hold the data and could write it
    // back.
    if (suffix == m_suffix || !Profile::isValidStoreSuffix(suffix))
        co_return;
    const Stores stores = openStores(suffix);
    for (const std::shared_ptr<KvStore> &s : stores)
        co_await s->clear();
    // Deletion matches on the start of a name, so it asks for at least four characters after
    // "__p_"; a shorter suffix could also match the files of other profiles. Suffixes that fail
    // this test are emptied but not deleted.
    if (suffix.startsWith(QLatin1String("__p_")) && suffix.size() >= 8) {
        for (const QString &base : baseNames()) {
            // The try sits inside the loop so that a failure on one name does not stop the
            // remaining ones.
            try {
                QString prefix = base + suffix;
                co_await deleteBackendsWithPrefix(std::move(prefix));
            } catch (...) {
                // A file that cannot be deleted stays; it was emptied above.
            }
        }
    }
}

void LibraryStore::moveRecentToKids(const QSet<QString> &keys)
{
    KvStore &recent = store(Recent);
    KvStore &kids = store(RecentKids);
    // A copy, because remove changes the list that keys() refers to.
    const QStringList existing = recent.keys();
    for (const QString &key : existing) {
        if (!keys.contains(key))
            continue;
        // The stored time moves along with the key, so the channel keeps its place by time in the
        // kids' list. That list is not trimmed here; the next markChannelWatched for kids does it.
        kids.put(key, recent.get(key));
        recent.remove(key);
    }
    Q_EMIT changed();
}

void LibraryStore::saveProgress(const ResumeEntry &entry)
{
    KvStore &s = store(Resume);
    // For a two-hour title of 7,200,000 ms the line is at 6,624,000: a position above it counts as
    // finished. With no known length nothing counts as finished.
    const bool finished = entry.durationMs > 0 && double(entry.positionMs) / double(entry.durationMs) > kFinishedShare;
    // Both cases also drop an entry saved earlier, so going back to the first 20 seconds takes a
    // title off the resume list.
    if (finished || entry.positionMs < kBarelyStartedMs) {
        if (s.contains(entry.key)) {
            s.remove(entry.key);
            Q_EMIT changed();
        }
        return;
    }
    // Must be read before the put below replaces it.
    const std::optional<ResumeEntry> earlier = ResumeEntry::fromJson(entry.key, s.get(entry.key));
    s.put(entry.key, entry.toJson(m_sourceLogin));
    // The position has been stored either way; only the signal is held back. Moving from 600,000
    // to 610,000 stays quiet, while 600,000 to 640,000 or a first save is announced.
    if (earlier && std::abs(entry.positionMs - earlier->positionMs) < kQuietMoveMs)
        return;
    Q_EMIT changed();
}

std::optional<ResumeEntry> LibraryStore::resume(const QString &key) const
{
    return ResumeEntry::fromJson(key, store(Resume).get(key));
}

QList<ResumeEntry> LibraryStore::continueWatching() const
{
    const KvStore &s = store(Resume);
    QList<ResumeEntry> entries;
    for (const QString &key : s.keys()) {
        if (key.startsWith(kCatchupPrefix))
            continue;
        if (std::optional<ResumeEntry> e = ResumeEntry::fromJson(key, s.get(key)))
            entries.append(*e);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ResumeEntry &a, const ResumeEntry &b) { return a.updatedMs > b.updatedMs; });
    QList<ResumeEntry> out;
    QSet<QString> seen;
    // Since the newest come first, the first entry met for an itemKey is the one to keep: of two
    // updated at 100 and 200, the one from 200 is shown. Duplicates do not use up any of the
    // kContinueShown places.
    for (const ResumeEntry &e : std::as_const(entries)) {
        if (seen.contains(e.itemKey))
            continue;
        seen.insert(e.itemKey);
        out.append(e);
        if (out.size() == kContinueShown)
            break;
    }
    return out;
}

QList<ResumeEntry> LibraryStore::catchupInProgress() const
{
    const qint64 cutOff = m_clock.nowMs() - kCatchupWindowMs;
    const KvStore &s = store(Resume);
    QList<ResumeEntry> out;
    for (const QString &key : s.keys()) {
        if (!key.startsWith(kCatchupPrefix))
            continue;
        std::optional<ResumeEntry> e = ResumeEntry::fromJson(key, s.get(key));
        // An entry without an address is left out, as is one updated exactly six days ago or
        // earlier. The address returned may still contain login placeholders.
        if (e && e->url && e->updatedMs > cutOff)
            out.append(*e);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ResumeEntry &a, const ResumeEntry &b) { return a.updatedMs > b.updatedMs; });
    return out;
}

// Replaces the login in an address with {U} and {P}, first in the path and then in the query of
// that result. With the login bob and pw1, "/live/bob/pw1/5.ts" becomes "/live/{U}/{P}/5.ts".
// Without a complete login the address comes back unchanged.
QString LibraryStore::stripLogin(const QString &url, const std::optional<SourceLogin> &login)
{
    if (!login || login->username.isEmpty() || login->password.isEmpty())
        return url;
    static const QRegularExpression kPath = Ecma::regex(u"/(timeshift|live|movie|series)/([^/?#]+)/([^/?#]+)/");
    static const QRegularExpression kQuery = Ecma::regex(u"([?&](?:username|password)=)([^&#]*)");
    // Rebuilds the text piece by piece: the stretch since the last match, then whatever the
    // callback returns, then the tail. A callback that returns captured(0) leaves its match as it
    // was.
    const auto replaceMatches = [](const QString &text, const QRegularExpression &pattern, auto replacement) {
        QString out;
        qsizetype last = 0;
        QRegularExpressionMatchIterator it = pattern.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            out += QStringView(text).sliced(last, m.capturedStart() - last);
            out += replacement(m);
            last = m.capturedEnd();
        }
        out += QStringView(text).sliced(last);
        return out;
    };
    const QString path = replaceMatches(url, kPath, [&](const QRegularExpressionMatch &m) {
        // In a path both parts must match, so an address carrying somebody else's login is left
        // alone. Query parameters are judged one at a time below.
        if (!isLoginValue(m.captured(2), login->username) || !isLoginValue(m.captured(3), login->password))
            return m.captured(0);
        return u'/' + m.captured(1) + QStringLiteral("/{U}/{P}/");
    });
    return replaceMatches(path, kQuery, [&](const QRegularExpressionMatch &m) {
        // The first group holds the separator, the name and the equals sign, such as "?username=",
        // so putting it back in front of the placeholder keeps the query well formed.
        const QString name = m.captured(1);
        const bool user = name.contains(QLatin1String("user"));
        if (!isLoginValue(m.captured(2), user ? login->username : login->password))
            return m.captured(0);
        return name + (user ? QStringLiteral("{U}") : QStringLiteral("{P}"));
    });
}

bool LibraryStore::sameOrigin(const QString &a, const QString &b)
{
    const QUrl first(a);
    const QUrl second(b);
    if (!first.isValid() || !second.isValid() || first.host().isEmpty())
        return false;
    const QString scheme = first.scheme().toLower();
    // Filling in the default port makes an https address with no port equal to one that spells out
    // 443. Other schemes get -1, so there a missing port matches only another missing port.
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return scheme == second.scheme().toLower() && first.host().toLower() == second.host().toLower()
        && first.port(defaultPort) == second.port(defaultPort);
}

std::optional<QString> LibraryStore::restoreLogin(const QString &url, const std::optional<SourceLogin> &login)
{
    // An address without placeholders needs no login and is returned as it is; nullopt is kept for
    // one that cannot be completed.
    if (!url.contains(QLatin1String("{U}")) && !url.contains(QLatin1String("{P}")))
        return url;
    // A placeholder stands for the login of the server the address points to, never another's.
    if (!login || login->username.isEmpty() || login->password.isEmpty() || !sameOrigin(url, login->server))
        return std::nullopt;
    // As encodeURIComponent: everything but A-Z a-z 0-9 - _ . ! ~ * ' ( ) is percent-encoded.
    const QByteArray keep = "!~*'()";
    QString out = url;
    // Braces are percent-encoded too, so a username that happens to contain "{P}" is not caught by
    // the second replacement.
    out.replace(QLatin1String("{U}"), QString::fromLatin1(QUrl::toPercentEncoding(login->username, keep)));
    out.replace(QLatin1String("{P}"), QString::fromLatin1(QUrl::toPercentEncoding(login->password, keep)));
    return out;
}

QStringList LibraryStore::myList() const
{
    return newestFirst(store(MyList));
}

bool LibraryStore::inMyList(const QString &key) const
{
    return store(MyList).contains(key);
}

void LibraryStore::toggleMyList(const QString &key)
{
    KvStore &s = store(MyList);
    // Membership is the presence of the key; the value is the time it was added, which myList
    // sorts by.
    if (s.contains(key))
        s.remove(key);
    else
        s.put(key, m_clock.nowMs());
    Q_EMIT changed();
}

QStringList LibraryStore::favouriteChannels() const
{
    // Unlike myList, this keeps the order in which channels were added and ignores the stored
    // times.
    return store(Favourites).keys();
}

bool LibraryStore::isFavouriteChannel(const QString &key) const
{
    return store(Favourites).contains(key);
}

void LibraryStore::toggleFavouriteChannel(const QString &key)
{
    KvStore &s = store(Favourites);
    if (s.contains(key))
        s.remove(key);
    else
        s.put(key, m_clock.nowMs());
    Q_EMIT changed();
}

void LibraryStore::markChannelWatched(const QString &key, bool kids)
{
    KvStore &s = store(kids ? RecentKids : Recent);
    s.put(key, m_clock.nowMs());
    if (s.keys().size() > kRecentKept) {
        QStringList oldest = newestFirst(s);
        std::reverse(oldest.begin(), oldest.end());
        // The new channel is already stored, so a full list of 40 becomes 41 and loses one. The
        // reversed list puts the oldest first, and those are the ones removed.
        const qsizetype excess = oldest.size() - kRecentKept;
        for (qsizetype i = 0; i < excess; ++i)
            s.remove(oldest[i]);
    }
    Q_EMIT changed();
}

QStringList LibraryStore::recentChannelsFor(bool kids) const
{
    return newestFirst(store(kids ? RecentKids : Recent)).mid(0, kRecentShown);
}

void LibraryStore::markHistory(const WatchHistoryEntry &entry)
{
    KvStore &s = store(History);
    s.put(entry.key, entry.toJson());
    if (s.keys().size() > kHistoryLimit) {
        // This list is a separate copy sorted newest first, so removing from the store while
        // walking it is fine. With 251 readable entries, indexes 200 to 250 go and 200 remain.
        const QList<WatchHistoryEntry> all = watchHistory();
        for (qsizetype i = kHistoryKept; i < all.size(); ++i)
            s.remove(all[i].key);
    }
    Q_EMIT changed();
}

QList<WatchHistoryEntry> LibraryStore::watchHistory() const
{
    const KvStore &s = store(History);
    QList<WatchHistoryEntry> out;
    for (const QString &key : s.keys()) {
        // Entries that cannot be read are skipped rather than removed from the store.
        if (std::optional<WatchHistoryEntry> e = WatchHistoryEntry::fromJson(key, s.get(key)))
            out.append(*e);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const WatchHistoryEntry &a, const WatchHistoryEntry &b) { return a.updatedMs > b.updatedMs; });
    return out;
}

void LibraryStore::hideFromHistory(const QString &key)
{
    // Nothing records that the title was hidden, so a later markHistory with the same key brings
    // it back.
    store(History).remove(key);
    Q_EMIT changed();
}
