/*
 * Turns a stored slot value into the tile the home shows: label, icon, subtitle and the action to
 * run. slotTile() compares the value with the fixed names, then with the "app:", "group:" and
 * "channel:" prefixes, and falls back to the tile for adding a shortcut. Channel counts come from
 * a DashLiveFacts, whose update() has to run before the tiles are made, or they describe an older
 * channel list. Actions are plain data; nothing is carried out here.
 */
#include "ui/screens/home/dash_slots.h"

#include "i18n.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/live_lists.h"
#include "state/sources.h"

namespace {

using Kind = DashAction::Kind;

DashAction openLive(const QString &view, std::optional<QString> group = std::nullopt)
{
    DashAction a;
    a.kind = Kind::openLive;
    a.view = view;
    a.group = std::move(group);
    return a;
}

DashAction simple(Kind kind)
{
    DashAction a;
    a.kind = kind;
    return a;
}

Glyph icon(const char *name)
{
    return Glyph{QString::fromLatin1(name), GlyphStyle::rounded};
}

// The label is translated here but the subtitle is not, so callers pass a subtitle that is already
// translated.
DashTileData tile(const QString &label, const char *glyph, const QString &subtitle, DashAction action)
{
    return DashTileData{Luro::tr(label), icon(glyph), subtitle, std::move(action), false};
}

DashTileData emptyTile(int index)
{
    DashAction change = simple(Kind::changeSlot);
    // Carries the slot's own index, so the action tells which slot to change.
    change.index = index;
    return DashTileData{Luro::tr(QStringLiteral("Add a shortcut")), icon("add"), Luro::tr(QStringLiteral("Press to choose")),
                        change, true};
}

// "Nothing here yet" while nothing is added, else the channel count.
QString channelsOrNothing(AppState &state, qsizetype count)
{
    if (state.catalogues().nothingAddedYet())
        return Luro::tr(QStringLiteral("Nothing here yet"));
    return Luro::trChannels(count);
}

QList<MediaItem> firstTwo(const QList<MediaItem> &channels)
{
    // mid() stops at the end of the list, so one channel or none gives a shorter list and no
    // error.
    return channels.mid(0, 2);
}

qsizetype indexOfKey(const QList<MediaItem> &channels, const QString &key)
{
    for (qsizetype i = 0; i < channels.size(); ++i) {
        if (channels[i].key() == key)
            return i;
    }
    return -1;
}

// The channel's playlist: the favourites when it is one of them, else every live channel; a
// channel in neither plays alone.
DashAction playChannel(AppState &state, const DashLiveFacts &live, const MediaItem &channel)
{
    DashAction a = simple(Kind::playChannel);
    const QList<MediaItem> favourites = state.liveLists().favouriteChannels();
    const qsizetype inFavourites = indexOfKey(favourites, channel.key());
    if (inFavourites >= 0) {
        a.channels = favourites;
        a.index = int(inFavourites);
        return a;
    }
    const qsizetype inLive = indexOfKey(live.channels(), channel.key());
    // A channel in neither list becomes a playlist of one. Its lookup result of -1 is raised to 0
    // on the next line, which is its position in that list.
    a.channels = inLive >= 0 ? live.channels() : QList<MediaItem>{channel};
    a.index = int(qMax<qsizetype>(inLive, 0));
    return a;
}

} // namespace

// Compares lists by buffer address and size instead of by element, which relies on QList sharing
// its data between copies. Since m_channels holds a share of the buffer, the address cannot be
// reused by another list, and a write to the state's own copy moves that copy to a new buffer. An
// equal address and size therefore mean unchanged channels.
void DashLiveFacts::update(AppState &state)
{
    QList<MediaItem> channels = state.liveLists().liveChannels();
    const QList<MediaItem> whole = state.catalogues().parentCatalogue(MediaKind::live);
    // Worked out before the early return, because kids mode or the catalogue can change while the
    // visible list stays the same.
    m_whole = !state.kidsMode() && channels.constData() == whole.constData() && channels.size() == whole.size()
                  ? &state.catalogues()
                  : nullptr;
    if (m_made && channels.constData() == m_channels.constData() && channels.size() == m_channels.size())
        return;
    m_made = true;
    // Dropped rather than recounted; counts() makes them again when a tile first needs them.
    m_counts.reset();
    m_channels = std::move(channels);
}

bool DashLiveFacts::contains(const MediaItem &channel) const
{
    // The set below holds bare ids, so without this check a film with the same id as a live
    // channel would count as one.
    if (channel.kind() != MediaKind::live)
        return false;
    // The catalogue's own lookup spares building the id set for the whole live list.
    if (m_whole)
        return m_whole->byKey(channel.key()).has_value();
    return counts().ids.contains(channel.id());
}

// Fills the cache on first use from a const method, which is why m_counts is mutable. The returned
// reference holds until update() takes a different list.
const DashLiveFacts::Counts &DashLiveFacts::counts() const
{
    if (!m_counts) {
        Counts made;
        made.ids.reserve(m_channels.size());
        for (const MediaItem &c : std::as_const(m_channels)) {
            made.ids.insert(c.id());
            // A channel without a category adds to no group but still counts among the ids and, if
            // it has it, catch-up.
            if (const std::optional<QString> group = c.categoryId())
                ++made.groups[*group];
            made.catchup += c.hasCatchup() ? 1 : 0;
        }
        m_counts = std::move(made);
    }
    return *m_counts;
}

ExternalApp dashApp(const QString &appId)
{
    if (appId == QLatin1String("youtube"))
        return {QStringLiteral("YouTube"),
                {QStringLiteral("com.google.android.youtube.tv"), QStringLiteral("com.google.android.youtube"),
                 QStringLiteral("com.amazon.firetv.youtube")},
                QUrl(QStringLiteral("https://www.youtube.com/"))};
    if (appId == QLatin1String("youtube_kids"))
        return {QStringLiteral("YouTube Kids"),
                {QStringLiteral("com.google.android.apps.youtube.kids"), QStringLiteral("com.google.android.youtube.tvkids")},
                QUrl(QStringLiteral("https://www.youtubekids.com/"))};
    if (appId == QLatin1String("netflix"))
        return {QStringLiteral("Netflix"),
                {QStringLiteral("com.netflix.mediaclient"), QStringLiteral("com.netflix.ninja")},
                QUrl(QStringLiteral("https://play.google.com/store/apps/details?id=com.netflix.mediaclient"))};
    // This app has no web address, unlike the known ones above.
    if (appId == QLatin1String("clipbox"))
        return {QStringLiteral("ClipBox"), {QStringLiteral("org.clipbox.player")}, std::nullopt};
    // An id that matches none of the names is taken as a package name.
    return appFromPackage(appId);
}

// The order of the tests settles which text wins. The fixed names contain no colon, so they cannot
// clash with the prefixes; a value that matches nothing, including an empty one, reaches
// emptyTile() at the end.
DashTileData slotTile(AppState &state, const DashLiveFacts &live, const QString &value, int index, int sportOnNow)
{
    if (value == QLatin1String("live"))
        return tile(QStringLiteral("Live TV"), "live_tv", channelsOrNothing(state, live.channels().size()),
                    openLive(QStringLiteral("saved")));
    if (value == QLatin1String("guide"))
        return tile(QStringLiteral("TV Guide"), "grid_on", Luro::tr(QStringLiteral("What's on now & next")),
                    openLive(QStringLiteral("guide")));
    if (value == QLatin1String("sport"))
        return tile(QStringLiteral("Sport"), "sports_soccer",
                    sportOnNow < 1 ? Luro::tr(QStringLiteral("Matches & races today"))
                                   : Luro::tr(QStringLiteral("{0} on now"), {sportOnNow}),
                    simple(Kind::sport));
    // Asking for the catch-up count makes DashLiveFacts go through all its channels once, if it
    // has not done so for this list.
    if (value == QLatin1String("catchup"))
        return tile(QStringLiteral("Catch-up"), "history", channelsOrNothing(state, live.catchupCount()),
                    openLive(QStringLiteral("list"), QStringLiteral("catchup")));
    if (value == QLatin1String("fav"))
        return tile(QStringLiteral("Favourites"), "star",
                    channelsOrNothing(state, state.liveLists().favouriteChannels().size()),
                    openLive(QStringLiteral("list"), QStringLiteral("fav")));
    if (value == QLatin1String("multiview")) {
        DashAction a = simple(Kind::multiview);
        const QList<MediaItem> favourites = state.liveLists().favouriteChannels();
        // Live channels stand in only when there are no favourites at all: a single favourite
        // gives a list of one and is not topped up.
        a.channels = firstTwo(favourites.isEmpty() ? live.channels() : favourites);
        return tile(QStringLiteral("Multiview"), "grid_view", Luro::tr(QStringLiteral("Two or four channels at once")), a);
    }
    if (value == QLatin1String("movies")) {
        // Having nothing added is tested before the missing film source, so a new user sees the
        // general text first. The chosen text is still the untranslated one and is translated once
        // in the call below.
        const QString subtitle = state.catalogues().nothingAddedYet() ? QStringLiteral("Nothing here yet")
                               : !state.sources().vod()               ? QStringLiteral("Add a movies login")
                                                                      : QStringLiteral("Films, series and what's coming soon");
        return tile(QStringLiteral("Movies & Shows"), "movie", Luro::tr(subtitle), simple(Kind::moviesAndShows));
    }
    if (value == QLatin1String("search"))
        return tile(QStringLiteral("Search"), "search", Luro::tr(QStringLiteral("Channels, programmes, films")),
                    simple(Kind::search));
    if (value == QLatin1String("kids")) {
        const qsizetype chosen = state.settings().kids().kidChannels().size();
        return tile(QStringLiteral("Kids"), "child_care",
                    chosen == 0 ? Luro::tr(QStringLiteral("Kids mode")) : Luro::trChannels(chosen), simple(Kind::kids));
    }
    if (value == QLatin1String("settings"))
        return tile(QStringLiteral("Settings"), "settings", Luro::tr(QStringLiteral("Make it yours")), simple(Kind::settings));
    if (value.startsWith(QLatin1String("app:"))) {
        DashAction a = simple(Kind::openApp);
        // mid(4) drops "app:", so "app:netflix" looks up "netflix".
        a.app = dashApp(value.mid(4));
        // The action is copied, not moved: the label parameter refers to a.app->name, and a move
        // could empty that string before tile() reads it.
        return tile(a.app->name, "open_in_new", Luro::tr(QStringLiteral("Open installed app")), a);
    }
    if (value.startsWith(QLatin1String("group:"))) {
        const QString groupId = value.mid(6);
        // Stays as the label when the group is not among the live groups; the tile is still made
        // and keeps its action.
        QString label = QStringLiteral("Channel group");
        for (const Category &g : state.liveLists().liveGroups()) {
            if (g.id == groupId) {
                label = g.name;
                break;
            }
        }
        // A group without channels in the current list counts as 0, because the hash returns a
        // default value for an unknown key.
        return tile(label, "folder", Luro::trChannels(live.countIn(groupId)), openLive(QStringLiteral("list"), groupId));
    }
    if (value.startsWith(QLatin1String("channel:"))) {
        // A channel that is not found falls through to the tile for adding a shortcut. When found,
        // its name bypasses tile(), so it is passed through bidi() and not looked up as a
        // translation.
        if (const std::optional<MediaItem> channel = state.catalogues().byKey(value.mid(8)))
            return DashTileData{Luro::bidi(channel->name()), icon("play_arrow"), Luro::tr(QStringLiteral("Play now")),
                                playChannel(state, live, *channel), false};
    }
    return emptyTile(index);
}
