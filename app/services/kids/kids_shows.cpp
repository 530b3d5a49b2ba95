/*
 * Turns the flat list of saved "link:" texts into shows and decides which of them a child sees. A
 * link gives a video id, the id gives a show from the reviewed map or else from the parent's
 * names, and group() collects links by that show. visible() and homePicks() put the saved texts
 * through one shared filter, and shown() groups what visible() leaves. Nothing is cached here:
 * each query reads the settings store again, while name() and setShown() write to it only when
 * something changes.
 */
#include "services/kids/kids_shows.h"

#include "services/settings/settings_store.h"
#include "services/settings/text_set.h"
#include "services/updates/youtube_links.h"

#include <QSet>

namespace {

const QString kLinkPrefix = QStringLiteral("link:");

// The address of a "link:" text: the rest cut at its last "|".
QString linkAddress(const QString &link)
{
    // Cuts the prefix by length alone, so the caller must have checked that the text begins with
    // it.
    const QString rest = link.mid(kLinkPrefix.size());
    const qsizetype bar = rest.lastIndexOf(QLatin1Char('|'));
    return bar < 0 ? rest : rest.left(bar);
}

QSet<QString> setOfTexts(const QStringList &texts)
{
    return QSet<QString>(texts.begin(), texts.end());
}

// The filter that visible() and homePicks() share: none when every text passes.
class KidsPickFilter
{
public:
    // Reads the settings once, so passes() costs only lookups per link. The filter is a snapshot
    // and does not follow later changes to the store.
    KidsPickFilter(const SettingsStore &store, const QString &scope)
        : m_youtube(KidsShows::youtubeOn(store, scope)),
          m_hidden(setOfTexts(store.kids().kidsHiddenShows(scope))),
          m_gone(store.kidsTime().kidsGoneVideos()), m_named(KidsShows::named(store, scope))
    {
    }

    // The parent's names need no test here, as they matter only when some show is hidden.
    bool passesAll() const { return m_youtube && m_hidden.isEmpty() && m_gone.isEmpty(); }

    bool passes(const QString &text) const
    {
        // Texts of another kind, empty ones included, are not judged by this filter.
        if (!text.startsWith(kLinkPrefix))
            return true;
        const std::optional<QString> id = KidsShows::videoId(text);
        if (id && (!m_youtube || m_gone.contains(*id)))
            return false;
        const std::optional<QString> show = KidsShows::showOf(text, m_named);
        // An unnamed video has the show "", so a hidden "" hides all videos without a name. A link
        // without a video id has no show at all and passes.
        return !(show && m_hidden.contains(*show));
    }

private:
    const bool m_youtube;
    const QSet<QString> m_hidden;
    const QSet<QString> m_gone;
    const KidsNamedShows m_named;
};

} // namespace

KidsLink::KidsLink(QString url, QString name) : m_url(std::move(url)), m_name(std::move(name))
{
}

KidsLink KidsLink::parse(const QString &entry)
{
    const QString rest = entry.startsWith(kLinkPrefix) ? entry.mid(kLinkPrefix.size()) : entry;
    // The last bar is the divider because an address may hold bars itself: "link:u|a|b" gives the
    // address "u|a" and the name "b".
    const qsizetype bar = rest.lastIndexOf(QLatin1Char('|'));
    QString url = bar < 0 ? rest : rest.left(bar);
    QString name = bar < 0 ? QString() : rest.mid(bar + 1).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("YouTube Kids");
    return KidsLink(std::move(url), std::move(name));
}

QString KidsLink::stored() const
{
    QString name = m_name;
    // A bar left in the name would move the split in parse(): "A|B" would come back as "B", with
    // "|A" stuck to the address.
    name.replace(QLatin1Char('|'), QLatin1Char(' '));
    return kLinkPrefix + m_url + QLatin1Char('|') + name;
}

std::optional<QString> KidsNamedShows::of(const QString &videoId) const
{
    const auto found = names.constFind(videoId);
    if (found == names.constEnd())
        return std::nullopt;
    return *found;
}

void KidsNamedShows::set(const QString &videoId, const QString &name)
{
    // Must be tested before the insert below, or the id would always look known and never reach
    // ids, and entries() would leave it out.
    if (!names.contains(videoId))
        ids.append(videoId);
    names.insert(videoId, name);
}

QStringList KidsNamedShows::entries() const
{
    QStringList out;
    out.reserve(ids.size());
    for (const QString &id : ids)
        out << id + QLatin1Char('|') + names.value(id);
    return out;
}

const QHash<QString, QString> &KidsShows::builtInShows()
{
    return KidsDiscovery::reviewedShows();
}

std::optional<QString> KidsShows::videoId(const QString &link)
{
    if (!link.startsWith(kLinkPrefix))
        return std::nullopt;
    return youtubeVideoId(linkAddress(link));
}

std::optional<QString> KidsShows::showOf(const QString &link, const KidsNamedShows &named)
{
    const std::optional<QString> id = videoId(link);
    if (!id)
        return std::nullopt;
    // The reviewed show comes first, so a name the parent stored for a video stops counting once
    // that video is in the reviewed list.
    const QHash<QString, QString> &reviewed = builtInShows();
    const auto found = reviewed.constFind(*id);
    if (found != reviewed.constEnd())
        return *found;
    return named.of(*id).value_or(QString());
}

KidsNamedShows KidsShows::named(const SettingsStore &store, const QString &scope)
{
    KidsNamedShows named;
    for (const QString &entry : store.kids().kidsVideoShows(scope)) {
        // Splits at the first bar, unlike a link, since here the id stands in front; further bars
        // stay in the name. Entries with no bar or an empty id are skipped, and for a repeated id
        // the later name wins in the earlier place.
        const qsizetype bar = entry.indexOf(QLatin1Char('|'));
        if (bar <= 0)
            continue;
        named.set(entry.left(bar), entry.mid(bar + 1));
    }
    return named;
}

bool KidsShows::youtubeOn(const SettingsStore &store, const QString &scope)
{
    // A stored choice decides even when it is false; the saved links are looked at only while
    // nothing has been chosen.
    if (const std::optional<bool> chosen = store.kids().kidsYoutube())
        return *chosen;
    const QHash<QString, QString> &reviewed = builtInShows();
    for (const QString &link : store.kids().kidsPlaylistPicks(scope)) {
        const std::optional<QString> id = videoId(link);
        if (id && !reviewed.contains(*id))
            return true;
    }
    return false;
}

QStringList KidsShows::visible(const SettingsStore &store, const QString &scope)
{
    const QStringList saved = store.kids().kidsPlaylistPicks(scope);
    const KidsPickFilter filter(store, scope);
    if (filter.passesAll())
        return saved;
    QStringList out;
    for (const QString &text : saved) {
        if (filter.passes(text))
            out << text;
    }
    return out;
}

QStringList KidsShows::homePicks(const SettingsStore &store, const QString &scope)
{
    QStringList picks = store.kids().kidsPicks();
    const KidsPickFilter filter(store, scope);
    if (filter.passesAll())
        return picks;
    for (QString &text : picks) {
        // Blanked rather than removed, so the other picks keep their positions.
        if (!filter.passes(text))
            text.clear();
    }
    return picks;
}

QList<KidsShow> KidsShows::group(const QStringList &links, const KidsNamedShows &named)
{
    QList<KidsShow> shows;
    // Holds positions rather than pointers, because appending to shows may move its elements.
    QHash<QString, qsizetype> where;
    for (const QString &link : links) {
        if (!link.startsWith(kLinkPrefix))
            continue;
        // Links without a video id share the "" show with videos nobody has named.
        const QString show = showOf(link, named).value_or(QString());
        const auto found = where.constFind(show);
        if (found == where.constEnd()) {
            where.insert(show, shows.size());
            shows.append(KidsShow{show, {link}});
        } else {
            shows[*found].links.append(link);
        }
    }
    return shows;
}

QList<KidsShow> KidsShows::all(const SettingsStore &store, const QString &scope)
{
    return group(store.kids().kidsPlaylistPicks(scope), named(store, scope));
}

QList<KidsShow> KidsShows::shown(const SettingsStore &store, const QString &scope)
{
    return group(visible(store, scope), named(store, scope));
}

QList<KidsShow> KidsShows::folders(const QList<KidsShow> &shows)
{
    // Filled with every show name before any splitting, so a folder cannot take the name of a show
    // that comes later in the list.
    QSet<QString> taken;
    for (const KidsShow &show : shows)
        taken.insert(show.name);
    QList<KidsShow> out;
    for (const KidsShow &show : shows) {
        if (show.links.size() <= kFolderSize) {
            out.append(show);
            continue;
        }
        // With 50 links show X becomes X with 24, "X 2" with 24 and "X 3" with 2. If a show "X 2"
        // already exists, the second folder is "X 2 ·".
        for (qsizetype start = 0, k = 1; start < show.links.size(); start += kFolderSize, ++k) {
            QString name = show.name;
            if (k > 1) {
                name = show.name + QLatin1Char(' ') + QString::number(k);
                while (taken.contains(name))
                    name += QStringLiteral(" \u00B7");
                taken.insert(name);
            }
            out.append(KidsShow{name, show.links.mid(start, kFolderSize)});
        }
    }
    return out;
}

QString KidsShows::clean(const QJsonValue &value)
{
    return value.isString() ? clean(value.toString()) : QString();
}

QString KidsShows::clean(const QString &value)
{
    QString text = collapseTitleText(value);
    // Trimmed again because the cut can fall just after a space.
    if (text.size() > kMaxShowNameChars)
        text = text.left(kMaxShowNameChars).trimmed();
    return text;
}

// The texts are taken by value so they live across the await; the store is a reference and must
// outlive the task.
QCoro::Task<void> KidsShows::name(SettingsStore &store, QString scope, QString videoId, QString name)
{
    const QString cleaned = clean(name);
    if (cleaned.isEmpty() || builtInShows().contains(videoId))
        co_return;
    KidsNamedShows shows = named(store, scope);
    if (shows.of(videoId) == cleaned)
        co_return;
    shows.set(videoId, cleaned);
    // The whole list is written back from its parsed form, so entries that named() skipped are
    // gone after this write.
    auto write = store.kids().setKidsVideoShows(scope, shows.entries());
    co_await std::move(write);
}

QCoro::Task<bool> KidsShows::setShown(SettingsStore &store, QString scope, QString show, bool shown)
{
    bool known = false;
    for (const KidsShow &group : all(store, scope))
        known = known || group.name == show;
    if (!known)
        co_return false;
    TextSet hidden = TextSet::fromList(store.kids().kidsHiddenShows(scope));
    // Hiding adds the name and showing removes it. Asking for the state the show already has
    // stores nothing, yet the answer is still true.
    const bool changed = shown ? hidden.remove(show) : hidden.insert(show);
    if (changed) {
        auto write = store.kids().setKidsHiddenShows(scope, hidden.values());
        co_await std::move(write);
    }
    co_return true;
}

KidsDiscoveryList KidsShows::notYetGiven(const SettingsStore &store, const QString &scope, const QString &show,
                                         const QString &region, const QString &language)
{
    QSet<QString> given;
    for (const QString &link : store.kids().kidsPlaylistPicks(scope)) {
        // Only the id is kept, so a saved video counts as given whatever its display name. Ids
        // seen as starters are added below, so a video that was offered and is no longer saved
        // does not come back.
        if (const std::optional<QString> id = videoId(link))
            given.insert(*id);
    }
    given.unite(setOfTexts(store.kids().kidsStartersSeen(scope)));
    KidsDiscoveryList out;
    for (const KidsDiscoveryEntry &entry : KidsDiscovery::forLocale(region, language)) {
        if (entry.source() == show && !given.contains(entry.id()))
            out.append(entry);
    }
    return out;
}

std::optional<QString> KidsShows::stillOf(const QString &link)
{
    const std::optional<QString> id = videoId(link);
    if (!id)
        return std::nullopt;
    return youtubeStillUrl(*id);
}

std::optional<QString> KidsShows::picture(const KidsShow &show)
{
    // Links without a video id are passed over, so the picture may come from a later link.
    for (const QString &link : show.links) {
        if (std::optional<QString> still = stillOf(link))
            return still;
    }
    return std::nullopt;
}
