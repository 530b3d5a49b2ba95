/*
 * Turns the replies of a portal's player API into accounts, categories, episodes and guide
 * programmes. A body goes through parse() first, and the readers take its result, in which none
 * stands for a blank body. The list readers answer none or a wrong outer shape with an empty list,
 * while account() throws. Elements are read one by one, so a malformed one costs only itself.
 * Nothing is kept between calls.
 */
#include "services/sources/xtream_reply.h"

#include "services/sources/lenient_json.h"
#include "services/sources/source_errors.h"
#include "services/sources/xtream_provider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringDecoder>
#include <QUtf8StringView>

#include <algorithm>
#include <limits>

using namespace LenientJson;

namespace XtreamReply {

namespace {

using Key = QLatin1StringView;

// A number outside the range of int counts as absent instead of being cut down to a wrong value:
// 3,000,000,000 gives none, and the caller's fallback applies.
std::optional<int> smallNumber(const QJsonValue &v)
{
    const std::optional<qint64> n = wholeNumber(v);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*n);
}

} // namespace

bool isBlank(const QByteArray &body)
{
    // The first byte that is not ASCII white space nearly settles the answer, so a large body that
    // starts with "{" or "[" is never decoded here.
    const auto first = std::find_if(body.cbegin(), body.cend(), [](char c) {
        return !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v');
    });
    if (first == body.cend())
        return true;
    // A byte from 0x80 up may begin a Unicode space, such as C2 A0 for the no-break space, so only
    // then is the whole body decoded and trimmed.
    if (uchar(*first) < 0x80)
        return false;
    return QString::fromUtf8(body).trimmed().isEmpty();
}

std::optional<QJsonValue> parse(const QByteArray &raw)
{
    QByteArray body = raw;
    // The JSON reader rejects malformed UTF-8, so one bad byte in a name would lose the whole
    // reply. Valid bodies skip this round trip through UTF-16.
    if (!QUtf8StringView(body).isValidUtf8())
        body = QStringDecoder(QStringConverter::Utf8).decode(raw).operator QString().toUtf8();
    if (isBlank(body))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError)
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    // The document reader takes only objects and lists at the top; a bare value is valid JSON.
    QJsonParseError wrappedError;
    // In brackets, a bare "abc" becomes a list of one and is taken out again. The size check is
    // needed because the body 1,2 is not JSON but turns into a valid list of two.
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + body + ']', &wrappedError);
    if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return wrapped.array().at(0);
    // Reports the error of the first attempt, whose offset is not shifted by the added bracket.
    throw FormatError(QStringLiteral("The provider's reply is not JSON: %1 at offset %2")
                          .arg(error.errorString())
                          .arg(error.offset));
}

AccountInfo account(const std::optional<QJsonValue> &reply, const QDateTime &now)
{
    if (!reply || !reply->isObject())
        throw LuroError(QStringLiteral("Unexpected response from provider"));
    const QJsonObject root = reply->toObject();
    const QJsonValue userValue = root.value(Key("user_info"));
    // A missing "user_info", or one that is not an object, counts as a refused login too, not as
    // an unexpected reply.
    if (!userValue.isObject() || text(userValue.toObject().value(Key("auth"))) != u"1")
        throw XtreamAuthException();
    const QJsonObject user = userValue.toObject();

    AccountInfo info;
    const QJsonValue status = user.value(Key("status"));
    info.status = (status.isUndefined() || status.isNull()) ? QStringLiteral("Unknown") : text(status);
    if (const auto exp = wholeNumber(user.value(Key("exp_date"))))
        info.expiry = QDateTime::fromSecsSinceEpoch(*exp);
    info.maxConnections = wholeNumber(user.value(Key("max_connections")));
    info.activeConnections = wholeNumber(user.value(Key("active_cons")));
    const QJsonValue serverValue = root.value(Key("server_info"));
    if (serverValue.isObject()) {
        const auto serverNow = wholeNumber(serverValue.toObject().value(Key("timestamp_now")));
        // Outside this range the server time is ignored and the offset stays unset. The offset is
        // device minus server: a device at 1,750,000,005,000 ms and a server at 1,750,000,000 s
        // give +5000 ms, so it is positive when the device is ahead.
        if (serverNow && *serverNow >= 1'700'000'001 && *serverNow <= 4'102'444'799)
            info.clockOffset = std::chrono::milliseconds(now.toMSecsSinceEpoch() - *serverNow * 1000);
    }
    return info;
}

QList<Category> categories(const std::optional<QJsonValue> &reply, MediaKind kind)
{
    QList<Category> out;
    if (!reply || !reply->isArray())
        return out;
    const QJsonArray list = reply->toArray();
    out.reserve(list.size());
    for (const QJsonValue &element : list) {
        if (!element.isObject())
            continue;
        const QJsonObject o = element.toObject();
        out.append(Category{
            .id = text(o.value(Key("category_id"))),
            .name = text(o.value(Key("category_name"))).trimmed(),
            .kind = kind,
        });
    }
    return out;
}

QList<Episode> episodes(const std::optional<QJsonValue> &reply)
{
    QList<Episode> out;
    if (!reply || !reply->isObject())
        return out;
    const QJsonValue all = reply->toObject().value(Key("episodes"));
    QList<QJsonArray> seasons;
    if (all.isArray()) {
        seasons.append(all.toArray());
    } else if (all.isObject()) {
        // Here the episodes are grouped in one list per member. The member names are not used: an
        // episode's season comes from its own field.
        const QJsonObject bySeason = all.toObject();
        for (auto it = bySeason.constBegin(); it != bySeason.constEnd(); ++it) {
            if (it.value().isArray())
                seasons.append(it.value().toArray());
        }
    }
    for (const QJsonArray &season : seasons) {
        for (const QJsonValue &element : season) {
            if (!element.isObject())
                continue;
            const QJsonObject o = element.toObject();
            const QJsonValue infoValue = o.value(Key("info"));
            // When "info" is not an object, an empty one stands in, so the episode is kept without
            // image, overview and duration.
            const QJsonObject info = infoValue.isObject() ? infoValue.toObject() : QJsonObject();
            // An episode with no usable season goes to season 1, and one with no usable number
            // gets 0, which sorts it before episode 1.
            out.append(Episode{
                .id = text(o.value(Key("id"))),
                .season = smallNumber(o.value(Key("season"))).value_or(1),
                .number = smallNumber(o.value(Key("episode_num"))).value_or(0),
                .title = text(o.value(Key("title"))).trimmed(),
                .containerExtension = optionalText(o.value(Key("container_extension"))),
                .image = optionalText(info.value(Key("movie_image"))),
                .overview = optionalText(info.value(Key("plot"))),
                .durationSecs = smallNumber(info.value(Key("duration_secs"))),
            });
        }
    }
    // Needed even for grouped replies, as a JSON object is walked in the text order of its names,
    // "10" before "2". Being stable, it leaves episodes with equal season and number in reply
    // order.
    std::stable_sort(out.begin(), out.end(), [](const Episode &a, const Episode &b) {
        return a.season != b.season ? a.season < b.season : a.number < b.number;
    });
    return out;
}

namespace {

std::optional<QJsonArray> listings(const std::optional<QJsonValue> &reply)
{
    if (!reply || !reply->isObject())
        return std::nullopt;
    const QJsonValue list = reply->toObject().value(Key("epg_listings"));
    if (!list.isArray())
        return std::nullopt;
    return list.toArray();
}

} // namespace

QList<EpgEntry> shortEpg(const std::optional<QJsonValue> &reply)
{
    QList<EpgEntry> out;
    if (const auto list = listings(reply)) {
        for (const QJsonValue &element : *list) {
            if (element.isObject())
                out.append(EpgEntry{});
        }
    }
    return out;
}

// "TmV3cw==" becomes "News", while "Late News", with nine characters, fails the length test and is
// returned unchanged.
QString guideText(const QJsonValue &value)
{
    const QString raw = text(value);
    // Strict Base64: whole groups of four, padding included; anything else is plain text.
    if (raw.size() % 4 != 0)
        return raw;
    const auto decoded = QByteArray::fromBase64Encoding(raw.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return raw;
    QStringDecoder decoder(QStringConverter::Utf8);
    QString out = decoder.decode(*decoded);
    // Plain text can pass as Base64 by chance. "News" itself decodes to the bytes 35 EC 2C, which
    // are not UTF-8, so the original text is kept.
    if (decoder.hasError())
        return raw;
    return out;
}

QList<EpgProgramme> programmes(const std::optional<QJsonValue> &reply)
{
    QList<EpgProgramme> out;
    const auto list = listings(reply);
    if (!list)
        return out;
    for (const QJsonValue &element : *list) {
        if (!element.isObject())
            continue;
        const QJsonObject o = element.toObject();
        const qint64 start = wholeNumber(o.value(Key("start_timestamp"))).value_or(0);
        const qint64 stop = wholeNumber(o.value(Key("stop_timestamp"))).value_or(0);
        // A missing time reads as 0, so this one test drops entries without a start, those with a
        // positive start but no stop, and those of zero or negative length.
        if (start == 0 || start >= stop)
            continue;
        // The title is trimmed after decoding, since blanks inside the Base64 text only show then.
        out.append(EpgProgramme{
            .title = guideText(o.value(Key("title"))).trimmed(),
            .description = optionalText(guideText(o.value(Key("description")))),
            .start = QDateTime::fromSecsSinceEpoch(start),
            .end = QDateTime::fromSecsSinceEpoch(stop),
            .hasArchive = text(o.value(Key("has_archive"))) == u"1",
            .sourceStart = optionalText(o.value(Key("start"))),
        });
    }
    // Programmes with the same start keep the order of the reply.
    std::stable_sort(out.begin(), out.end(),
                     [](const EpgProgramme &a, const EpgProgramme &b) { return a.start < b.start; });
    return out;
}

} // namespace XtreamReply
