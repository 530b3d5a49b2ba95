/*
 * Maps the JSON replies of a Stalker portal to categories, films, series, episodes and guide
 * programmes. parse() takes a body out of its envelope, rows() reduces it to row objects, and the
 * mappers read those through pick(), text() and optional(), which try several key names for one
 * field. Commands of films and episodes are returned beside the items, keyed by id, while an
 * item's own address is filled only when plainAddress() accepts it. Calls share nothing but
 * constant compiled patterns.
 */
#include "services/sources/stalker_reply.h"

#include "platform/ecma_regex.h"
#include "services/sources/lenient_json.h"
#include "services/sources/source_errors.h"
#include "services/sources/stream_address_policy.h"
#include "services/sources/xtream_reply.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace StalkerReply {

namespace {

using Key = QLatin1StringView;

// The first of the keys whose value is present and not null; undefined when none is.
QJsonValue pick(const QJsonObject &o, std::initializer_list<Key> keys)
{
    // An empty string or a zero counts as present and ends the search: {"id": "", "movie_id": 5}
    // gives the empty id, not 5.
    for (const Key key : keys) {
        const auto it = o.constFind(key);
        if (it != o.constEnd() && !it->isNull() && !it->isUndefined())
            return *it;
    }
    return QJsonValue(QJsonValue::Undefined);
}

QString text(const QJsonObject &o, std::initializer_list<Key> keys)
{
    return LenientJson::text(pick(o, keys));
}

// The text trimmed; none when that is empty.
std::optional<QString> optional(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

std::optional<QString> optional(const QJsonObject &o, std::initializer_list<Key> keys)
{
    return optional(text(o, keys));
}

// A number outside the int range counts as absent instead of being cut down, so callers go on to
// their fallback.
std::optional<int> smallInteger(const QJsonValue &value)
{
    const std::optional<qint64> n = integer(value);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*n);
}

std::optional<QString> yearOf(const QJsonObject &o)
{
    // A "year" that is not blank is taken as it stands. Otherwise the release date is searched:
    // "2019-05-17" gives "2019".
    if (auto year = optional(o, {Key("year")}))
        return year;
    static const QRegularExpression kYear = Ecma::regex(u"\\b(19|20)\\d{2}\\b");
    const QRegularExpressionMatch m = kYear.match(text(o, {Key("release_date"), Key("releaseDate")}));
    if (m.hasMatch())
        return m.captured(0);
    return std::nullopt;
}

// Takes the first run of digits in the name: "Season 2 (2019)" gives 2. A run too long for an int
// gives none.
std::optional<int> seasonFromName(const QJsonObject &o)
{
    static const QRegularExpression kDigits(QStringLiteral("[0-9]+"));
    const QRegularExpressionMatch m = kDigits.match(text(o, {Key("name"), Key("title")}));
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int n = m.captured(0).toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Seconds within some thousand years of 1970; anything else is a broken row.
bool isGuideTime(qint64 seconds)
{
    return seconds > -100'000'000'000 && seconds < 100'000'000'000;
}

bool isArchived(const QJsonObject &row)
{
    const QJsonValue mark = pick(row, {Key("mark_archive"), Key("has_archive"), Key("archive")});
    return (mark.isBool() && mark.toBool()) || LenientJson::text(mark) == u"1";
}

} // namespace

QJsonValue parse(const QByteArray &body)
{
    const std::optional<QJsonValue> parsed = XtreamReply::parse(body);
    if (!parsed)
        throw FormatError(QStringLiteral("The portal's reply is not JSON: it is empty"));
    if (parsed->isObject()) {
        const QJsonObject o = parsed->toObject();
        // The envelope is recognised by its key, not its content, so {"js": null} gives null, from
        // which rows() makes an empty list.
        const auto js = o.constFind(Key("js"));
        if (js != o.constEnd())
            return *js;
    }
    return *parsed;
}

QList<QJsonObject> rows(const QJsonValue &reply)
{
    // An object whose "data" is not an array leaves the list empty, which callers cannot tell from
    // a page without rows. The portal's order is kept; fingerprint() and the checks that keep the
    // first of several equal ids depend on it.
    QJsonArray list;
    if (reply.isObject() && reply.toObject().value(Key("data")).isArray())
        list = reply.toObject().value(Key("data")).toArray();
    else if (reply.isArray())
        list = reply.toArray();
    QList<QJsonObject> out;
    out.reserve(list.size());
    for (const QJsonValue &element : std::as_const(list)) {
        if (element.isObject())
            out.append(element.toObject());
    }
    return out;
}

std::optional<qint64> integer(const QJsonValue &value)
{
    return LenientJson::wholeNumber(value);
}

std::optional<qint64> metaInteger(const QJsonValue &reply, Key key)
{
    if (!reply.isObject())
        return std::nullopt;
    return integer(reply.toObject().value(key));
}

QString rowId(const QJsonObject &row)
{
    return text(row, {Key("id"), Key("movie_id"), Key("series_id")});
}

QString fingerprint(const QList<QJsonObject> &rows)
{
    // A row without an id still takes its place, so ids 7, none, 9 give "7||9". Pages that differ
    // only after the fourth row share a fingerprint.
    QStringList ids;
    for (qsizetype i = 0; i < std::min<qsizetype>(rows.size(), 4); ++i)
        ids.append(rowId(rows[i]));
    return ids.join(u'|');
}

QList<QJsonObject> withoutRepeatedIds(const QList<QJsonObject> &rows)
{
    QList<QJsonObject> out;
    out.reserve(rows.size());
    QSet<QString> seen;
    seen.reserve(rows.size());
    for (const QJsonObject &row : rows) {
        const QString id = rowId(row);
        // Ids are compared as rowId() gives them, untrimmed; vodItems() trims them and checks
        // again for itself.
        if (!id.isEmpty()) {
            if (seen.contains(id))
                continue;
            seen.insert(id);
        }
        out.append(row);
    }
    return out;
}

QString stripCommand(const QString &command)
{
    // White space must follow the word, so a command that merely begins with these letters stays
    // whole. Only one word goes: "ffrt ffmpeg X" becomes "ffmpeg X".
    static const QRegularExpression kWord = Ecma::regex(u"^(?:ffmpeg|ffrt)\\s+", Ecma::IgnoreCase);
    QString out = command.trimmed();
    const QRegularExpressionMatch m = kWord.match(out);
    if (m.hasMatch())
        out.remove(0, m.capturedLength(0));
    return out;
}

QString plainAddress(const QString &command)
{
    QString address = stripCommand(command);
    // The false stands for a remote source: file addresses, drive paths and text without a scheme,
    // such as a bare /media/ path, come back empty.
    if (address.isEmpty() || !isAcceptableStreamAddress(address, false))
        return {};
    return address;
}

QString createdLink(const QJsonValue &reply)
{
    // The link is only stripped here, not held against any address rule, so that check is left to
    // the caller.
    if (!reply.isObject())
        return {};
    return stripCommand(LenientJson::text(reply.toObject().value(Key("cmd"))));
}

QList<Category> categories(const QJsonValue &reply, MediaKind kind)
{
    QList<Category> out;
    for (const QJsonObject &row : rows(reply)) {
        QString id = LenientJson::text(row.value(Key("id")));
        // A row without an id is dropped, but one without a title stays, with an empty name.
        if (id.isEmpty())
            continue;
        out.append(Category{.id = std::move(id), .name = text(row, {Key("title"), Key("name")}).trimmed(), .kind = kind});
    }
    return out;
}

ItemList vodItems(const QList<QJsonObject> &list, MediaKind kind)
{
    ItemList out;
    out.items.reserve(list.size());
    QSet<QString> seen;
    seen.reserve(list.size());
    for (const QJsonObject &row : list) {
        QString id = text(row, {Key("id"), Key("movie_id"), Key("series_id")}).trimmed();
        QString name = text(row, {Key("name"), Key("title")}).trimmed();
        // The id is marked as seen only after this test, so a nameless row does not block a later
        // complete row with the same id.
        if (id.isEmpty() || name.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        const QString command = text(row, {Key("cmd"), Key("play_url"), Key("url")}).trimmed();
        const QString address = plainAddress(command);
        // The command is kept with any leading player word, as plainAddress() strips its own copy.
        // It must be stored before the item is built, which moves id away.
        if (kind == MediaKind::movie && !command.isEmpty())
            out.commands.insert(id, command);
        out.items.append(MediaItem({
            .id = std::move(id),
            .kind = kind,
            .name = std::move(name),
            .categoryId = optional(row, {Key("category_id"), Key("genre_id"), Key("category")}),
            .icon = optional(row, {Key("screenshot_uri"), Key("cover"), Key("stream_icon"), Key("logo")}),
            .containerExtension = optional(row, {Key("container_extension")}),
            .tmdbId = integer(pick(row, {Key("tmdb_id"), Key("tmdb")})),
            .added = integer(pick(row, {Key("added"), Key("last_modified"), Key("create_date")})).value_or(0),
            .rating = LenientJson::realNumber(text(row, {Key("rating"), Key("rating_imdb")})),
            .year = yearOf(row),
            .plot = optional(row, {Key("description"), Key("plot")}),
            .url = address.isEmpty() ? std::nullopt : std::optional<QString>(address),
        }));
    }
    return out;
}

// Sends every episode through add(), then sorts. Ids are checked across all seasons, because
// commands are keyed by episode id alone: an id met again in another season is dropped.
EpisodeList episodes(const QList<QJsonObject> &list)
{
    EpisodeList out;
    QSet<QString> taken;
    QHash<int, int> perSeason;
    const auto add = [&](const QJsonObject &o, int fallbackSeason) {
        QString id = text(o, {Key("id"), Key("episode_id")}).trimmed();
        if (id.isEmpty() || taken.contains(id))
            return;
        taken.insert(id);
        const int season = smallInteger(pick(o, {Key("season"), Key("season_number"), Key("season_id")}))
                               .value_or(fallbackSeason);
        // Counts the episodes already taken in this season, whatever their own numbers: a third
        // one without a number becomes 3, even after 10 and 11.
        int &count = perSeason[season];
        const int number = smallInteger(pick(o, {Key("episode"), Key("episode_num"), Key("series")})).value_or(count + 1);
        ++count;
        QString title = text(o, {Key("name"), Key("title")}).trimmed();
        if (title.isEmpty())
            title = QStringLiteral("Episode ") + QString::number(number);
        const QString command = text(o, {Key("cmd"), Key("play_url"), Key("url")}).trimmed();
        if (!command.isEmpty())
            out.commands.insert(id, command);
        out.episodes.append(Episode{
            .id = std::move(id),
            .season = season,
            .number = number,
            .title = std::move(title),
            .containerExtension = optional(o, {Key("container_extension")}),
            .image = optional(o, {Key("screenshot_uri"), Key("movie_image"), Key("cover")}),
            .overview = optional(o, {Key("description"), Key("plot")}),
            .durationSecs = durationSeconds(pick(o, {Key("duration"), Key("duration_secs"), Key("time")})),
            .url = plainAddress(command),
        });
    };
    for (const QJsonObject &row : list) {
        // The season for episodes that name none themselves: the row's field, else the first
        // number in its name, else 1. A row called "Season 3" without a season field passes on 3.
        const int season = smallInteger(pick(row, {Key("season"), Key("season_number"), Key("season_id")}))
                               .value_or(seasonFromName(row).value_or(1));
        // "series" has two uses: an array of episodes here, an episode number in add(). A plain
        // number is no array, so such a row is mapped as an episode itself.
        const QJsonValue inner = pick(row, {Key("episodes"), Key("series"), Key("data")});
        if (inner.isArray()) {
            for (const QJsonValue &element : inner.toArray()) {
                if (element.isObject())
                    add(element.toObject(), season);
            }
        } else {
            add(row, season);
        }
    }
    // The sort is stable, so episodes with equal season and number keep the portal's order.
    std::stable_sort(out.episodes.begin(), out.episodes.end(), [](const Episode &a, const Episode &b) {
        return a.season != b.season ? a.season < b.season : a.number < b.number;
    });
    return out;
}

std::optional<int> durationSeconds(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (const auto n = smallInteger(value))
        return n;
    const QStringList parts = LenientJson::text(value).split(u':');
    if (parts.size() != 2 && parts.size() != 3)
        return std::nullopt;
    // Each part multiplies the total so far by 60: "01:02:03" runs through 1, 62 and 3723, and
    // "02:30" gives 150.
    qint64 total = 0;
    for (const QString &part : parts) {
        const std::optional<qint64> n = LenientJson::wholeNumber(part);
        // The bound keeps the 64-bit total from overflowing. Three parts at the limit still make
        // 3,661,000,000, so the int check after the loop is needed too.
        if (!n || *n < 0 || *n > 1'000'000)
            return std::nullopt;
        total = total * 60 + *n;
    }
    if (total > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(total);
}

std::optional<qint64> guideSeconds(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (const auto n = integer(value))
        return n;
    static const QRegularExpression kDateTime = Ecma::regex(
        u"^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?\\s*(Z|[+-]\\d{2}(?::?\\d{2})?)?$");
    const QRegularExpressionMatch m = kDateTime.match(LenientJson::text(value).trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks only digit counts; a month 13 or an hour 25 is turned away by isValid().
    // Absent time groups read as 0, so a date alone means midnight.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = m.captured(7);
    QDateTime at;
    if (zone.isEmpty()) {
        // The machine's own time zone applies here, so the same text can give different seconds on
        // different machines.
        at = QDateTime(date, time, Qt::LocalTime);
    } else if (zone == u"Z") {
        at = QDateTime(date, time, Qt::UTC);
    } else {
        // "+05:30" and "+0530" both become 0530, an offset of 19800 seconds; "-05" has no minutes
        // and gives -18000.
        const QString digits = QString(zone.mid(1)).remove(u':');
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const int offset = (hours * 3600 + minutes * 60) * (zone.startsWith(u'-') ? -1 : 1);
        at = QDateTime(date, time, Qt::OffsetFromUTC, offset);
    }
    if (!at.isValid())
        return std::nullopt;
    return at.toSecsSinceEpoch();
}

QList<EpgProgramme> programmes(const MediaItem &channel, const QList<QJsonObject> &list)
{
    static const QRegularExpression kMediaPath = Ecma::regex(u"^(?:auto\\s+)?/media/\\S+$");
    QList<EpgProgramme> out;
    out.reserve(list.size());
    for (const QJsonObject &row : list) {
        const std::optional<qint64> start = guideSeconds(pick(row, {Key("start_timestamp"), Key("start"), Key("time")}));
        std::optional<qint64> stop = guideSeconds(pick(row, {Key("stop_timestamp"), Key("end"), Key("time_to")}));
        // The duration is used only when no stop time can be read: start 1700000000 with 3600
        // stops at 1700003600.
        if (!stop && start) {
            const std::optional<qint64> duration = integer(row.value(Key("duration")));
            if (duration && isGuideTime(*duration))
                stop = *start + *duration;
        }
        if (!start || !stop || !isGuideTime(*start) || !isGuideTime(*stop) || *start >= *stop)
            continue;
        std::optional<QString> command = optional(row, {Key("archive_cmd"), Key("cmd"), Key("playback_url"), Key("url")});
        // The command is sought in falling order of directness: one sent in the row, then a
        // "real_id" that already has the form of a media path, last a path built for a row marked
        // as archived.
        if (!command) {
            const std::optional<QString> realId = optional(row, {Key("real_id")});
            if (realId && kMediaPath.match(*realId).hasMatch())
                command = realId;
        }
        if (!command && isArchived(row)) {
            // Row id 55 on channel 7 gives "auto /media/55_7.mpg". Without a row id the programme
            // stays in the guide, but with no command and so no archive.
            if (const auto id = optional(row, {Key("id")}))
                command = QStringLiteral("auto /media/") + *id + u'_' + channel.id() + QStringLiteral(".mpg");
        }
        out.append(EpgProgramme{
            .title = text(row, {Key("name"), Key("title")}).trimmed(),
            .description = optional(row, {Key("descr"), Key("description")}),
            .start = QDateTime::fromSecsSinceEpoch(*start),
            .end = QDateTime::fromSecsSinceEpoch(*stop),
            .hasArchive = channel.hasCatchup() && command.has_value(),
            .sourceStart = optional(row, {Key("start")}),
            .archiveCommand = std::move(command),
        });
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const EpgProgramme &a, const EpgProgramme &b) { return a.start < b.start; });
    return out;
}

QHash<QString, QList<QJsonObject>> bulkGuide(const QJsonValue &reply)
{
    QHash<QString, QList<QJsonObject>> out;
    QJsonValue used = reply;
    if (reply.isObject() && reply.toObject().value(Key("data")).isObject())
        used = reply.toObject().value(Key("data"));
    if (!used.isObject())
        return out;
    const QJsonObject byChannel = used.toObject();
    for (auto it = byChannel.constBegin(); it != byChannel.constEnd(); ++it) {
        // A channel with an empty array keeps its key, so it can be told from one the guide does
        // not mention.
        if (it.value().isArray())
            out.insert(it.key(), rows(it.value()));
    }
    return out;
}

} // namespace StalkerReply
