#pragma once

#include "models/media.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class AppState;

// The cabinet's lists of titles. UI thread only.

// The titles of the current profile's continue-watching entries (newest first) that are loaded,
// of the kind and, when one is given, of the category.
QList<MediaItem> cabinetCarryOn(AppState &state, MediaKind kind, const std::optional<QString> &categoryId = std::nullopt);
// The same over My List (newest added first).
QList<MediaItem> cabinetSaved(AppState &state, MediaKind kind, const std::optional<QString> &categoryId = std::nullopt);
// The 30 titles of the list added last (time added above 0), newest first; a partial selection,
// the rest of the list is never sorted.
QList<MediaItem> cabinetJustAdded(const QList<MediaItem> &list);

// The whole catalogue without repeats: a title is left out when an earlier one has the same
// lower-cased name and icon address. Made once per catalogue (its version and length) with one
// hash set; asked again for the same catalogue, it answers the list it made.
class CabinetOnce
{
public:
    const QList<MediaItem> &of(const QList<MediaItem> &list, quint64 catalogVersion);
    // How many times a list was walked.
    int walks() const { return m_walks; }

private:
    std::optional<std::pair<quint64, qsizetype>> m_for;
    QList<MediaItem> m_kept;
    int m_walks = 0;
};

// The Just added selection kept per kind, category and catalogue version: the category's list is
// a new list on every call, so its identity cannot tell that it is the same.
class CabinetJustAddedCache
{
public:
    const QList<MediaItem> &of(const QList<MediaItem> &list, MediaKind kind, const std::optional<QString> &categoryId,
                               quint64 catalogVersion);
    int selections() const { return m_selections; }

private:
    struct Key
    {
        MediaKind kind = MediaKind::movie;
        std::optional<QString> categoryId;
        quint64 version = 0;
        qsizetype length = 0;
        bool operator==(const Key &) const = default;
    };
    std::optional<Key> m_for;
    QList<MediaItem> m_result;
    int m_selections = 0;
};

// The search of the small window: the first 120 titles of a list, in its order, whose lower-cased
// name holds the trimmed, lower-cased text; none for an empty text. The names are lower-cased
// once per list (named by the caller: its catalogue version and category) and each answer is kept
// per text until the list changes.
class CabinetSearch
{
public:
    static constexpr int kLimit = 120;

    const QList<MediaItem> &of(const QList<MediaItem> &list, const QString &listKey, const QString &text);
    // How many times names were lower-cased, and lists walked for a text.
    int lowerings() const { return m_lowerings; }
    int walks() const { return m_walks; }

private:
    QString m_for;
    qsizetype m_length = -1;
    QList<QString> m_names;
    QHash<QString, QList<MediaItem>> m_answers;
    int m_lowerings = 0;
    int m_walks = 0;
};
