#pragma once

#include "models/media.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The client of The Movie Database web API (version 3) with the user's own key or read-access
// token, as the sources and the connection check use it. UI thread only.
class TmdbClient
{
public:
    virtual ~TmdbClient() = default;

    // The list at a path such as "/movie/popular" or "/trending/tv/week", one record per entry in
    // the service's order, each with at least id, title, overview, poster path, year and rating
    // where the service gives them. A failed request raises its error.
    virtual QCoro::Task<QList<TmdbInfo>> list(MediaKind kind, QString path) = 0;
    // The episode records of one season in the service's order, as the service gives them
    // ("episode_number", "name", "still_path", "overview", "runtime"). A failed request raises
    // its error.
    virtual QCoro::Task<QList<QJsonObject>> season(qint64 seriesId, int seasonNumber) = 0;
    // The full address of a picture at a width such as "w300"; none for a missing or empty path.
    virtual std::optional<QString> img(const std::optional<QString> &path, const QString &size) const = 0;
    // One read of "/configuration" with the client's key: yes when it succeeds. Never fails.
    virtual QCoro::Task<bool> testCredential() = 0;
    // Films released from tomorrow to twelve months ahead, most popular first, each once, only
    // those with a poster. A failed request raises its error. Default: none.
    virtual QCoro::Task<QList<TmdbInfo>> upcoming();
};
