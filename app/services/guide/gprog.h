#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One programme of the full guide, as compact as the index needs it for ~150,000 of them.
// A plain value: never changed after it is made. Any thread.
struct GProg
{
    // Lower-case guide channel id, or "key:" + item key for per-channel fallback rows.
    QString channel;
    // Trimmed; never empty for programmes read from an XMLTV document.
    QString title;
    // At most 220 characters; none when absent or empty.
    std::optional<QString> desc;
    // Whole seconds since 1970 (UTC), without the guide correction.
    qint64 start = 0;
    qint64 stop = 0;
    // Lower-case categories in document order; empty for per-channel fallback rows.
    QStringList cats;

    // The six-element JSON row [channel, title, desc, start, stop, cats]; desc is null when none.
    QJsonArray toJson() const;
    // The record of such a row; none unless the six elements are, in order, a text, a text, a
    // text or null, an integer, an integer and a list of texts.
    static std::optional<GProg> fromJson(const QJsonArray &row);

    friend bool operator==(const GProg &, const GProg &) = default;
};

// Moved as plain bytes when the list grows (every member is).
Q_DECLARE_TYPEINFO(GProg, Q_RELOCATABLE_TYPE);

using GProgList = QList<GProg>;
