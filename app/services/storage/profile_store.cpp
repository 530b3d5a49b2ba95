/*
 * Turns stored JSON objects, each under a profile id, into profile values and back, and manages
 * the whole set in one key-value store. Reads parse the store's entries afresh, and an entry that
 * does not parse is skipped but left stored, so counts of keys and counts of profiles can differ.
 * Each change is put, flushed and only then announced with changed(). init() has to finish first,
 * since it loads the store and makes sure there is a profile to start with.
 */
#include "services/storage/profile_store.h"

#include "platform/clock.h"
#include "platform/ecma_regex.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// 32 characters, without the letters l and o and the digits 0 and 1. isValidId() tests against the
// same text, so taking a character out would make stored profiles whose id has it unreadable.
const QString kIdAlphabet = QStringLiteral("abcdefghijkmnpqrstuvwxyz23456789");
const QString kStoreName = QStringLiteral("profiles_v1");
const QString kSuffixPrefix = QStringLiteral("__p_");

// A JSON number truncated toward zero; nullopt for anything else. Absent/null reads as 0.
std::optional<qint64> profileWholeNumber(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return 0;
    if (!value.isDouble())
        return std::nullopt;
    // 1.9 becomes 1 and -1.9 becomes -1.
    const double d = std::trunc(value.toDouble());
    constexpr double kLimit = 9007199254740992.0; // 2^53
    // The clamp comes before the cast because converting a double outside the range of qint64 is
    // undefined behaviour.
    return qint64(std::clamp(d, -kLimit, kLimit));
}

} // namespace

bool Profile::isValidId(const QString &id)
{
    if (id.size() != kIdLength)
        return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) { return kIdAlphabet.contains(c); });
}

bool Profile::isValidStoreSuffix(const QString &suffix)
{
    // "__p_abc234" passes; "__p_" alone fails on the id length, and a path separator fails because
    // it is not in the alphabet.
    return suffix.isEmpty() || (suffix.startsWith(kSuffixPrefix) && isValidId(suffix.mid(kSuffixPrefix.size())));
}

std::optional<Profile> Profile::fromJson(const QString &id, const QJsonValue &value)
{
    if (!isValidId(id) || !value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue name = o.value(QLatin1String("name"));
    if (!name.isString() || name.toString().isEmpty())
        return std::nullopt;
    const std::optional<qint64> colour = profileWholeNumber(o.value(QLatin1String("colour")));
    const std::optional<qint64> created = profileWholeNumber(o.value(QLatin1String("created")));
    const std::optional<qint64> updated = profileWholeNumber(o.value(QLatin1String("updated")));
    const QJsonValue palette = o.value(QLatin1String("palette"));
    // Absent or null numbers have already become 0 here, so only a value of the wrong type, such
    // as text for the colour, rejects the entry.
    if (!colour || !created || !updated || !(palette.isString() || palette.isNull() || palette.isUndefined()))
        return std::nullopt;
    Profile p;
    p.m_id = id;
    p.m_name = name.toString();
    // A colour beyond int is pinned to the nearest end, so 3000000000 reads as 2147483647.
    p.m_colour = int(std::clamp<qint64>(*colour, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    // Only a JSON true counts: 1, "true" or a missing field reads as false and does not reject the
    // entry. The other two flags follow the same rule.
    p.m_kids = o.value(QLatin1String("kids")) == QJsonValue(true);
    p.m_locked = o.value(QLatin1String("locked")) == QJsonValue(true);
    if (palette.isString())
        p.m_palette = palette.toString();
    p.m_legacy = o.value(QLatin1String("legacy")) == QJsonValue(true);
    p.m_created = *created;
    p.m_updated = *updated;
    return p;
}

QJsonObject Profile::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("name"), m_name);
    o.insert(QLatin1String("colour"), m_colour);
    o.insert(QLatin1String("kids"), m_kids);
    o.insert(QLatin1String("locked"), m_locked);
    // Left out when unset, so that fromJson() gives back an unset palette and not an empty one.
    if (m_palette)
        o.insert(QLatin1String("palette"), *m_palette);
    if (m_legacy)
        o.insert(QLatin1String("legacy"), true);
    o.insert(QLatin1String("created"), m_created);
    o.insert(QLatin1String("updated"), m_updated);
    return o;
}

Profile Profile::copyWith(const ProfileChanges &changes, const Clock &clock) const
{
    Profile p = *this;
    if (changes.colour)
        p.m_colour = *changes.colour;
    if (changes.kids)
        p.m_kids = *changes.kids;
    if (changes.locked)
        p.m_locked = *changes.locked;
    if (changes.name)
        p.m_name = *changes.name;
    // An empty field means keep, so a palette can be replaced this way but not cleared.
    if (changes.palette)
        p.m_palette = *changes.palette;
    // The time moves on even when no field was given.
    p.m_updated = clock.nowMs();
    return p;
}

Profile Profile::copyWith(const ProfileChanges &changes) const
{
    return copyWith(changes, Clock::system());
}

QString Profile::storeSuffix() const
{
    // The id was checked when the profile was made; this is a second line of defence.
    if (m_legacy || !isValidId(m_id))
        return QString();
    return kSuffixPrefix + m_id;
}

// The clock is held by reference and must outlive the store. An empty idSource is replaced by
// newId, so m_idSource can be called without a test.
ProfileStore::ProfileStore(const Clock &clock, std::function<QString()> idSource, QObject *parent)
    : QObject(parent), m_clock(clock), m_idSource(idSource ? std::move(idSource) : &ProfileStore::newId),
      m_store(std::make_unique<KvStore>(kStoreName))
{
}

ProfileStore::ProfileStore(const Clock &clock, QObject *parent) : ProfileStore(clock, {}, parent) {}

ProfileStore::ProfileStore(QObject *parent) : ProfileStore(Clock::system(), parent) {}

ProfileStore::~ProfileStore() = default;

QCoro::Task<void> ProfileStore::init(QString firstProfileName)
{
    co_await m_store->load();
    // Entries that do not read stay in the store, but they are no profile to start with.
    if (!all().isEmpty())
        co_return;
    Profile first;
    first.m_id = unusedId();
    first.m_name = firstProfileName;
    // Legacy gives this profile the empty store suffix, so its data lives under the plain store
    // names.
    first.m_legacy = true;
    first.m_created = first.m_updated = m_clock.nowMs();
    m_store->put(first.m_id, first.toJson());
    co_await m_store->flush();
    Q_EMIT changed();
}

QList<Profile> ProfileStore::all() const
{
    QList<Profile> out;
    for (const QString &id : m_store->keys()) {
        if (std::optional<Profile> p = Profile::fromJson(id, m_store->get(id)))
            out.append(*p);
    }
    // Ids are unique keys, so they settle equal times and the order is the same on each call;
    // usable() depends on that.
    std::stable_sort(out.begin(), out.end(), [](const Profile &a, const Profile &b) {
        if (a.created() != b.created())
            return a.created() < b.created();
        return a.id() < b.id();
    });
    return out;
}

std::optional<Profile> ProfileStore::byId(const QString &id) const
{
    if (id.isEmpty() || !m_store->contains(id))
        return std::nullopt;
    return Profile::fromJson(id, m_store->get(id));
}

QCoro::Task<void> ProfileStore::save(Profile profile)
{
    // A profile removed in the meantime is not brought back by a late save.
    if (!m_store->contains(profile.id()))
        co_return;
    ProfileChanges changes;
    changes.name = cleanName(profile.name());
    const Profile stored = profile.copyWith(changes, m_clock);
    m_store->put(stored.id(), stored.toJson());
    co_await m_store->flush();
    Q_EMIT changed();
}

QCoro::Task<Profile> ProfileStore::add(int colour, QString name, bool kids)
{
    Profile p;
    p.m_id = unusedId();
    p.m_name = cleanName(name);
    p.m_colour = colour;
    p.m_kids = kids;
    p.m_palette = QStringLiteral("luro_onyx");
    p.m_created = p.m_updated = m_clock.nowMs();
    // Stored whatever the number of profiles; a caller that must keep the limit asks canAdd()
    // first.
    m_store->put(p.m_id, p.toJson());
    co_await m_store->flush();
    Q_EMIT changed();
    co_return p;
}

QCoro::Task<bool> ProfileStore::remove(QString id)
{
    // This counts stored keys, readable or not. With one readable and one unreadable entry it lets
    // both ids through, and the check below then refuses only the readable one.
    if (m_store->keys().size() <= 1 || !m_store->contains(id))
        co_return false;
    // Unreadable entries count as stored but are no profile: the last readable one stays.
    const QList<Profile> profiles = all();
    const bool readable = std::any_of(profiles.begin(), profiles.end(), [&](const Profile &p) { return p.id() == id; });
    if (readable && profiles.size() <= 1)
        co_return false;
    m_store->remove(id);
    co_await m_store->flush();
    Q_EMIT changed();
    co_return true;
}

QString ProfileStore::newId()
{
    // QRandomGenerator::system() draws from the operating system's secure source.
    QString id;
    id.reserve(Profile::kIdLength);
    // The bound is exclusive, so the index runs from 0 to 31.
    for (int i = 0; i < Profile::kIdLength; ++i)
        id += kIdAlphabet.at(int(QRandomGenerator::system()->bounded(quint32(kIdAlphabet.size()))));
    return id;
}

QString ProfileStore::unusedId() const
{
    // Any stored key counts, readable or not: a new profile never takes over another's entry.
    for (;;) {
        QString id = m_idSource();
        // A source that yields a malformed id is overruled, because fromJson() would refuse an
        // entry stored under it.
        if (!Profile::isValidId(id))
            id = newId();
        if (!m_store->contains(id))
            return id;
    }
}

QString ProfileStore::cleanName(const QString &name)
{
    static const QRegularExpression kSpaces = Ecma::regex(u"\\s+");
    static const QRegularExpression kEnds = Ecma::regex(u"^\\s+|\\s+$");
    QString out = name;
    // The ends go first; otherwise the next step would turn them into single spaces. "  Anna
    // Maria " becomes "Anna Maria".
    out.remove(kEnds);
    out.replace(kSpaces, QStringLiteral(" "));
    if (out.size() > kMaxNameLength) {
        // The length counts UTF-16 units, so the cut can split a surrogate pair. The half left at
        // the end is dropped, which gives 19 units.
        out.truncate(kMaxNameLength);
        if (out.back().isHighSurrogate())
            out.chop(1);
    }
    return out;
}

bool ProfileStore::canAdd() const
{
    // Unreadable entries take up no place here.
    return all().size() < kMaxProfiles;
}

bool ProfileStore::usable(const Profile &profile) const
{
    const QList<Profile> list = all();
    // Only the first kMaxProfiles in the order of all() count: with eight readable profiles the
    // six oldest are usable and the two newest are not, though they stay stored.
    for (qsizetype i = 0; i < list.size() && i < kMaxProfiles; ++i) {
        if (list[i].id() == profile.id())
            return true;
    }
    return false;
}
