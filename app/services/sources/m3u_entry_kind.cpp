#include "services/sources/m3u_entry_kind.h"

#include <algorithm>

namespace M3uDetail {

namespace {

std::optional<MediaKind> explicitKind(const Attributes &attrs)
{
    const auto v = attrs.first({Key::tvgType, Key::mediaType,
                                Key::contentType, Key::streamType,
                                Key::type});
    if (!v)
        return std::nullopt;
    QString word;
    word.reserve(v->size());
    bool inRun = false;
    for (const QChar c : lowerText(*v)) {
        if (c == u'_' || c == u'-') {
            if (!inRun)
                word += u' ';
            inRun = true;
        } else {
            word += c;
            inRun = false;
        }
    }
    const QStringView t = trimmed(word);
    if (t == u"live" || t == u"linear" || t == u"channel" || t == u"tv")
        return MediaKind::live;
    if (t == u"movie" || t == u"film" || t == u"vod" || t == u"video on demand")
        return MediaKind::movie;
    if (t == u"series" || t == u"show" || t == u"tv show" || t == u"tv series" || t == u"episode")
        return MediaKind::series;
    return std::nullopt;
}

bool isVideoFile(std::optional<QStringView> extension)
{
    static constexpr std::array<QLatin1StringView, 8> kVideo = {
        QLatin1StringView("mp4"), QLatin1StringView("mkv"), QLatin1StringView("avi"), QLatin1StringView("mov"),
        QLatin1StringView("m4v"), QLatin1StringView("webm"), QLatin1StringView("wmv"), QLatin1StringView("flv")};
    if (!extension)
        return false;
    const QString lower = lowerExtension(*extension);
    return std::find(kVideo.begin(), kVideo.end(), lower) != kVideo.end();
}

// The path patterns (^|/)series(/|$), (^|/)movie(/|$) and (^|/)live(/|$) over the lower-cased
// address: the word as a whole segment. Lower-casing turns no other character into an ASCII
// letter of these words or into "/", so the address is compared as it is, ASCII letters
// without regard to case.
enum PathWord : unsigned { kSeriesSegment = 1, kMovieSegment = 2, kLiveSegment = 4 };

// Which of the three words are whole segments of the address, in one pass.
unsigned pathWords(QStringView address)
{
    unsigned found = 0;
    const char16_t *p = address.utf16();
    const char16_t *const end = p + address.size();
    for (;;) {
        const char16_t *slash = scanTo(p, end, u'/');
        const QStringView segment(p, slash);
        switch (segment.size()) {
        case 6:
            if (equalsAsciiNoCase(segment, QLatin1StringView("series")))
                found |= kSeriesSegment;
            break;
        case 5:
            if (equalsAsciiNoCase(segment, QLatin1StringView("movie")))
                found |= kMovieSegment;
            break;
        case 4:
            if (equalsAsciiNoCase(segment, QLatin1StringView("live")))
                found |= kLiveSegment;
            break;
        default:
            break;
        }
        if (slash == end)
            return found;
        p = slash + 1;
    }
}

// \w and \b of the patterns: ASCII letters, digits and "_".
constexpr std::array<bool, 128> kWordChars = asciiClass("_");

bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x80 && kWordChars[u];
}

// Whether a word boundary follows the word character before at.
bool boundaryAt(QStringView s, qsizetype at)
{
    return at == s.size() || !isWordChar(s[at]);
}

// s holds word at i, optionally followed by "s" when plural, then a word boundary.
bool wordThenBoundary(QStringView s, qsizetype i, QLatin1StringView word, bool plural = false)
{
    if (!QStringView(s).sliced(i).startsWith(word))
        return false;
    const qsizetype end = i + word.size();
    return boundaryAt(s, end) || (plural && end < s.size() && s[end] == u's' && boundaryAt(s, end + 1));
}

// \b(series|tv\s*shows?|episodes?)\b over the lower-cased group. The pattern starts with a word
// character after a boundary, so only the starts of words are tried.
bool isSeriesGroup(QStringView group)
{
    for (qsizetype i = 0; i < group.size(); ++i) {
        if (!isWordChar(group[i]) || (i > 0 && isWordChar(group[i - 1])))
            continue;
        if (wordThenBoundary(group, i, QLatin1StringView("series"))
            || wordThenBoundary(group, i, QLatin1StringView("episode"), true))
            return true;
        if (group.sliced(i).startsWith(u"tv")) {
            const qsizetype show = runEnd(group, i + 2, isSpace);
            if (wordThenBoundary(group, show, QLatin1StringView("show"), true))
                return true;
        }
    }
    return false;
}

} // namespace

MediaKind classify(const Attributes &attrs, QStringView group, QStringView address,
                   std::optional<QStringView> extension, bool isEpisode)
{
    if (const auto kind = explicitKind(attrs))
        return *kind;
    if (isEpisode)
        return MediaKind::series;
    const unsigned words = pathWords(address);
    if (words & kSeriesSegment)
        return MediaKind::series;
    if (words & kMovieSegment)
        return MediaKind::movie;
    if (words & kLiveSegment)
        return MediaKind::live;
    if (!isVideoFile(extension))
        return MediaKind::live;
    // A video file under a film group, or under any other, is a film.
    return isSeriesGroup(lowerText(group)) ? MediaKind::series : MediaKind::movie;
}

std::optional<QStringView> extensionView(QStringView address)
{
    const char16_t *const begin = address.utf16();
    const char16_t *const end = scanToAny(begin, begin + address.size(), u'?', u'#');
    const char16_t *segment = end;
    while (segment != begin && segment[-1] != u'/')
        --segment;
    const char16_t *dot = end; // just past the last "."
    while (dot != segment && dot[-1] != u'.')
        --dot;
    if (dot == segment)
        return std::nullopt;
    const qsizetype length = end - dot;
    if (length == 0 || length > 5)
        return std::nullopt;
    return QStringView(dot, end);
}

QString lowerExtension(QStringView extension)
{
    QString out = extension.toString();
    for (QChar &c : out) {
        if (c.unicode() >= 0x80)
            return out.toLower();
        c = QChar(asciiLower(c.unicode()));
    }
    return out;
}

std::optional<QString> year(QStringView name)
{
    for (qsizetype i = 0; i + 4 <= name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const char16_t d = name[i + 1].unicode();
        if (!((c == u'1' && d == u'9') || (c == u'2' && d == u'0')))
            continue;
        if (isDigit(name[i + 2]) && isDigit(name[i + 3]) && (i == 0 || !isWordChar(name[i - 1]))
            && boundaryAt(name, i + 4))
            return name.sliced(i, 4).toString();
    }
    return std::nullopt;
}

std::optional<QString> containerExtension(QStringView address)
{
    const auto extension = extensionView(address);
    return extension ? std::optional<QString>(lowerExtension(*extension)) : std::nullopt;
}

} // namespace M3uDetail
