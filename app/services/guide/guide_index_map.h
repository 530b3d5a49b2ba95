#pragma once

#include "models/media.h"
#include "services/guide/guide_smarts.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The channel map of the full-guide index: channel reference to catalogue channel. It holds
// "key:" + item key for every channel and the lower-cased guide id for every channel that has
// one; when several channels share a guide id, the one whose name grades highest owns it (the
// first in catalogue order among equals). Rebuilt only when the channel list's signature
// changes; the names and guide ids are made with it. A plain value, one thread at a time: the
// index refreshes a copy on a worker (a catalogue of 200,000 channels takes a second).
class GuideChannelMap
{
public:
    // Rebuilds the map from the channel list unless the list's signature is the stored one and
    // the map is not empty; true when it was rebuilt.
    bool refresh(const QList<MediaItem> &channels);
    // Empties the map and sets the signature to 0.
    void clear();

    const QHash<QString, MediaItem> &channels() const { return m_channels; }
    bool isEmpty() const { return m_channels.isEmpty(); }
    quint64 signature() const { return m_signature; }

    // Every reference to its channel's display name, for the classification.
    const GuideNames &names() const { return m_names; }
    // The lower-case guide ids: the download's channel filter.
    const QSet<QString> &guideIds() const { return m_guideIds; }

    // Covers the whole list: the count and every channel's item key, guide id and name, in
    // order; 0 only for an empty list. Stable for the life of the process.
    static quint64 signatureOf(const QList<MediaItem> &channels);
    // Which of two channels with one guide id owns it: 3 for "fhd" or "1080", 2 for HD, 1 for
    // 4K/UHD and for anything unmarked, 0 for SD.
    static int qualityGrade(const QString &name);
    // "key:" + the channel's item key.
    static QString keyReference(const MediaItem &channel);
    // The channel's guide id lower-cased; none when it has none or it is empty.
    static std::optional<QString> guideReference(const MediaItem &channel);

private:
    QHash<QString, MediaItem> m_channels;
    GuideNames m_names;
    QSet<QString> m_guideIds;
    quint64 m_signature = 0;
};
