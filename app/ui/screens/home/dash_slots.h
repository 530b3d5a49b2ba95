#pragma once

#include "models/media.h"
#include "services/updates/app_launcher.h"
#include "ui/kit/widgets/icon_glyph.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class AppState;
class Catalogues;

// What activating a home tile does; the home screen carries it out.
struct DashAction
{
    enum class Kind { openLive, sport, multiview, moviesAndShows, search, kids, settings, openApp, playChannel, changeSlot };

    Kind kind = Kind::changeSlot;
    QString view;                 // openLive: "saved", "guide" or "list"
    std::optional<QString> group; // openLive: the group of the "list" view
    std::optional<ExternalApp> app;
    QList<MediaItem> channels; // multiview: its channels; playChannel: the playlist
    int index = 0;             // playChannel: the start in the playlist; changeSlot: the slot

};

// One shortcut tile as the home shows it: texts already translated.
struct DashTileData
{
    QString label;
    Glyph icon;
    QString subtitle;
    DashAction action;
    bool empty = false; // only the "Add a shortcut" tile

};

// The live channels the tiles count, with their keys and the count per group. The counts and
// the key set are made when first asked, and again only when the visible channel list is another
// one; while that list is the whole live catalogue, a key is looked up in the catalogue's own
// lookup instead.
class DashLiveFacts
{
public:
    // Takes the state's visible channels now.
    void update(AppState &state);

    const QList<MediaItem> &channels() const { return m_channels; }
    // Whether a channel is one of them, by its key.
    bool contains(const MediaItem &channel) const;
    int countIn(const QString &groupId) const { return counts().groups.value(groupId); }
    qsizetype catchupCount() const { return counts().catchup; }

private:
    struct Counts
    {
        QSet<QString> ids; // every channel is live: the id stands for the key
        QHash<QString, int> groups;
        qsizetype catchup = 0;
    };
    const Counts &counts() const;

    QList<MediaItem> m_channels;
    const Catalogues *m_whole = nullptr; // while the channels are the whole live catalogue
    mutable std::optional<Counts> m_counts;
    bool m_made = false;
};

// The outside app of an app id of an "app:" slot; an unknown id is the app of that package.
ExternalApp dashApp(const QString &appId);

// The tile of a slot value at a slot index, with the number of sport programmes on now.
DashTileData slotTile(AppState &state, const DashLiveFacts &live, const QString &value, int index, int sportOnNow);
