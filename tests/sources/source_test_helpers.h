#pragma once

#include "support/await.h"

#include "models/media.h"
#include "platform/http/http_client.h"

#include <QByteArray>
#include <QStringList>

// Whether an await ended with an error of type E.
template<typename E, typename T>
bool failedWith(const Awaited<T> &awaited)
{
    if (!awaited.finished || !awaited.error)
        return false;
    try {
        awaited.rethrow();
    } catch (const E &) {
        return true;
    } catch (...) {
    }
    return false;
}

// Whether an await ended with one of the HTTP client's time-outs.
template<typename T>
bool failedWithTimeout(const Awaited<T> &awaited)
{
    if (!awaited.finished || !awaited.error)
        return false;
    try {
        awaited.rethrow();
    } catch (const HttpError &e) {
        return e.isTimeout();
    } catch (...) {
    }
    return false;
}

inline QByteArray letters(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

// The item with the id, or null.
inline const MediaItem *byId(const QList<MediaItem> &items, const QString &id)
{
    for (const MediaItem &item : items) {
        if (item.id() == id)
            return &item;
    }
    return nullptr;
}

inline QStringList idsOf(const QList<MediaItem> &items)
{
    QStringList ids;
    for (const MediaItem &item : items)
        ids << item.id();
    return ids;
}
