/*
 * Parses a playlist given as one text or as UTF-8 pieces, both ending in the same line parser.
 * Pieces are cut into lines at "\n", an unfinished line is carried over to the next piece, and
 * each complete line is decoded alone. Lines are held back until the first telling character shows
 * JSON or M3U: M3U lines then go straight to the parser, while JSON is gathered and converted to
 * M3U text at the end. Input is fed first, then ended, then finished.
 */
#include "services/sources/m3u_parser.h"

#include "services/sources/json_source.h"
#include "services/sources/m3u_line_parser.h"
#include "services/sources/m3u_scanners.h"
#include "services/sources/source_errors.h"

#include <QStringDecoder>
#include <QStringList>

#include <cstring>

namespace M3uDetail {

namespace {

// A whole playlist text, JSON or M3U.
M3uPlaylist parsePlaylistText(const QString &text, const QUrl &base, const std::optional<QString> &guideOverride)
{
    if (looksLikeJson(text)) {
        QString m3u;
        int refused = 0;
        try {
            m3u = jsonPlaylistToM3u(text, &refused); // it drops the byte-order mark itself
        } catch (const FormatError &e) {
            throw M3uFormatException(e.message());
        }
        // The converted text has no byte-order mark to lose, so a U+FEFF still in it is data and
        // stays. The parser keeps views into m3u, which therefore has to live until finish
        // returns.
        LineParser parser(base, guideOverride, false);
        parser.expect(m3u.size());
        parseLines(parser, m3u);
        M3uPlaylist playlist = parser.finish();
        // Entries the conversion refused never reach the line parser, so they are added to its own
        // count here.
        playlist.skipped += refused;
        return playlist;
    }
    LineParser parser(base, guideOverride);
    parser.expect(text.size());
    parseLines(parser, text);
    return parser.finish();
}

} // namespace

} // namespace M3uDetail

// ---- M3uPlaylist ----

QList<Episode> M3uPlaylist::episodesOf(const QString &seriesId) const
{
    for (const auto &[id, list] : episodes) {
        if (id == seriesId)
            return list;
    }
    return {};
}

// ---- the parse ----

struct M3uStreamParser::State
{
    // Leaves undecided at most once, at the first character that is neither white space nor
    // U+FEFF, and does not change after that.
    enum class Mode { undecided, lines, json };

    // Declared before parser, whose initializer reads base and guideOverride after the arguments
    // have been moved from. A JSON playlist needs both again in finish.
    QUrl base;
    std::optional<QString> guideOverride;
    M3uDetail::LineParser parser;
    Mode mode = Mode::undecided;
    QStringList held;    // the lines before the first character that tells JSON from M3U
    QString jsonText;    // the whole text of a JSON playlist
    QByteArray carry;    // the unfinished line of the pieces so far
    QString decoded;     // the line being handed on
    bool firstLine = true;
    bool ended = false;
    bool validUtf8 = true;

    State(QUrl address, std::optional<QString> guide, qint64 expectedBytes)
        : base(std::move(address)), guideOverride(std::move(guide)), parser(base, guideOverride)
    {
        parser.expect(expectedBytes);
    }

    // One line without its "\n"; last: the end of the input (no "\n" follows).
    void line(QByteArrayView bytes, bool last)
    {
        const bool ascii = decode(bytes, last);
        firstLine = false;
        switch (mode) {
        case Mode::lines:
            // The parser may swap decoded for its previous pending text; that does no harm, as
            // decode overwrites the whole buffer for the next line. An ASCII line cannot hold
            // U+FEFF, which spares the search.
            parser.line(decoded, &decoded, !ascii);
            return;
        case Mode::json:
            // The break goes before each line, not after it, so the text gets no "\n" that the
            // input did not have.
            jsonText += u'\n';
            jsonText += decoded;
            return;
        case Mode::undecided:
            break;
        }
        // looksLikeJson, one line at a time.
        for (const QChar c : std::as_const(decoded)) {
            if (c.isSpace() || c == QChar(0xFEFF))
                continue;
            if (c == u'[' || c == u'{') {
                mode = Mode::json;
                jsonText = held.join(u'\n');
                // Tests held and not jsonText: one empty held line joins to an empty text but
                // still needs its "\n". Two empty lines and then "{" give "\n\n{".
                if (!held.isEmpty())
                    jsonText += u'\n';
                jsonText += decoded;
            } else {
                mode = Mode::lines;
                for (QString &earlier : held)
                    parser.line(earlier, &earlier);
                parser.line(decoded, &decoded);
            }
            held.clear();
            return;
        }
        held.append(decoded);
    }

    // True when the line is ASCII.
    bool decode(QByteArrayView bytes, bool last)
    {
        const qsizetype n = bytes.size();
        decoded.resize(n);
        if (M3uDetail::widenAscii(bytes.data(), n, reinterpret_cast<char16_t *>(decoded.data())))
            return true;
        // A decoder of the whole text skips only the first BOM, reports a sequence cut by "\n" as
        // malformed and keeps one unfinished at the end waiting for more.
        int flags = 0;
        // Stateless makes a character cut off by the line's end an error at once; on the last line
        // it is left pending and dropped without one.
        if (!last)
            flags |= int(QStringConverter::Flag::Stateless);
        // The decoder is new for each line, so without this flag it would also swallow a U+FEFF
        // that opens a later line.
        if (!firstLine)
            flags |= int(QStringConverter::Flag::ConvertInitialBom);
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag(flags));
        // requiredSpace is an upper bound; the text is cut to what was written.
        decoded.resize(decoder.requiredSpace(n));
        QChar *end = decoder.appendToBuffer(decoded.data(), bytes);
        decoded.truncate(end - decoded.constData());
        if (decoder.hasError())
            validUtf8 = false;
        return false;
    }
};

M3uStreamParser::M3uStreamParser(QUrl playlistAddress, std::optional<QString> guideOverride, qint64 expectedBytes)
    : m_state(std::make_unique<State>(std::move(playlistAddress), std::move(guideOverride), expectedBytes))
{
}

M3uStreamParser::~M3uStreamParser() = default;

// Splitting the raw bytes is sound because "\n" never occurs inside a multi-byte UTF-8 sequence.
// Feeding "ab\ncd" and then "e\n" hands on "ab", keeps "cd" and hands on "cde". Pieces fed after
// the end are ignored.
void M3uStreamParser::feed(QByteArrayView piece)
{
    State &s = *m_state;
    if (s.ended)
        return;
    qsizetype pos = 0;
    while (pos < piece.size()) {
        const void *hit = std::memchr(piece.data() + pos, '\n', size_t(piece.size() - pos));
        if (!hit) {
            s.carry.append(piece.sliced(pos));
            return;
        }
        const qsizetype end = static_cast<const char *>(hit) - piece.data();
        if (s.carry.isEmpty()) {
            s.line(piece.sliced(pos, end - pos), false);
        } else {
            s.carry.append(piece.sliced(pos, end - pos));
            s.line(s.carry, false);
            // Emptied only after the line has been decoded, since line reads the bytes through a
            // view.
            s.carry.resize(0);
        }
        pos = end + 1;
    }
}

bool M3uStreamParser::endInput()
{
    State &s = *m_state;
    if (!s.ended) {
        // Handed on even when empty, as parseLines does with the text after the last "\n". A
        // repeated call skips this and gives the same answer.
        s.line(s.carry, true);
        s.carry = QByteArray();
        s.ended = true;
    }
    return s.validUtf8;
}

M3uPlaylist M3uStreamParser::finish()
{
    endInput();
    State &s = *m_state;
    switch (s.mode) {
    case State::Mode::json:
        return M3uDetail::parsePlaylistText(s.jsonText, s.base, s.guideOverride);
    case State::Mode::undecided:
        // Nothing but white space and U+FEFF came in, which is no JSON, so the held lines are
        // parsed as M3U.
        for (QString &line : s.held)
            s.parser.line(line, &line);
        break;
    case State::Mode::lines:
        break;
    }
    return s.parser.finish();
}

M3uPlaylist parseM3u(const QString &text, const QUrl &playlistAddress, const std::optional<QString> &guideOverride)
{
    return M3uDetail::parsePlaylistText(text, playlistAddress, guideOverride);
}
