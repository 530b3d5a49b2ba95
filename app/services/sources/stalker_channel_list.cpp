// The reader of a portal's channel list (get_all_channels), its largest reply: 50,000 channels
// and more at once. It checks the whole text as strict JSON but builds no document: each row's
// members are scanned in place and only the fields a channel needs are decoded, by the same
// lenient rules as the rows of every other reply.
#include "services/sources/stalker_reply.h"

#include "platform/json_scanner.h"
#include "services/sources/lenient_json.h"
#include "services/sources/source_errors.h"
#include "services/sources/xtream_reply.h"

#include <array>
#include <initializer_list>
#include <limits>
#include <string_view>

namespace StalkerReply {

namespace {

using JsonScan::Scalar;
using JsonScan::Scanner;
using LenientJson::text;

// The member names a channel is made from.
enum Field : quint8 {
    Id, ChId, Name, Title, Cmd, TvArchiveDuration, ArchiveDays, AllowTvArchive, TvArchive, Archive, TvGenreId,
    GenreId, Logo, ScreenshotUri, XmltvId,
    kFieldCount
};

constexpr std::array<std::string_view, kFieldCount> kFieldNames{
    "id", "ch_id", "name", "title", "cmd", "tv_archive_duration", "archive_days", "allow_tv_archive", "tv_archive",
    "archive", "tv_genre_id", "genre_id", "logo", "screenshot_uri", "xmltv_id",
};

using Row = std::array<Scalar, kFieldCount>;

// The first of the fields whose value is present and not null.
const Scalar &pick(const Row &row, std::initializer_list<Field> fields)
{
    static const Scalar kNone;
    for (const Field field : fields) {
        if (!row[field].isMissing())
            return row[field];
    }
    return kNone;
}

std::optional<QString> trimmedText(const Scalar &value)
{
    QString t = text(value).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

void addChannel(const Row &row, ItemList &out)
{
    QString id = text(pick(row, {Id, ChId}));
    QString name = text(pick(row, {Name, Title})).trimmed();
    if (id.isEmpty() || name.isEmpty())
        return;
    const QString command = text(row[Cmd]).trimmed();
    const std::optional<qint64> archiveDays = LenientJson::wholeNumber(pick(row, {TvArchiveDuration, ArchiveDays}));
    bool catchup = false;
    int days = 0;
    if (archiveDays && *archiveDays >= 1) {
        catchup = true;
        days = int(std::min<qint64>(*archiveDays, std::numeric_limits<int>::max()));
    } else {
        catchup = text(pick(row, {AllowTvArchive, TvArchive, Archive})) == u"1";
        days = catchup ? 1 : 0;
    }
    if (!command.isEmpty())
        out.commands.insert(id, command);
    out.items.append(MediaItem({
        .id = id,
        .kind = MediaKind::live,
        .name = std::move(name),
        .categoryId = text(pick(row, {TvGenreId, GenreId})),
        .icon = trimmedText(pick(row, {Logo, ScreenshotUri})),
        .url = plainAddress(command),
        .epgChannelId = trimmedText(pick(row, {XmltvId, Id})),
        .hasCatchup = catchup,
        .catchupDays = days,
    }));
}

bool isName(const Scalar &name, std::string_view key)
{
    return JsonScan::nameIndex(&key, 1, name) == 0;
}

// The channels of the object elements of the list at its opening bracket.
ItemList listed(Scanner &scan, int depth)
{
    ItemList out;
    Row row;
    scan.list(depth, [&] {
        if (scan.peek() != '{') {
            scan.value(depth + 1);
            return;
        }
        row.fill(Scalar{});
        scan.object(depth + 1, [&row](const Scalar &name, const Scalar &value) {
            const int field = JsonScan::nameIndex(kFieldNames.data(), kFieldCount, name);
            if (field >= 0)
                row[field] = value; // a repeated name: the last one counts
        });
        addChannel(row, out);
    });
    return out;
}

// The channels of the reply value here: a list's rows, or those of an object's "data" list, or,
// in the envelope, of the value under "js" whenever there is one. Of repeated names the last
// counts.
ItemList channelsOf(Scanner &scan, int depth, bool envelope)
{
    if (scan.peek() == '[')
        return listed(scan, depth);
    if (scan.peek() != '{') {
        scan.value(depth);
        return {};
    }
    ItemList data;
    std::optional<ItemList> js;
    scan.members(depth, [&](const Scalar &name) {
        if (envelope && isName(name, "js")) {
            js = channelsOf(scan, depth + 1, false);
        } else if (isName(name, "data") && scan.peek() == '[') {
            data = listed(scan, depth + 1);
        } else {
            if (isName(name, "data"))
                data = {};
            scan.value(depth + 1);
        }
    });
    return js ? std::move(*js) : std::move(data);
}

} // namespace

ItemList channels(const QByteArray &body)
{
    if (XtreamReply::isBlank(body))
        throw FormatError(QStringLiteral("The portal's reply is not JSON: it is empty"));
    ItemList out;
    LenientJson::scanText(body, [&out](const char *begin, const char *end) {
        Scanner scan(begin, end);
        if (scan.remaining() >= 3 && std::string_view(begin, 3) == "\xEF\xBB\xBF") {
            for (int i = 0; i < 3; ++i)
                scan.advance(); // a byte-order mark, as the JSON document reader allows
        }
        scan.skipBlanks();
        out = channelsOf(scan, 0, true);
        scan.expectEnd();
    });
    return out;
}

} // namespace StalkerReply
