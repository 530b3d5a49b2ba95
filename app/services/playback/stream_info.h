#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class MediaEngine;

// What the stream information panel shows: rows of an untranslated label and a value ("" shows
// as "—"), and the fact chips.
struct StreamInfo
{
    struct Row
    {
        QString label;
        QString value;
        bool operator==(const Row &) const = default;
    };
    QList<Row> rows;
    bool uhd = false;       // "4K picture": at least 3840 × 2160
    bool surround = false;  // "Surround sound": more than two channels
    bool subtitles = false; // "Subtitles available"

    // The chip labels, untranslated, in their order.
    QStringList chips() const;
};

// The properties the panel reads, in their order.
const QStringList &streamInfoProperties();

// The panel's rows from property texts (a missing or unreadable property is an empty text);
// numbers are read leniently. hasSubtitleTrack: the engine lists a real subtitle track. Pure.
StreamInfo streamInfoFrom(const QHash<QString, QString> &properties, bool hasSubtitleTrack,
                          const std::optional<QString> &lastInterruption = std::nullopt);

// Reads the properties from the engine (a failed read gives an empty text). UI thread only.
QCoro::Task<QHash<QString, QString>> readStreamProperties(MediaEngine *engine);
