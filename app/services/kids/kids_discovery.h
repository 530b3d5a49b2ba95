#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The id, region and language of a reviewed video: what makes two entries the same.
struct KidsEntryKey
{
    QString id;
    QString region;
    QString language;

    bool operator==(const KidsEntryKey &other) const = default;
};
size_t qHash(const KidsEntryKey &key, size_t seed = 0) noexcept;

// One reviewed children's video. Immutable; any thread.
class KidsDiscoveryEntry
{
public:
    KidsDiscoveryEntry(QString title, QString id, QString region, QString language, QString reviewed,
                       QString source, QString age);

    const QString &title() const { return m_title; }
    const QString &id() const { return m_id; }
    const QString &region() const { return m_region; } // two capital letters, or "*"
    const QString &language() const { return m_language; }
    const QString &reviewed() const { return m_reviewed; } // "yyyy-mm-dd"
    const QString &source() const { return m_source; }     // the show or channel
    const QString &age() const { return m_age; }           // such as "0–5"

    // The watch-page address of the video.
    QString url() const;
    // The saved kids-link form: "link:", the url, "|" and the title with each "|" as a space.
    QString stored() const;
    KidsEntryKey key() const { return {m_id, m_region, m_language}; }

    bool operator==(const KidsDiscoveryEntry &other) const = default;

private:
    QString m_title;
    QString m_id;
    QString m_region;
    QString m_language;
    QString m_reviewed;
    QString m_source;
    QString m_age;
};

Q_DECLARE_TYPEINFO(KidsDiscoveryEntry, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(KidsEntryKey, Q_RELOCATABLE_TYPE);

using KidsDiscoveryList = QList<KidsDiscoveryEntry>;

// What Kids mode reads of one downloaded list, made together so that the UI thread only swaps
// it in: the joined list and each id's reviewed show (later rows winning). Immutable once made; any thread.
struct KidsDiscoveryJoin
{
    KidsDiscoveryList remote;
    KidsDiscoveryList all;
    QHash<QString, QString> shows;
};

// The reviewed videos as Kids mode reads them: the built-in rows joined with the last verified
// downloaded list (`remote`), which only the catalogue replaces, always whole. Lists are handed
// out as implicitly shared copies and never change once made; the joined list and the locale
// picks are kept until remote is another list. UI thread only, but for join().
class KidsDiscovery
{
public:
    // The entries of the last verified downloaded list.
    static KidsDiscoveryList remote();
    static void setRemote(KidsDiscoveryList entries);
    // Replaces remote with a list joined beforehand (on a worker, for a large one).
    static void setJoined(std::shared_ptr<const KidsDiscoveryJoin> joined);
    // The built-in rows joined with a downloaded list. Any thread.
    static std::shared_ptr<const KidsDiscoveryJoin> join(KidsDiscoveryList remote);
    // The same for a list known to hold no repeats of its own (a verified one).
    static std::shared_ptr<const KidsDiscoveryJoin> join(KidsDiscoveryList remote, bool remoteUnique);
    // Counts every replacement of remote: equal numbers mean the same list.
    static quint64 generation();

    // Built-in rows first, then the downloaded ones; a repeat of an earlier id, region and
    // language is dropped.
    static KidsDiscoveryList all();
    // The entries for the region (upper-cased) and language (lower-cased), else those of the
    // home region for the language, else none.
    static KidsDiscoveryList forLocale(const QString &region, const QString &language);
    // The region standing in for one without rows of its own: "*" for Arabic, "US" for English
    // in the US or Canada, "GB" for English elsewhere; none for other languages.
    static std::optional<QString> homeRegion(const QString &region, const QString &language);
    // Each reviewed id's show over all(), later rows winning.
    static const QHash<QString, QString> &reviewedShows();
    // How many of the saved links are not reviewed videos.
    static int ownCount(const QStringList &links);
};
