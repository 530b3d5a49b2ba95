/*
 * Checks a signed list of children's videos and turns it into entries. verify() takes an envelope
 * already parsed and verifyText() scans its bytes in place; both have UpdateManifest check the
 * signature first and only then hand the payload to readPayload(). There PayloadReader walks the
 * JSON once, collecting the head values and the videos, and readPayload() judges them afterwards.
 * A refusal at any step gives no list at all, never a part of one.
 */
#include "services/kids/kids_list_manifest.h"

#include "platform/json_scanner.h"
#include "services/maker_site.h"
#include "services/updates/youtube_links.h"

#include <QHash>
#include <QSet>

#include <array>
#include <charconv>
#include <string_view>

namespace {

using JsonScan::Scalar;

// Anything but a string reads as empty text, so a number given as an id fails the form check later
// on.
QString scalarText(const Scalar &s)
{
    return s.type == Scalar::String ? JsonScan::decodeString(s) : QString();
}

// A JSON integer: a number without fraction or exponent that fits in 64 bits.
std::optional<qint64> integerOf(const Scalar &s)
{
    if (s.type != Scalar::Number)
        return std::nullopt;
    const QByteArrayView raw = s.raw();
    // Refuses "1.0" and "1e3" too, although their values are whole.
    if (raw.contains('.') || raw.contains('e') || raw.contains('E'))
        return std::nullopt;
    qint64 value = 0;
    const auto result = std::from_chars(raw.data(), raw.data() + raw.size(), value);
    // Both tests are needed: the error code catches values beyond 64 bits, such as
    // 9223372036854775808, and the end pointer catches text left over after the digits.
    if (result.ec != std::errc() || result.ptr != raw.data() + raw.size())
        return std::nullopt;
    return value;
}

// The size counts UTF-16 units and is compared first, so text of another length is refused before
// a character is looked at.
template <typename Accept>
bool eachCharIs(const QString &text, qsizetype size, Accept accept)
{
    if (text.size() != size)
        return false;
    for (const QChar c : text) {
        if (!accept(c.unicode()))
            return false;
    }
    return true;
}

// Tests the form alone, ten characters with digits around two hyphens; the month and day are not
// held against a calendar.
bool isReviewDay(const QString &text)
{
    if (text.size() != 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i != 4 && i != 7 && !(text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')))
            return false;
    }
    return true;
}

// An optional short text of a video: cleaned and cut, or the fallback when missing, not text or
// blank.
QString shortVideoText(const Scalar &s, const QString &text, const QString &fallback)
{
    // The scalar only tells the type; its text comes already decoded, so that shared() can supply
    // it.
    if (s.type != Scalar::String)
        return fallback;
    // Cleaned before it is cut, so the limit counts the characters that are kept and not surplus
    // blanks.
    const QString cleaned = collapseTitleText(text);
    return cleaned.isEmpty() ? fallback : cleaned.left(KidsListManifest::kMaxSourceChars);
}

// The members of one video as they stand in the text.
struct VideoFields
{
    Scalar id, region, language, reviewed, source, age, title;
    QByteArrayView titleRaw; // the whole value when it is neither a scalar nor missing
};

// Reads the payload in one pass without building a document. Its scalars and slots point into the
// bytes given to the constructor, which must outlive it. Syntax errors leave read() as exceptions,
// while a wrong video only clears videosGood, so the caller must look at the flags before using
// the entries.
class PayloadReader
{
public:
    explicit PayloadReader(const QByteArray &utf8)
        : m_begin(utf8.constData()), m_scan(utf8.constData(), utf8.constData() + utf8.size())
    {
    }

    void read()
    {
        m_scan.skipBlanks();
        if (m_scan.peek() != '{')
            m_scan.fail("not an object");
        static constexpr std::string_view names[] = {"issuer", "audience", "sequence", "issued_at", "expires_at",
                                                     "videos"};
        m_scan.members(0, [this](const Scalar &name) {
            // Members may come in any order. Every branch has to consume the value, unknown names
            // included, or the scanner would not stand at the next member.
            switch (JsonScan::nameIndex(names, 6, name)) {
            case 0: issuer = m_scan.value(1); break;
            case 1: audience = m_scan.value(1); break;
            case 2: sequence = m_scan.value(1); break;
            case 3: issuedAt = m_scan.value(1); break;
            case 4: expiresAt = m_scan.value(1); break;
            case 5: readVideos(); break;
            default: m_scan.value(1); break;
            }
        });
        m_scan.expectEnd();
    }

    Scalar issuer, audience, sequence, issuedAt, expiresAt;
    bool videosArray = false;
    bool videosGood = false;
    KidsDiscoveryList entries;

private:
    void readVideos()
    {
        // Should the member come twice, the later one replaces the first, as with the scalars.
        // Keys left in m_seen would make the new videos look like repeats.
        entries.clear();
        m_seen.clear();
        videosArray = m_scan.peek() == '[';
        videosGood = videosArray;
        if (!videosArray) {
            // The value is still read past, so that the rest of the object can be scanned.
            m_scan.value(1);
            return;
        }
        // About a hundred bytes a video: room for all of them at once.
        const qsizetype expected = m_scan.remaining() / 100;
        // Only a hint for the allocation; a wrong guess costs memory or a regrowth, not entries.
        entries.reserve(expected);
        m_seen.reserve(expected);
        m_scan.list(1, [this] {
            if (m_scan.peek() != '{') {
                // A non-object spoils the list, but the walk goes on to the end, so the remaining
                // text is still checked as JSON.
                m_scan.value(2);
                videosGood = false;
                return;
            }
            // Read even when the list is already spoiled, because the scanner has to get past the
            // object.
            const VideoFields video = readVideo();
            if (videosGood)
                addVideo(video);
        });
    }

    VideoFields readVideo()
    {
        static constexpr std::string_view names[] = {"id", "region", "language", "reviewed", "source", "age", "title"};
        VideoFields video;
        m_scan.members(2, [this, &video](const Scalar &name) {
            const int index = JsonScan::nameIndex(names, 7, name);
            // Noted before the value is read, so that a title that is an array or object can be
            // cut out of the payload from here to the offset after it.
            const qsizetype start = m_scan.offset();
            const Scalar value = m_scan.value(3);
            switch (index) {
            case 0: video.id = value; break;
            case 1: video.region = value; break;
            case 2: video.language = value; break;
            case 3: video.reviewed = value; break;
            case 4: video.source = value; break;
            case 5: video.age = value; break;
            case 6:
                // Both title members are set together; a repeated title then leaves no raw text
                // from the earlier one.
                video.title = value;
                video.titleRaw = value.type == Scalar::Other
                    ? QByteArrayView(m_begin + start, m_scan.offset() - start)
                    : QByteArrayView();
                break;
            default: break;
            }
        });
        return video;
    }

    // The text of a short string that many videos repeat (a region, a day, a show), made once:
    // the last text of each of a few slots is kept, the slot picked from the string's bytes.
    QString shared(const Scalar &s)
    {
        // An empty string must leave here, since the slot formula reads its first and last byte.
        // Escaped and long ones are simply decoded each time.
        if (s.type != Scalar::String || s.escaped || s.size == 0 || s.size > 64)
            return scalarText(s);
        const auto byte = [&s](qsizetype i) { return size_t(uchar(s.begin[i])); };
        // "GB" has the bytes 71 and 66: 2 * 31 + 71 * 7 + 66 * 13 + 66 = 1483, and 1483 % 256 is
        // slot 203.
        Slot &slot = m_slots[(size_t(s.size) * 31 + byte(0) * 7 + byte(s.size / 2) * 13 + byte(s.size - 1)) % kSlots];
        // The bytes themselves are compared, so two strings that share a slot push each other out
        // but never get each other's text. An unused slot is empty and matches no string that
        // comes this far.
        if (slot.raw != s.raw()) {
            slot.raw = s.raw();
            slot.text = scalarText(s);
        }
        return slot.text;
    }

    void addVideo(const VideoFields &video)
    {
        const QString id = scalarText(video.id);
        const QString region = shared(video.region);
        const QString language = shared(video.language);
        const QString reviewed = shared(video.reviewed);
        // One video with a malformed id, region, language or day makes readPayload() refuse the
        // whole list. Missing members fail here as well, being empty text.
        if (!isYouTubeVideoId(id) || !eachCharIs(region, 2, [](char16_t u) { return u >= 'A' && u <= 'Z'; })
            || !eachCharIs(language, 2, [](char16_t u) { return u >= 'a' && u <= 'z'; }) || !isReviewDay(reviewed)) {
            videosGood = false;
            return;
        }
        const qsizetype before = m_seen.size();
        m_seen.insert(KidsEntryKey{id, region, language});
        // A repeat is dropped quietly and the list stays good. The entries thus hold each key
        // once, which is what KidsDiscovery::join() asks of a list passed as unique.
        if (m_seen.size() == before)
            return;
        // Source and age are optional and get a fallback. The escape takes four hex digits, so the
        // age text is "0", an en dash and "5".
        entries.append(KidsDiscoveryEntry(titleOf(video), id, region, language, reviewed,
                                          shortVideoText(video.source, shared(video.source), QStringLiteral("YouTube")),
                                          shortVideoText(video.age, shared(video.age), QStringLiteral("0\u20135"))));
    }

    // A title of another type does not spoil the list but becomes text: the number 7 gives "7",
    // and an array its own JSON source. Null or missing goes to the cleaning as empty text.
    static QString titleOf(const VideoFields &video)
    {
        switch (video.title.type) {
        case Scalar::String:
            return cleanYouTubeTitle(JsonScan::decodeString(video.title));
        case Scalar::Number:
            return cleanYouTubeTitle(QString::fromLatin1(video.title.raw()));
        case Scalar::True:
            return cleanYouTubeTitle(QStringLiteral("true"));
        case Scalar::False:
            return cleanYouTubeTitle(QStringLiteral("false"));
        case Scalar::Other:
            return cleanYouTubeTitle(QString::fromUtf8(video.titleRaw));
        default:
            return cleanYouTubeTitle(QString());
        }
    }

    const char *const m_begin;
    JsonScan::Scanner m_scan;
    struct Slot
    {
        QByteArrayView raw; // into the payload, which outlives the reader
        QString text;
    };
    static constexpr size_t kSlots = 256;

    QSet<KidsEntryKey> m_seen;
    std::array<Slot, kSlots> m_slots;
};

} // namespace

const QString &KidsListManifest::schema()
{
    static const QString text = QStringLiteral("luro-kids-videos-v1");
    return text;
}

const QString &KidsListManifest::audience()
{
    static const QString text = QStringLiteral("luro-kids-videos");
    return text;
}

// The schema in front binds the text to this kind of list: the same payload under another schema
// gives different bytes to sign.
QByteArray KidsListManifest::signedText(const QString &payloadText)
{
    return (schema() + QLatin1Char('.') + payloadText).toUtf8();
}

// Does not look at the signature; the callers check it first. It has no catch of its own either,
// so scanner exceptions pass through to them.
std::optional<KidsVerifiedList> KidsListManifest::readPayload(const QByteArray &utf8, qint64 nowSeconds,
                                                              qint64 minimumSequence)
{
    PayloadReader payload(utf8);
    payload.read();
    // Issuer and audience must match exactly, so a payload made for another purpose is refused
    // even when its signature holds.
    if (payload.issuer.type != Scalar::String || scalarText(payload.issuer) != MakerSite::issuer()
        || payload.audience.type != Scalar::String || scalarText(payload.audience) != audience())
        return std::nullopt;
    const std::optional<qint64> sequence = integerOf(payload.sequence);
    const std::optional<qint64> issuedAt = integerOf(payload.issuedAt);
    // Times are whole seconds since the epoch, and the expiry itself is already too late: with
    // 1000, a clock at 999 passes and one at 1000 does not.
    const std::optional<qint64> expiresAt = integerOf(payload.expiresAt);
    // A sequence equal to the minimum passes, so the same list can be read again: with a minimum
    // of 7, 7 is taken and 6 refused.
    if (!sequence || *sequence <= 0 || *sequence < minimumSequence || !issuedAt || !expiresAt || !payload.videosArray)
        return std::nullopt;
    // Written so that no difference can overflow.
    if (*issuedAt - kFutureAllowanceSeconds > nowSeconds || nowSeconds >= *expiresAt || *issuedAt >= *expiresAt
        || *expiresAt - kMaxSpanSeconds > *issuedAt)
        return std::nullopt;
    // An empty array is good and gives a list without entries.
    if (!payload.videosGood)
        return std::nullopt;
    return KidsVerifiedList{std::move(payload.entries), *sequence};
}

std::optional<KidsVerifiedList> KidsListManifest::verify(const QJsonObject &envelope, const TrustedKeys &keys,
                                                         const QDateTime &now, qint64 minimumSequence)
{
    // Whatever is thrown on the way, by the scanner or otherwise, comes out as no list.
    try {
        const std::optional<QByteArray> payloadBytes =
            UpdateManifest::signedPayload(envelope, keys, {schema(), kMaxPayloadChars, kMaxSignatureChars, true});
        if (!payloadBytes)
            return std::nullopt;
        return readPayload(*payloadBytes, now.toMSecsSinceEpoch() / 1000, minimumSequence);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<KidsVerifiedList> KidsListManifest::verifyText(const QByteArray &utf8, const TrustedKeys &keys,
                                                             const QDateTime &now, qint64 minimumSequence)
{
    // The envelope is walked in place: its payload text goes to the signature check as the bytes
    // it stands in, never through a document.
    try {
        JsonScan::Scanner scan(utf8.constData(), utf8.constData() + utf8.size());
        scan.skipBlanks();
        if (scan.peek() != '{')
            return std::nullopt;
        // These only point into utf8 and own no text.
        Scalar schemaText, keyId, payload, signature;
        static constexpr std::string_view names[] = {"schema", "key_id", "payload", "signature"};
        scan.members(0, [&](const Scalar &name) {
            switch (JsonScan::nameIndex(names, 4, name)) {
            case 0: schemaText = scan.value(1); break;
            case 1: keyId = scan.value(1); break;
            case 2: payload = scan.value(1); break;
            case 3: signature = scan.value(1); break;
            default: scan.value(1); break;
            }
        });
        scan.expectEnd();
        // The schema is compared here because the call below gets only the expected one, not what
        // the envelope says.
        if (schemaText.type != Scalar::String || scalarText(schemaText) != schema() || keyId.type != Scalar::String
            || payload.type != Scalar::String || signature.type != Scalar::String)
            return std::nullopt;
        const auto latin1 = [](const Scalar &s) {
            // Plain text is wrapped without a copy and is valid only as long as utf8. Text with
            // escapes, such as "\/" for "/", has to be decoded, or the backslashes would go into
            // the check.
            return s.escaped ? JsonScan::decodeString(s).toLatin1() : QByteArray::fromRawData(s.begin, s.size);
        };
        const std::optional<QByteArray> payloadBytes =
            UpdateManifest::signedPayload(scalarText(keyId), latin1(payload), latin1(signature), keys,
                                          {schema(), kMaxPayloadChars, kMaxSignatureChars, true});
        if (!payloadBytes)
            return std::nullopt;
        return readPayload(*payloadBytes, now.toMSecsSinceEpoch() / 1000, minimumSequence);
    } catch (...) {
        return std::nullopt;
    }
}

// Tells only whether the text is one well-formed object with nothing after it; neither members nor
// signature are looked at.
bool KidsListManifest::isJsonObject(const QByteArray &utf8)
{
    try {
        JsonScan::Scanner scan(utf8.constData(), utf8.constData() + utf8.size());
        scan.skipBlanks();
        if (scan.peek() != '{')
            return false;
        scan.value(0);
        scan.expectEnd();
        // Reached only when the scanner threw nothing. Exceptions other than syntax errors go on
        // to the caller.
        return true;
    } catch (const JsonScan::SyntaxError &) {
        return false;
    }
}
