#pragma once

#include "platform/clock.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

// The media records every part of the player passes around. All are immutable values: set every
// field when the record is made and never change it afterwards; a changed record is a new one.
// They have no equality: code that compares items compares their keys. Any thread.

// The kind of a catalogue item. The order is stored: the compact item JSON keeps the position.
enum class MediaKind : quint8 { movie, series, live };

QString mediaKindName(MediaKind kind);                               // "movie", "series", "live"
std::optional<MediaKind> mediaKindFromName(const QString &name);     // nullopt for other names
int mediaKindPosition(MediaKind kind);                               // 0, 1, 2
std::optional<MediaKind> mediaKindFromPosition(qint64 position);     // nullopt outside 0..2

// Raised by the fromJson readers when a required key is missing or a value has the wrong type.
// It is an internal failure of a stored record, not a sentence for the screen, so it derives
// from std::runtime_error and not from LuroError.
class RecordFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Item key: the kind's name, ":" and the item id ("movie:42"), the one reference to a catalogue
// item throughout the player.
QString itemKey(MediaKind kind, const QString &id);
// Resume and history key of an episode: "ep:" series item key ":" episode id.
QString episodeResumeKey(const QString &seriesKey, const QString &episodeId);
// Resume and history key of a catch-up programme: "cu:" channel item key ":" start in epoch ms.
QString catchupResumeKey(const QString &channelKey, qint64 startMs);

// One channel, film or series as a source delivers it. Catalogues hold 100,000 and more, so the
// record is compact: id and name inline, and the optional texts and numbers that are present in
// one shared allocation: the category id as a text of its own (items of one category share it),
// the other texts packed as their characters (one byte each when they fit). Copies are cheap
// (one shared block); reading a packed text makes a new QString.
//
// Make one from Fields with designated initialisers, in the order the fields are declared:
//   MediaItem item({.id = id, .kind = MediaKind::live, .name = name, .icon = logo});
// and a changed copy through fields():  auto f = item.fields(); f.name = clean; MediaItem(f);
class MediaItem
{
public:
    struct Fields
    {
        QString id{};                           // id within its source
        MediaKind kind = MediaKind::movie;
        QString name{};                         // display name
        std::optional<QString> categoryId{};
        std::optional<QString> icon{};          // logo or cover address
        std::optional<QString> containerExtension{};
        std::optional<qint64> tmdbId{};
        qint64 added = 0;                       // seconds since 1970; 0 when unknown
        std::optional<double> rating{};
        std::optional<QString> year{};
        std::optional<QString> plot{};
        std::optional<QString> url{};           // direct stream address
        std::optional<QString> epgChannelId{};
        bool upcoming = false;                  // only films from the upcoming list
        bool hasCatchup = false;
        int catchupDays = 0;                    // 0 when unknown
        std::optional<QString> releaseDate{};   // of an upcoming film
    };

    MediaItem() = default; // an empty film with no id; for containers only
    MediaItem(const Fields &fields);
    MediaItem(Fields &&fields); // takes the id, name and category id
    MediaItem(const MediaItem &other) noexcept;
    MediaItem(MediaItem &&other) noexcept;
    MediaItem &operator=(const MediaItem &other) noexcept;
    MediaItem &operator=(MediaItem &&other) noexcept;
    ~MediaItem();

    const QString &id() const { return m_id; }
    MediaKind kind() const { return m_kind; }
    const QString &name() const { return m_name; }
    std::optional<QString> categoryId() const { return text(CategoryId); }
    std::optional<QString> icon() const { return text(Icon); }
    std::optional<QString> containerExtension() const { return text(ContainerExtension); }
    std::optional<qint64> tmdbId() const;
    qint64 added() const;
    std::optional<double> rating() const;
    std::optional<QString> year() const { return text(Year); }
    std::optional<QString> plot() const { return text(Plot); }
    std::optional<QString> url() const { return text(Url); }
    std::optional<QString> epgChannelId() const { return text(EpgChannelId); }
    bool upcoming() const { return m_bits & kUpcomingBit; }
    bool hasCatchup() const { return m_bits & kHasCatchupBit; }
    int catchupDays() const { return m_catchupDays; }
    std::optional<QString> releaseDate() const { return text(ReleaseDate); }

    // "movie:42", "series:7", "live:1001".
    QString key() const { return itemKey(m_kind, m_id); }

    Fields fields() const;

    // The compact JSON of the catalogue cache: "i", "k" (kind position), "n" always; the other
    // keys only when their field is present ("a" only when not 0, "ar" only with catch-up).
    // upcoming and releaseDate are never written.
    QJsonObject toJson() const;
    // Reads the compact JSON; throws RecordFormatError on a missing required key, a value of
    // the wrong type or a value that is not an object. Never returns a partial item.
    static MediaItem fromJson(const QJsonValue &json);

private:
    enum TextField : quint8 {
        CategoryId, Icon, ContainerExtension, Year, Plot, Url, EpgChannelId, ReleaseDate, kTextFieldCount
    };
    static constexpr quint16 kTmdbIdBit = 1u << kTextFieldCount;
    static constexpr quint16 kRatingBit = kTmdbIdBit << 1;
    static constexpr quint16 kUpcomingBit = kRatingBit << 1;
    static constexpr quint16 kHasCatchupBit = kUpcomingBit << 1;
    static constexpr quint16 kAddedBit = kHasCatchupBit << 1; // added is not 0
    static constexpr quint16 kNumberBits = kTmdbIdBit | kRatingBit | kAddedBit;

    MediaItem(const Fields &fields, QString id, QString name, QString categoryId);
    std::optional<QString> text(TextField field) const;
    // The stored number of a present tmdbId, rating or added (bit), as its 64 bits.
    qint64 number(quint16 bit) const;

    // Reference-counted: the category id, the present numbers, then the other present texts
    // packed.
    struct Texts;

    QString m_id;
    QString m_name;
    Texts *m_texts = nullptr; // null when no optional text or number is present
    qint32 m_catchupDays = 0;
    quint16 m_bits = 0; // bit f: text field f present; then the five bits above
    MediaKind m_kind = MediaKind::movie;
};

// One category of a source's catalogue; an id is unique only within one kind.
struct Category
{
    QString id{};
    QString name{};
    MediaKind kind = MediaKind::movie;
};

// One episode of a series.
struct Episode
{
    QString id{}; // the source's episode id
    int season = 0;
    int number = 0; // within its season
    QString title{};  // may be empty
    std::optional<QString> containerExtension{};
    std::optional<QString> image{};
    std::optional<QString> overview{};
    std::optional<int> durationSecs{};
    std::optional<QString> url{};
};

// One entry of a player playlist.
struct Playable
{
    QString url{}; // empty when no address could be found
    QString title{};
    std::optional<QString> subtitle{};
    QString key{}; // resume and history key: item key, episodeResumeKey or catchupResumeKey
    bool isLive = false;
    std::optional<QString> image{};
    std::optional<QString> backdrop{};
    QMap<QString, QString> headers{}; // request headers the source requires for playback
    // A file of this device (a recording): its path is opened as it stands. Only the recordings
    // page sets it; every other entry is outside input, which never opens a file.
    bool localFile = false;
};

// One guide programme of one channel. The record keeps the times it is given; the guide
// service hands out copies shifted by the guide correction (sourceStart and archiveCommand
// are never shifted).
struct EpgProgramme
{
    QString title{};
    std::optional<QString> description{};
    QDateTime start{};
    QDateTime end{};
    bool hasArchive = false;
    std::optional<QString> sourceStart{};  // the start exactly as the source wrote it
    std::optional<QString> archiveCommand{}; // the source's own catch-up command or address

    // start <= t < end.
    bool isOnAt(const QDateTime &t) const;
    // Whole seconds elapsed over whole seconds of length, clamped to 0..1; 0 when the length
    // is under one second.
    double progressAt(const QDateTime &t) const;
    bool isNow(const Clock &clock = Clock::system()) const { return isOnAt(clock.now()); }
    bool isPast(const Clock &clock = Clock::system()) const;   // end <= now
    bool isFuture(const Clock &clock = Clock::system()) const; // start > now
};

// An entry of a source's short guide; only whether the list is empty is ever read.
struct EpgEntry
{
};

// One cast entry of a TmdbInfo.
struct CastMember
{
    QString name{};
    std::optional<QString> character{}; // the role played
    std::optional<QString> profilePath{}; // portrait picture path

    // "n", "c" and "p", all three always written (null when absent).
    QJsonObject toJson() const;
    // Throws RecordFormatError when "n" is not text or "c"/"p" are neither text nor null.
    static CastMember fromJson(const QJsonValue &json);
};

// Film or series details from The Movie Database.
struct TmdbInfo
{
    qint64 id = 0;
    MediaKind kind = MediaKind::movie;
    QString title{};
    std::optional<QString> overview{};
    std::optional<QString> posterPath{};
    std::optional<QString> backdropPath{};
    std::optional<QString> logoPath{};
    std::optional<QString> year{};
    std::optional<double> rating{};
    QStringList genres{};
    std::optional<int> runtimeMinutes{};
    QList<CastMember> cast{}; // the first 15 of the reply, in its order
    std::optional<QString> trailerKey{};
    std::optional<QString> tagline{};
    std::optional<int> seasonCount{};
    std::optional<QString> releaseDate{}; // exactly as The Movie Database writes it
    bool full = false;                  // made from a full details reply
    std::optional<QString> director{};
    QStringList languages{}; // spoken languages by English name

    // The metadata cache's JSON: every key always written (null when absent) except "dr"
    // (only when present) and "lg" (only when not empty).
    QJsonObject toJson() const;
    // Throws RecordFormatError on a missing required key ("id", "k", "t"), an unknown kind
    // name or a value of the wrong type.
    static TmdbInfo fromJson(const QJsonValue &json);
};

// A record as the metadata service hands it out: one immutable record shared by every holder,
// so a copy costs one reference count. Null: no record.
using TmdbInfoPtr = std::shared_ptr<const TmdbInfo>;

// A copy of the record, none for null.
inline std::optional<TmdbInfo> valueOf(const TmdbInfoPtr &info)
{
    return info ? std::optional<TmdbInfo>(*info) : std::nullopt;
}

// The process-wide 24-hour switch of hhmm (on until the boot sets it from the settings).
void setUse24HourClock(bool on);
bool use24HourClock();

// A time of day as guide rows, tiles and the player show it: "19:30" on the 24-hour clock,
// else "7:30pm" (12:05am just after midnight). Uses the hour and minute of the time as given;
// an invalid time gives the empty text.
QString hhmm(const QDateTime &time);

// A date for release dates and catch-up days: "7 Mar 2024", or "7 Mar" without the year, the
// month name translated. Reads ISO 8601 dates and date-times ("2024-03-07",
// "2024-03-07T20:15:00Z", "2024-03-07 20:15:00+01:00", ...) and takes the calendar date as
// written; absent or unreadable text gives nullopt. Never throws.
std::optional<QString> prettyDate(const std::optional<QString> &text, bool withYear = true);
