// The text helpers of the guide reader: UTF-8 decoded in pieces, references, time stamps, the
// fast searches.
// Seeds: guide/*.xml
#include "fuzz_support.h"

#include "services/guide/utf8_stream_decoder.h"
#include "services/guide/xmltv_text.h"

// Decodes the input twice, whole and in pieces, and then uses the decoded text to test the
// reference, time and search helpers. The searches are held to the results of Qt's own indexOf.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::Split input = Fuzz::takeOptions(data, size);

    // Split anywhere, the decoder gives the text of the whole input.
    QString whole;
    Utf8StreamDecoder one;
    one.decode(input.rest, whole);
    // Without finish, a character cut off by the end of the input would still be pending.
    one.finish(whole);
    QString split;
    Utf8StreamDecoder many;
    for (const QByteArrayView piece : Fuzz::pieces(input.rest, input.options))
        many.decode(piece, split);
    many.finish(split);
    FUZZ_CHECK(whole == split);
    if (QUtf8StringView(input.rest).isValidUtf8())
        FUZZ_CHECK(whole == QString::fromUtf8(input.rest));

    const QStringView text(whole);
    const QString unescaped = unescapeXml(text);
    // Checked one way only: a true answer promises that unescaping changes nothing, while a false
    // one promises nothing.
    if (XmltvText::unescapeIsIdentity(text))
        FUZZ_CHECK(unescaped == whole);
    (void)XmltvText::decodeReferences(text);
    (void)parseXmltvTime(text);
    const QStringView trimmed = XmltvText::trimmed(text);
    FUZZ_CHECK(trimmed.isEmpty() || (!XmltvText::isSpace(trimmed.front().unicode())
                                     && !XmltvText::isSpace(trimmed.back().unicode())));
    if (!text.isEmpty()) {
        const char16_t c = text[text.size() / 2].unicode();
        FUZZ_CHECK(XmltvText::find(text, c) == text.indexOf(QChar(c)));
        // Up to three units from the middle, so a match exists but may lie earlier. With 5 units
        // it takes 2 to 4; with 1 unit it takes just that one.
        const QStringView needle = text.sliced(text.size() / 2, std::min<qsizetype>(3, text.size() - text.size() / 2));
        FUZZ_CHECK(XmltvText::find(text, needle) == text.indexOf(needle));
    }
    return 0;
}
