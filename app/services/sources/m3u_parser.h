#pragma once

#include "luro_error.h"
#include "models/media.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVarLengthArray>
#include <QVector>

#include <memory>

#include <optional>
#include <utility>

// One parsed channel playlist: the whole catalogue of an M3U, M3U8 or JSON playlist.
struct M3uPlaylist
{
    QList<Category> categories{};  // in order of first appearance, all kinds mixed
    QList<MediaItem> items{};      // channels and films in file order, then one series item per series
    // Series id to its episodes sorted by season, then number; in the order of the series.
    QVector<std::pair<QString, QList<Episode>>> episodes{};
    std::optional<QString> xmltvUrl{}; // the guide address, absolute
    int skipped = 0; // entries left out: an address that does not parse or is refused

    // The episodes of one series, or an empty list.
    QList<Episode> episodesOf(const QString &seriesId) const;
};

// The one error of the parser; its message is shown to the user as it is.
class M3uFormatException : public LuroError
{
public:
    using LuroError::LuroError;
};

// Parses a whole playlist text. playlistAddress is the absolute address (web or file) the text
// was read from: relative stream, logo and guide addresses are resolved against it, and only a
// playlist read from a local file may name local files as stream addresses (see
// stream_address_policy.h). guideOverride is the guide address configured for the source; when
// given, even blank, it replaces the playlist's own. Raises M3uFormatException.
// Pure and synchronous; any thread. Linear in the text apart from sorting each series.
M3uPlaylist parseM3u(const QString &text, const QUrl &playlistAddress,
                     const std::optional<QString> &guideOverride = std::nullopt);

// parseM3u over UTF-8 bytes handed in pieces, without ever holding the whole text: the result is
// that of parseM3u on the whole input decoded as QStringDecoder(Utf8).decode(bytes) decodes it
// (a first BOM skipped, malformed bytes as U+FFFD, an unfinished sequence at the very end
// dropped). Lines are decoded one at a time as they complete. One thread at a time.
class M3uStreamParser
{
public:
    // expectedBytes: the input's length when known, to make room for its entries at once.
    explicit M3uStreamParser(QUrl playlistAddress, std::optional<QString> guideOverride = std::nullopt,
                             qint64 expectedBytes = 0);
    ~M3uStreamParser();
    M3uStreamParser(const M3uStreamParser &) = delete;
    M3uStreamParser &operator=(const M3uStreamParser &) = delete;

    // The next piece of the input; pieces may split lines and characters anywhere.
    void feed(QByteArrayView piece);
    // Ends the input. True when it was UTF-8 throughout (the decoder above reports no error).
    bool endInput();
    // The parse; ends the input first when endInput was not called. Raises M3uFormatException.
    M3uPlaylist finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Helpers of the parser, exposed for tests.
namespace M3uDetail {

struct Attribute
{
    QStringView name;  // as written; compared without regard to case
    QStringView value; // not trimmed
};

// Every "name=value" pair of an entry or header line, in order: the exact matches of
// ([A-Za-z0-9_-]+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s,]+)) found by a global search.
using AttributeList = QVarLengthArray<Attribute, 12>;
AttributeList attributes(QStringView text);
// Position of the first comma outside single or double quotes, or -1.
qsizetype metadataComma(QStringView line);
// FNV-1a 32 over the UTF-16 units, 8 lower-case hex digits.
QString hash(QStringView text);
// An address a playlist names, in its text form, resolved against the playlist's address.
struct ResolvedAddress
{
    QString text;            // QUrl's fully encoded form
    qsizetype schemeLength;  // 0 without a scheme
    QStringView scheme() const { return QStringView(text).first(schemeLength); }
};
// None when the text does not parse as an address. A plain absolute address that QUrl would
// give back unchanged is taken as it is, without a QUrl.
std::optional<ResolvedAddress> resolveAddress(QStringView text, const QUrl &base);
// True when resolveAddress takes the text as it is.
bool isPlainAbsoluteAddress(QStringView text);

// Lower-cased extension of the address's last path segment, at most 5 characters.
std::optional<QString> containerExtension(QStringView address);
// Trims runs of white space, "." "_" "-" at both ends, turns runs of "." "_" into one space,
// collapses white space.
QString cleanTitle(QStringView text);

} // namespace M3uDetail
