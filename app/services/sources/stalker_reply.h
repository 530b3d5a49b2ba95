#pragma once

#include "models/media.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The reading of Stalker portal replies, lenient throughout: a missing or malformed field
// becomes absent or takes its fallback, a row that is not an object is skipped, and only a reply
// of the wrong overall shape gives no rows. "a, else b" means the first of the keys whose value
// is present and not null. Plain functions of their input: any thread, so that large replies
// are parsed and mapped on a background worker.
namespace StalkerReply {

// Replies longer than this are parsed on a background worker.
inline constexpr qsizetype kInPlaceParseLimit = 200'000;

// The body decoded as UTF-8 (malformed bytes replaced) and parsed as JSON, unwrapped from its
// {"js": ...} envelope when it has one (also when that holds null). Throws FormatError with the
// JSON reader's message when it is not JSON.
QJsonValue parse(const QByteArray &body);

// The object elements of the reply's "data" array, else of the reply itself when it is an
// array; none otherwise.
QList<QJsonObject> rows(const QJsonValue &reply);
// The text form of any value read as a decimal integer; none when it is not one.
std::optional<qint64> integer(const QJsonValue &value);
// integer() of the reply's value under key when the reply is an object.
std::optional<qint64> metaInteger(const QJsonValue &reply, QLatin1StringView key);

// The listing id of a row: the text form of "id", else "movie_id", else "series_id".
QString rowId(const QJsonObject &row);
// The ids of the first four rows joined by "|": how a listing tells a repeated page.
QString fingerprint(const QList<QJsonObject> &rows);
// Of the rows with the same non-empty id only the first; rows without an id all stay.
QList<QJsonObject> withoutRepeatedIds(const QList<QJsonObject> &rows);

// The command trimmed, without one leading "ffmpeg" or "ffrt" word.
QString stripCommand(const QString &command);
// The address of a command as a catalogue may hand it on without asking the portal: the
// stripped command when it passes the stream scheme rule of a remote source, else empty.
QString plainAddress(const QString &command);
// The link of a create_link reply: the stripped "cmd" of an object reply; empty otherwise.
QString createdLink(const QJsonValue &reply);

QList<Category> categories(const QJsonValue &reply, MediaKind kind);

// Mapped rows and the stream commands of their items, by item id.
struct ItemList
{
    QList<MediaItem> items;
    QHash<QString, QString> commands;
};

// The channel list of get_all_channels from the reply body, in the portal's order: the rows of
// the reply as rows() takes them from the parsed body. Several channels may share an id; the
// command of the last one wins. Throws FormatError when the body is not JSON. Reads the text in
// place, without a JSON document, for lists of 50,000 channels and more.
ItemList channels(const QByteArray &body);
// Film (kind movie) or series rows; rows with a repeated id are skipped. Series commands are
// not kept.
ItemList vodItems(const QList<QJsonObject> &rows, MediaKind kind);

struct EpisodeList
{
    QList<Episode> episodes; // by season, then number
    QHash<QString, QString> commands;
};
// The episode listing of one series: rows that hold an "episodes", "series" or "data" array are
// seasons whose object elements are episodes; any other row is an episode itself.
EpisodeList episodes(const QList<QJsonObject> &rows);

// An integer (seconds), else "HH:MM:SS" or "MM:SS"; none otherwise.
std::optional<int> durationSeconds(const QJsonValue &value);

// Seconds since 1970 of a guide time: an integer, else a date "YYYY-MM-DD" with an optional
// time "HH:MM[:SS[.fraction]]" (after a space or "T") and an optional zone ("Z", "+01:00",
// "-0500"), local time without a zone.
std::optional<qint64> guideSeconds(const QJsonValue &value);

// The guide rows of one channel as programmes sorted by start, with the archive command each
// past programme is played by; rows without a start before their stop are dropped.
QList<EpgProgramme> programmes(const MediaItem &channel, const QList<QJsonObject> &rows);

// The guide of all channels (get_epg_info): channel id -> its rows, from the reply's "data"
// object or the reply itself; entries that are not arrays are left out.
QHash<QString, QList<QJsonObject>> bulkGuide(const QJsonValue &reply);

} // namespace StalkerReply
