#pragma once

// The line reader of the playlist parser: the M3U text one line at a time, its header, the
// "#EXTINF:" entries with the address after each, and a stream's own HLS playlist told apart from
// a channel list. Internal to the parser. Any thread, one at a time.

#include "services/sources/m3u_catalogue.h"
#include "services/sources/m3u_parser.h"

#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace M3uDetail {

// The parse proper, one line at a time ("\n" splits lines): the playlist text without its
// first U+FEFF is the lines given, joined by "\n".
class LineParser
{
public:
    // removeBom: whether the first U+FEFF is still to be taken out of the lines.
    LineParser(const QUrl &base, const std::optional<QString> &guideOverride, bool removeBom = true);

    // owner: the text raw lies in, when it does not outlive the call; the parser may swap its
    // contents with a text of its own. Without one, raw stays valid until the parse ends.
    // mayHoldBom: false when the caller knows raw holds no U+FEFF.
    void line(QStringView raw, QString *owner = nullptr, bool mayHoldBom = true);

    // The playlist of the lines given; raises M3uFormatException.
    M3uPlaylist finish();

    // Room for the entries of a playlist of this many characters or bytes.
    void expect(qint64 size) { m_out.expect(size); }

private:
    QUrl m_base;
    bool m_local;
    std::optional<QString> m_guideOverride;
    std::optional<QString> m_headerGuideText;
    bool m_bomRemoved;
    bool m_headerSeen = false;
    bool m_hls = false;
    bool m_hasPending = false;
    QStringView m_pending; // the last entry line, trimmed
    QString m_pendingText; // the text m_pending lies in, when the line had an owner
    QString m_withoutBom;  // the line that held the first U+FEFF, without it
    EntryBuffers m_buffers;
    CatalogueBuilder m_out;
};

// Hands the text to the parser line by line.
void parseLines(LineParser &parser, QStringView text);

} // namespace M3uDetail
