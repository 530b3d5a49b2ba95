// The subtitle checks over outside input: a typed web address, a downloaded body, a chosen
// file's name and its stream of bytes.
// Seeds: subtitles/*
// (each seed's first byte is the options byte, then the name line and the file's bytes)
#include "fuzz_support.h"

#include "services/playback/subtitle_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::Split input = Fuzz::takeOptions(data, size);
    const QByteArray bytes = input.rest.toByteArray();
    const QString text = QString::fromUtf8(bytes);

    try {
        const QUrl url = SubtitleRules::parseWebAddress(text);
        const QString scheme = url.scheme().toLower();
        FUZZ_CHECK(scheme == QLatin1String("http") || scheme == QLatin1String("https"));
        FUZZ_CHECK(!url.host().isEmpty());
        FUZZ_CHECK(!SubtitleRules::nameOf(url).isEmpty());
    } catch (const SubtitleError &) {
    }

    SubtitleRules::looksLikeText(bytes);

    const QString copy = SubtitleRules::copyName(1'700'000'000'000, text);
    FUZZ_CHECK(!copy.contains(QLatin1Char('/')) && !copy.contains(QLatin1Char('\\')));
    FUZZ_CHECK(copy.startsWith(QLatin1String("1700000000000_")));

    // The name from the first line, the bytes in pieces as the options say.
    const QString name = text.section(QLatin1Char('\n'), 0, 0);
    const qsizetype piece = 1 + (input.options % 64);
    qsizetype at = 0;
    try {
        const QByteArray read = SubtitleRules::readBounded(name, [&]() -> std::optional<QByteArray> {
            if (at >= bytes.size())
                return std::nullopt;
            const QByteArray chunk = bytes.mid(at, piece);
            at += chunk.size();
            return chunk;
        });
        FUZZ_CHECK(read == bytes);
    } catch (const SubtitleError &) {
    }
    return 0;
}
