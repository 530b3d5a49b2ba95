#pragma once

#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"

#include <QList>
#include <QString>

// The page a destination shows.
// recordings has no place in the rail: the home and settings pages open it.
enum class DestPage { none, dashboard, filmHome, live, sport, movies, series, search, filmSearch, settings, recordings };
// The objectName of a destination's page and its English title (before translation).
QString destinationPageName(DestPage page);
QString destinationPageTitle(DestPage page);
// What a destination without a page does when chosen.
enum class DestAction { none, switchToFilms, switchToLive, favourites, kids, remote };

// One destination of the shell. The English label is its identity.
struct Destination
{
    QString label;
    Glyph icon;
    Glyph selectedIcon;
    DestPage page = DestPage::none;
    DestAction action = DestAction::none;
    bool pinned = false;   // kept at the bottom of the side rail
    bool standOut = false; // the entry that switches mode
    bool visible = true;

    bool hasPage() const { return page != DestPage::none; }
    bool hasAction() const { return action != DestAction::none; }
};

// The shell's destinations for a form factor and mode ("live" or "vod"): none in Kids mode;
// phones and tablets have one list whatever the mode.
QList<Destination> shellDestinations(FormFactor form, const QString &mode, bool kidsMode, bool phoneRemoteEnabled);
// The position of the first destination with the label, or -1.
int destinationIndex(const QList<Destination> &dests, const QString &label);

// The positions the bottom bar shows: visible, not Settings, with a page or an action; on a TV
// or desktop Favourites and Kids go when more than five remain.
QList<int> barList(const QList<Destination> &dests, FormFactor form);
// The bottom bar's English label of a destination (before translation).
QString barLabel(const QString &label, FormFactor form);
