/*
 * Turns the bodies of media server replies into the player's items, genres and episodes. A body
 * passes through parse(), which gives every reply the shape of one object, so the readers after it
 * look in "Items" alone. itemPage() then makes one page with its counts, Catalogue::append() joins
 * pages, and episodes() makes a sorted list. Nothing is kept between calls. Only parse() throws
 * here on purpose; the readers answer a missing or mistyped field with an absent value, a default
 * or a skipped element.
 */
#include "services/sources/media_server_reply.h"

#include "services/sources/lenient_json.h"
#include "services/sources/media_server_request.h"
#include "services/sources/source_errors.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <limits>

namespace {

// A JSON number with no fraction.
std::optional<qint64> jsonWhole(const QJsonValue &value)
{
    return value.isDouble() ? LenientJson::wholeNumber(value.toDouble()) : std::nullopt;
}

// A plain conversion would not keep a value outside the range of int: 3,000,000,000 becomes
// 2,147,483,647 here.
int clampedInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<QString> textOf(const QJsonValue &value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// Only the first genre counts, so an item belongs to one category: ["Drama", "Crime"] gives
// "Drama". When the first element is not a text, later ones are not tried.
std::optional<QString> genreOf(const QJsonObject &object)
{
    const QJsonValue genres = object.value(QLatin1String("Genres"));
    if (!genres.isArray())
        return std::nullopt;
    const QJsonArray list = genres.toArray();
    if (list.isEmpty() || !list.first().isString())
        return std::nullopt;
    return list.first().toString();
}

// Spellings that differ in case or outer blanks share one category: "Drama" and " drama " both
// give "genre:drama". itemPage() uses this key both for the genre names and for the items'
// category ids, and the two must stay equal.
QString genreKey(const QString &genre)
{
    return QStringLiteral("genre:") + genre.trimmed().toLower();
}

// Gives seconds since 1970, with 0 standing for a date that is missing or cannot be read.
qint64 addedSeconds(const QJsonValue &value)
{
    if (!value.isString())
        return 0;
    const QDateTime at = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return at.isValid() ? at.toSecsSinceEpoch() : 0;
}

} // namespace

namespace MediaServerReply {

QJsonObject parse(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError) {
        if (doc.isObject())
            return doc.object();
        // A bare list is wrapped so that the callers find it under "Items", as in a full reply. It
        // has no "TotalRecordCount", so the total stays absent.
        return QJsonObject{{QStringLiteral("Items"), doc.array()}};
    }
    // A lone scalar is JSON too; the document reader takes only objects and lists.
    QJsonParseError wrappedError{};
    // Brackets turn a scalar into a list of one: 5 is read as [5]. The size check refuses bodies
    // that become valid only through the brackets: an empty one gives no elements, and 1,2 gives
    // two.
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + body + ']', &wrappedError);
    if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return QJsonObject{{QStringLiteral("Items"), wrapped.array().first()}};
    // The error reported is that of the first reading, so the offset counts in the body as
    // received, without the added bracket.
    throw FormatError(QStringLiteral("The media server's reply is not JSON: %1 at offset %2")
                          .arg(error.errorString())
                          .arg(error.offset));
}

std::optional<QString> imageAddress(const QString &server, const QJsonObject &object)
{
    const QJsonValue tags = object.value(QLatin1String("ImageTags"));
    const QJsonValue id = object.value(QLatin1String("Id"));
    if (!tags.isObject() || !id.isString())
        return std::nullopt;
    const QJsonValue primary = tags.toObject().value(QLatin1String("Primary"));
    if (!primary.isString())
        return std::nullopt;
    const QUrl url = MediaServerRequest::address(
        server, {QStringLiteral("Items"), id.toString(), QStringLiteral("Images"), QStringLiteral("Primary")},
        {{QStringLiteral("maxWidth"), QStringLiteral("480")}, {QStringLiteral("tag"), primary.toString()}});
    // The fully encoded form keeps the escapes made by address(), so an id containing "/" still
    // names one path segment.
    return url.toString(QUrl::FullyEncoded);
}

void Catalogue::append(const Catalogue &page)
{
    items.append(page.items);
    // Inserting replaces the name already held for a key, so pages have to be appended in reply
    // order for the latest spelling to win.
    for (auto it = page.genres.cbegin(); it != page.genres.cend(); ++it)
        genres.insert(it.key(), it.value());
}

ItemPage itemPage(const QJsonObject &reply, MediaKind kind, const QString &server)
{
    ItemPage page;
    // Read before the check of the list, so a page without a usable list still reports its total.
    page.totalCount = jsonWhole(reply.value(QLatin1String("TotalRecordCount")));
    const QJsonValue list = reply.value(QLatin1String("Items"));
    if (!list.isArray())
        return page;
    const QJsonArray elements = list.toArray();
    // Counted before anything is skipped. With 400 elements, of which 2 are not objects and 1 has
    // no name, entries is 400, objects is 398 and the catalogue holds 397 items.
    page.entries = elements.size();
    Catalogue &out = page.catalogue;
    out.items.reserve(elements.size());
    for (const QJsonValue &element : elements) {
        if (!element.isObject())
            continue;
        ++page.objects;
        const QJsonObject object = element.toObject();
        const std::optional<QString> genre = genreOf(object);
        // The genre is recorded before the id and name are checked, so an object that is skipped
        // below still adds its genre.
        if (genre)
            out.genres.insert(genreKey(*genre), genre->trimmed());
        const QJsonValue id = object.value(QLatin1String("Id"));
        const QJsonValue name = object.value(QLatin1String("Name"));
        if (!id.isString() || !name.isString())
            continue;
        const QString trimmed = name.toString().trimmed();
        if (trimmed.isEmpty())
            continue;
        // The id goes to the lenient reader as the raw JSON value, not through jsonWhole(), which
        // would turn away everything but JSON numbers.
        std::optional<qint64> tmdb;
        if (const QJsonValue ids = object.value(QLatin1String("ProviderIds")); ids.isObject())
            tmdb = LenientJson::wholeNumber(ids.toObject().value(QLatin1String("Tmdb")));
        const QJsonValue rating = object.value(QLatin1String("CommunityRating"));
        const std::optional<qint64> year = jsonWhole(object.value(QLatin1String("ProductionYear")));
        // An item without a genre gets the fixed key "genre:other", for which no name is added to
        // the genres here.
        out.items.append(MediaItem({
            .id = id.toString(),
            .kind = kind,
            .name = trimmed,
            .categoryId = genre ? genreKey(*genre) : QStringLiteral("genre:other"),
            .icon = imageAddress(server, object),
            .tmdbId = tmdb,
            .added = addedSeconds(object.value(QLatin1String("DateCreated"))),
            .rating = rating.isDouble() ? std::optional<double>(rating.toDouble()) : std::nullopt,
            .year = year ? std::optional<QString>(QString::number(*year)) : std::nullopt,
            .plot = textOf(object.value(QLatin1String("Overview"))),
        }));
    }
    return page;
}

ItemPage decodeItemPage(const QByteArray &body, MediaKind kind, const QString &server)
{
    return itemPage(parse(body), kind, server);
}

// An object needs only a text id to become an episode; a missing title becomes an empty text. A
// reply whose "Items" is not a list gives no episodes.
QList<Episode> episodes(const QJsonObject &reply, const QString &server)
{
    QList<Episode> out;
    const QJsonValue items = reply.value(QLatin1String("Items"));
    if (!items.isArray())
        return out;
    for (const QJsonValue &element : items.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        const QJsonValue id = object.value(QLatin1String("Id"));
        if (!id.isString())
            continue;
        const std::optional<qint64> season = jsonWhole(object.value(QLatin1String("ParentIndexNumber")));
        const std::optional<qint64> number = jsonWhole(object.value(QLatin1String("IndexNumber")));
        const std::optional<qint64> ticks = jsonWhole(object.value(QLatin1String("RunTimeTicks")));
        // Without a season the episode goes to season 0. Without a number it takes its place among
        // the episodes kept so far, so the third one kept gets 3. A second has 10,000,000 ticks:
        // 27,000,000,000 ticks give 2,700 seconds, and a remainder is dropped.
        out.append(Episode{
            .id = id.toString(),
            .season = season ? clampedInt(*season) : 0,
            .number = number ? clampedInt(*number) : int(out.size() + 1),
            .title = textOf(object.value(QLatin1String("Name"))).value_or(QString()),
            .image = imageAddress(server, object),
            .overview = textOf(object.value(QLatin1String("Overview"))),
            .durationSecs = ticks ? std::optional<int>(clampedInt(*ticks / 10'000'000)) : std::nullopt,
        });
    }
    // The sort is stable, so episodes with the same season and number stay in reply order.
    std::stable_sort(out.begin(), out.end(), [](const Episode &a, const Episode &b) {
        return a.season != b.season ? a.season < b.season : a.number < b.number;
    });
    return out;
}

} // namespace MediaServerReply
