#pragma once

#include "services/kids/kids_discovery.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SettingsStore;

// A saved kids link, "link:" address "|" display name. Immutable; any thread.
class KidsLink
{
public:
    KidsLink(QString url, QString name);
    // An entry that begins with "link:": split at its last "|" (none: all of it is the address);
    // an empty name becomes "YouTube Kids".
    static KidsLink parse(const QString &entry);

    const QString &url() const { return m_url; }
    const QString &name() const { return m_name; }
    // "link:" + address + "|" + the name with every "|" as a space.
    QString stored() const;

private:
    QString m_url;
    QString m_name;
};

// A show of a child: its name (empty when unknown) and its saved links in saved order.
struct KidsShow
{
    QString name;
    QStringList links;

    bool operator==(const KidsShow &other) const = default;
};

// The parent's show names for unreviewed videos, video id to show name, in stored order.
struct KidsNamedShows
{
    QStringList ids;
    QHash<QString, QString> names;

    std::optional<QString> of(const QString &videoId) const;
    // Sets a name: a new video goes to the end, a known one keeps its place.
    void set(const QString &videoId, const QString &name);
    // The stored form: one "id|name" per video.
    QStringList entries() const;
};

// The child's saved links turned into shows, per content scope (profile id "|" account id):
// the show of each video, the parent's names and hidden shows, the switch for videos from the
// video site, the reviewed videos not given yet and folders of 24. Stateless; the built-in
// show map is kept until KidsDiscovery's remote list is another one. UI thread only.
namespace KidsShows {

constexpr int kFolderSize = 24;
constexpr qsizetype kMaxShowNameChars = 60;

// "kidsYoutube" once chosen; before that, whether the scope holds an own video link.
bool youtubeOn(const SettingsStore &store, const QString &scope);
// The saved links the child may see now, in saved order.
QStringList visible(const SettingsStore &store, const QString &scope);
// The six Top picks with those the child may not see now as "".
QStringList homePicks(const SettingsStore &store, const QString &scope);
// The saved links grouped into shows.
QList<KidsShow> all(const SettingsStore &store, const QString &scope);
// visible() grouped into shows.
QList<KidsShow> shown(const SettingsStore &store, const QString &scope);
// The "link:" texts under their shows, shows in order of first appearance.
QList<KidsShow> group(const QStringList &links, const KidsNamedShows &named);
// Shows of more than 24 links split into folders of 24, named show, "show 2", ... with " ·"
// added until a name is free.
QList<KidsShow> folders(const QList<KidsShow> &shows);
// None without a video id; the reviewed show, else the parent's name, else "".
std::optional<QString> showOf(const QString &link, const KidsNamedShows &named);
// The video id of a "link:" text, or none.
std::optional<QString> videoId(const QString &link);
KidsNamedShows named(const SettingsStore &store, const QString &scope);
// Names the show of an unreviewed video; nothing for an empty name or a reviewed video.
QCoro::Task<void> name(SettingsStore &store, QString scope, QString videoId, QString name);
// A show name safe to store: control characters and "|" as spaces, white space runs as one
// space, trimmed, at most 60 characters; "" for anything but text.
QString clean(const QJsonValue &value);
QString clean(const QString &value);
// Hides or shows a show of all(); false (nothing stored) for a name no show has.
QCoro::Task<bool> setShown(SettingsStore &store, QString scope, QString show, bool shown);
// The reviewed videos of the show for the locale not yet saved nor offered to the child.
KidsDiscoveryList notYetGiven(const SettingsStore &store, const QString &scope, const QString &show,
                              const QString &region, const QString &language);
// The thumbnail of a saved video link, or none.
std::optional<QString> stillOf(const QString &link);
// The thumbnail of the first saved video link of the show, or none.
std::optional<QString> picture(const KidsShow &show);

// Video id to reviewed show over KidsDiscovery::all(), later rows winning.
const QHash<QString, QString> &builtInShows();

} // namespace KidsShows
