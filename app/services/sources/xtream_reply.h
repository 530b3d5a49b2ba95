#pragma once

#include "models/media.h"
#include "services/sources/catalog_provider.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QList>

#include <optional>

// The reading of Xtream player API replies, lenient throughout: a missing or malformed field
// becomes absent or takes its fallback, an element of the wrong shape is skipped, and only a
// reply of the wrong overall shape gives an empty list (or, for the account, an error). Plain
// functions of their input: any thread, so large replies are read on a background worker.
namespace XtreamReply {

// Replies longer than this are parsed on a background worker.
inline constexpr qsizetype kInPlaceParseLimit = 200'000;

// Whether the body's text is empty once trimmed.
bool isBlank(const QByteArray &body);

// The body decoded as UTF-8 (malformed bytes replaced) and parsed as JSON; none when the text
// is blank. Throws FormatError with the JSON reader's message when it is not JSON.
std::optional<QJsonValue> parse(const QByteArray &body);

struct ItemList
{
    QList<MediaItem> items;
    qsizetype skipped = 0; // elements that were not objects or had no id
};

// The account from a reply without action. Throws LuroError "Unexpected response from
// provider" when the reply is not an object and XtreamAuthException when the login is refused.
// now is the device's time, for the clock offset.
AccountInfo account(const std::optional<QJsonValue> &reply, const QDateTime &now);
QList<Category> categories(const std::optional<QJsonValue> &reply, MediaKind kind);
// Sorted by season, then episode number.
QList<Episode> episodes(const std::optional<QJsonValue> &reply);
QList<EpgEntry> shortEpg(const std::optional<QJsonValue> &reply);
// Sorted by start; entries without a start or that do not end after it are dropped.
QList<EpgProgramme> programmes(const std::optional<QJsonValue> &reply);

// A stream list (get_live_streams, get_vod_streams, get_series) from the reply body: one item
// per object element with an id, in reply order; a blank body or a reply that is not a list
// gives none. Throws FormatError when the body is not JSON. Reads the text in place, without a
// JSON document, for lists of 100,000 items and more.
ItemList decodeItems(const QByteArray &body, MediaKind kind);

// A guide text field: the text Base64-decoded as UTF-8, or the text itself when it is not.
QString guideText(const QJsonValue &value);

} // namespace XtreamReply
