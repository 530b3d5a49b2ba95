#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class SettingsStore;

// One show of a child as a paired phone sees it: its name ("" collects videos of no named show),
// whether the child is shown it and how many videos it has.
struct KidsShowRow
{
    QString name;
    bool on = false;
    int videos = 0;

    // {"name", "videos", "on"}, as the status reply carries it.
    QJsonObject toJson() const;
    bool operator==(const KidsShowRow &other) const = default;
};

// The child's own shows for the content scope (on unless hidden, with their saved videos), then
// the reviewed shows of the region and language it does not have, off, with their reviewed
// videos, in the order they first come in the reviewed list. The region is the stored one, the
// language the "language" preference or else the interface language. UI thread only.
QList<KidsShowRow> kidsShowRows(const SettingsStore &settings, const QString &scope);
// The same for a given region and language.
QList<KidsShowRow> kidsShowRows(const SettingsStore &settings, const QString &scope, const QString &region,
                                const QString &language);

// The reviewed videos of the region and language for a paired phone, one {"id", "title", "age",
// "source", "added"} each; "added" tells whether its saved form is among the videos the child
// sees now. The locale as for kidsShowRows. UI thread only.
QJsonArray kidsStarterVideos(const SettingsStore &settings, const QString &scope);
