/*
 * Turns playlist lines into catalogue entries with a small state machine: an entry line waits as
 * the pending one until the next line that is neither blank nor a comment gives its address, and
 * the pair then goes to the catalogue builder. The first non-blank line may also name a guide, and
 * an HLS tag makes the parser ignore all that follows. Both are settled in finish, after the last
 * line.
 */
#include "services/sources/m3u_line_parser.h"

#include "services/sources/m3u_attributes.h"
#include "services/sources/m3u_scanners.h"
#include "services/sources/stream_address_policy.h"

namespace M3uDetail {

namespace {

std::optional<QString> resolve(QStringView text, const QUrl &base)
{
    const auto address = resolveAddress(trimmed(text), base);
    if (!address)
        return std::nullopt;
    return address->text;
}

// A valid address without a scheme counts as a local path; an empty QUrl is not valid, so it is
// not local.
bool isLocalFile(const QUrl &address)
{
    return address.isLocalFile() || (address.isValid() && address.scheme().isEmpty());
}

} // namespace

LineParser::LineParser(const QUrl &base, const std::optional<QString> &guideOverride, bool removeBom)
    : m_base(base), m_local(isLocalFile(base)), m_guideOverride(guideOverride), m_bomRemoved(!removeBom)
{
}

void LineParser::line(QStringView raw, QString *owner, bool mayHoldBom)
{
    if (!m_bomRemoved && mayHoldBom) {
        // Only the first U+FEFF of the parse goes, wherever it stands in its line. The shortened
        // copy lies in m_withoutBom, which becomes the owner so that an entry line in it can be
        // swapped into m_pendingText.
        if (const qsizetype bom = raw.indexOf(QChar(0xFEFF)); bom >= 0) {
            m_bomRemoved = true;
            m_withoutBom.resize(0);
            m_withoutBom.append(raw.first(bom)).append(raw.sliced(bom + 1));
            raw = m_withoutBom;
            owner = &m_withoutBom;
        }
    }
    if (m_hls)
        return;
    const QStringView line = trimmed(raw);
    if (line.isEmpty())
        return;
    // The pattern ^\s*#EXT-X- over the whole text, where only "\n" starts a line.
    if (startsWithAscii(line, "#EXT-X-")) {
        m_hls = true;
        return;
    }
    if (!m_headerSeen) {
        m_headerSeen = true;
        if (startsWithAscii(line, "#EXTM3U")) {
            const Attributes header(attributes(line.sliced(7)));
            // The first key present wins even when its value is blank; finish then gives no guide.
            for (const Key name : {Key::xTvgUrl, Key::urlTvg, Key::tvgUrl}) {
                if (const auto v = header.value(name)) {
                    m_headerGuideText = v->toString();
                    break;
                }
            }
        }
    }
    // An entry line that follows another without an address between them replaces it, and the
    // earlier one is not counted as skipped.
    if (startsWithAscii(line, "#EXTINF:")) {
        // The view stays valid: the text it lies in moves into m_pendingText.
        m_pending = line;
        if (owner)
            std::swap(*owner, m_pendingText);
        m_hasPending = true;
        return;
    }
    if (startsWithAscii(line, "#"))
        return;
    if (!m_hasPending)
        return;
    // Cleared before the address is judged, so an entry uses up one address line even when that is
    // refused; further ones are ignored until the next entry line.
    m_hasPending = false;
    const auto schemeLength = resolveInto(m_buffers.address, line, m_base);
    if (!schemeLength || !isAcceptableStreamScheme(QStringView(m_buffers.address).first(*schemeLength), m_local)) {
        m_out.skip();
        return;
    }
    buildEntry(m_out, m_pending, m_buffers, m_base);
}

M3uPlaylist LineParser::finish()
{
    if (m_hls)
        throw M3uFormatException(QStringLiteral("That address is one channel, not a channel playlist."));
    std::optional<QString> guide;
    if (m_guideOverride) {
        // A blank override means no guide at all, not a fall back to the header's.
        guide = trimmed(*m_guideOverride).isEmpty() ? std::nullopt : resolve(*m_guideOverride, m_base);
    } else if (m_headerGuideText && !trimmed(*m_headerGuideText).isEmpty()) {
        const auto address = resolveAddress(trimmed(*m_headerGuideText), m_base);
        if (address && isAcceptableGuideAddress(QUrl(address->text), m_local))
            guide = address->text;
    }
    return m_out.finish(std::move(guide));
}

// The lines go in without an owner, so the text must outlive the parser's last use of its pending
// line.
void parseLines(LineParser &parser, QStringView text)
{
    const qsizetype firstBom = text.indexOf(QChar(0xFEFF));
    qsizetype pos = 0;
    // With "a\nb" pos runs 0, 2, 4 and stops past the size 3; a text ending in "\n" gives one last
    // empty line.
    while (pos <= text.size()) {
        qsizetype end = text.indexOf(u'\n', pos);
        if (end < 0)
            end = text.size();
        parser.line(text.sliced(pos, end - pos), nullptr, firstBom >= pos && firstBom < end);
        pos = end + 1;
    }
}

} // namespace M3uDetail
