/*
 * Builds the ordered list of destinations for the shell and works out which of them the bottom bar
 * shows, and under what text. shellDestinations() chooses one of three lists from the form factor
 * and mode, or an empty one for Kids mode. Entries are referred to by position, so an index from
 * destinationIndex() or barList() is only good for the list it was taken from. The English labels
 * are compared as literals, so renaming one means changing these comparisons too.
 */
#include "ui/screens/shell/destinations.h"

namespace {

Glyph outlined(const char *name)
{
    return {QString::fromLatin1(name), GlyphStyle::outlined};
}

Glyph rounded(const char *name)
{
    return {QString::fromLatin1(name), GlyphStyle::rounded};
}

// One glyph name serves both states: outlined at rest, rounded when selected.
Destination dest(const char *label, const char *glyph, DestPage page, DestAction action = DestAction::none)
{
    return Destination{QString::fromUtf8(label), outlined(glyph), rounded(glyph), page, action};
}

// Rounded in both states, so here the glyph's style does not tell whether it is selected.
Destination search(DestPage page)
{
    Destination d = dest("Search", "search", page);
    d.icon = rounded("search");
    return d;
}

Destination settings()
{
    Destination d = dest("Settings", "settings", DestPage::settings);
    d.pinned = true;
    return d;
}

} // namespace

QString destinationPageName(DestPage page)
{
    // There is no default label, so a compiler that warns about unhandled enum values points here
    // when a page is added.
    switch (page) {
    case DestPage::dashboard: return QStringLiteral("Home dashboard");
    case DestPage::filmHome: return QStringLiteral("Film home");
    case DestPage::live: return QStringLiteral("Live TV");
    case DestPage::sport: return QStringLiteral("Sport");
    case DestPage::movies: return QStringLiteral("Movies");
    case DestPage::series: return QStringLiteral("Series");
    case DestPage::search: return QStringLiteral("Search");
    case DestPage::filmSearch: return QStringLiteral("Search films and series");
    case DestPage::settings: return QStringLiteral("Settings");
    case DestPage::recordings: return QStringLiteral("Recordings");
    case DestPage::none: break;
    }
    return {};
}

// Home and Search each stand for two pages, so a title cannot identify a page;
// destinationPageName() can.
QString destinationPageTitle(DestPage page)
{
    switch (page) {
    case DestPage::dashboard:
    case DestPage::filmHome: return QStringLiteral("Home");
    case DestPage::live: return QStringLiteral("Live TV");
    case DestPage::sport: return QStringLiteral("Sport");
    case DestPage::movies: return QStringLiteral("Movies");
    case DestPage::series: return QStringLiteral("Series");
    case DestPage::search:
    case DestPage::filmSearch: return QStringLiteral("Search");
    case DestPage::settings: return QStringLiteral("Settings");
    case DestPage::recordings: return QStringLiteral("Recordings");
    case DestPage::none: break;
    }
    return {};
}

QList<Destination> shellDestinations(FormFactor form, const QString &mode, bool kidsMode, bool phoneRemoteEnabled)
{
    if (kidsMode)
        return {};
    if (form == FormFactor::phone || form == FormFactor::tablet) {
        Destination remote = dest("Remote", "settings_remote", DestPage::none, DestAction::remote);
        // Hidden rather than left out, so Settings stays at position 6 whether the remote is
        // enabled or not.
        remote.visible = phoneRemoteEnabled;
        return {dest("Home", "home", DestPage::dashboard), dest("Live TV", "live_tv", DestPage::live),
                dest("Movies", "movie", DestPage::movies),  dest("Series", "tv", DestPage::series),
                search(DestPage::search),                   remote,
                settings()};
    }
    // Every mode other than "vod" gets the live list further down.
    if (mode == QLatin1String("vod")) {
        // The label is that of the live page's entry elsewhere, but this one has no page and only
        // switches the mode.
        Destination live = dest("Live TV", "live_tv", DestPage::none, DestAction::switchToLive);
        live.standOut = true;
        return {dest("Home", "home", DestPage::filmHome), dest("Movies", "movie", DestPage::movies),
                dest("Series", "tv", DestPage::series), search(DestPage::filmSearch), live, settings()};
    }
    // The line breaks are part of the label and so of its identity; barLabel() shortens it for the
    // bar.
    Destination films = dest("Movies\n&\nShows", "movie", DestPage::none, DestAction::switchToFilms);
    films.standOut = true;
    // Written out in full because its two glyphs differ in name, which dest() cannot express.
    Destination favourites{QStringLiteral("Favourites"), rounded("star_outline"), rounded("star"), DestPage::none,
                           DestAction::favourites};
    return {dest("Home", "dashboard", DestPage::dashboard),
            dest("Live TV", "live_tv", DestPage::live),
            dest("Sport", "sports_soccer", DestPage::sport),
            search(DestPage::search),
            films,
            favourites,
            dest("Kids", "child_care", DestPage::none, DestAction::kids),
            settings()};
}

int destinationIndex(const QList<Destination> &dests, const QString &label)
{
    for (int i = 0; i < dests.size(); ++i) {
        if (dests[i].label == label)
            return i;
    }
    return -1;
}

QList<int> barList(const QList<Destination> &dests, FormFactor form)
{
    QList<int> list;
    for (int i = 0; i < dests.size(); ++i) {
        const Destination &d = dests[i];
        if (d.visible && d.label != QLatin1String("Settings") && (d.hasPage() || d.hasAction()))
            list.append(i);
    }
    const bool touch = form == FormFactor::phone || form == FormFactor::tablet;
    // The live list leaves seven entries without Settings, so Favourites and Kids go and positions
    // 0 to 4 remain. The "vod" list leaves exactly five and is not cut.
    if (!touch && list.size() > 5) {
        list.removeIf([&](int i) {
            return dests[i].label == QLatin1String("Favourites") || dests[i].label == QLatin1String("Kids");
        });
    }
    return list;
}

QString barLabel(const QString &label, FormFactor form)
{
    const bool touch = form == FormFactor::phone || form == FormFactor::tablet;
    if (touch && label == QLatin1String("Live TV"))
        return QStringLiteral("Live");
    // Must come before the general replacement, which would turn this label into "Movies & Shows".
    if (label.startsWith(QLatin1String("Movies\n")))
        return QStringLiteral("Movies");
    return QString(label).replace(QLatin1Char('\n'), QLatin1Char(' '));
}
