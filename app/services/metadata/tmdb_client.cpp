#include "services/metadata/tmdb_client.h"

QCoro::Task<QList<TmdbInfo>> TmdbClient::upcoming()
{
    co_return QList<TmdbInfo>();
}
