#pragma once

#include "support/await.h"

#include "platform/http/http_client.h"

#include <QByteArray>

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
