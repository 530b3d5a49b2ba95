/*
 * Reads a fixed set of properties from the media engine and turns their texts into the rows and
 * chips of an information panel. readStreamProperties() asks for the names in
 * streamInfoProperties() one after another and collects the answers in a hash. streamInfoFrom()
 * then formats that hash without touching the engine, looking values up by the same names, so a
 * name used there must also be in the list.
 */
#include "services/playback/stream_info.h"

#include "platform/media/media_engine.h"

#include <QPointer>

#include <cmath>

namespace {

// The leading number of a text ("25.000", "5000000"); none when it does not start with one.
std::optional<double> lenientNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    int end = 0;
    while (end < trimmed.size()) {
        const QChar c = trimmed.at(end);
        // A sign counts only in first place, so "5-3" is read as 5. Later dots are taken too:
        // "1.2.3" is collected whole and then fails the conversion.
        if (c.isDigit() || c == QLatin1Char('.') || ((c == QLatin1Char('-') || c == QLatin1Char('+')) && end == 0))
            ++end;
        else
            break;
    }
    bool ok = false;
    const double value = trimmed.left(end).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString dashWhenEmpty(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

} // namespace

QStringList StreamInfo::chips() const
{
    QStringList out;
    if (uhd)
        out << QStringLiteral("4K picture");
    if (surround)
        out << QStringLiteral("Surround sound");
    if (subtitles)
        out << QStringLiteral("Subtitles available");
    return out;
}

// A name missing from this list is never read, and its row would then be formatted as if the
// engine had no value.
const QStringList &streamInfoProperties()
{
    static const QStringList names{
        QStringLiteral("width"),          QStringLiteral("height"),
        QStringLiteral("container-fps"),  QStringLiteral("video-bitrate"),
        QStringLiteral("audio-bitrate"),  QStringLiteral("demuxer-cache-duration"),
        QStringLiteral("video-codec"),    QStringLiteral("audio-codec-name"),
        QStringLiteral("audio-params/channel-count"), QStringLiteral("audio-out-params/format"),
        QStringLiteral("audio-out-params/channel-count"), QStringLiteral("hwdec-current"),
        QStringLiteral("file-format"),
    };
    return names;
}

StreamInfo streamInfoFrom(const QHash<QString, QString> &p, bool hasSubtitleTrack,
                          const std::optional<QString> &lastInterruption)
{
    StreamInfo info;
    // A lookup of an absent key gives an empty text, so a partly filled hash works the same as
    // failed reads.
    const QString width = p.value(QStringLiteral("width"));
    const QString height = p.value(QStringLiteral("height"));
    const auto fps = lenientNumber(p.value(QStringLiteral("container-fps")));
    const auto videoBitrate = lenientNumber(p.value(QStringLiteral("video-bitrate")));
    const auto audioBitrate = lenientNumber(p.value(QStringLiteral("audio-bitrate")));
    const auto cache = lenientNumber(p.value(QStringLiteral("demuxer-cache-duration")));
    const auto channels = lenientNumber(p.value(QStringLiteral("audio-params/channel-count")));

    info.rows << StreamInfo::Row{QStringLiteral("Resolution"),
                                 width.isEmpty() ? QStringLiteral("—") : width + QStringLiteral(" × ") + height};

    QString frameRate = QStringLiteral("—");
    // Whole rates lose their decimals: 25.000 becomes "25 fps", while 23.976 becomes "23.98 fps".
    if (fps)
        frameRate = QString::number(*fps, 'f', std::floor(*fps) == *fps ? 0 : 2) + QStringLiteral(" fps");
    info.rows << StreamInfo::Row{QStringLiteral("Frame rate"), frameRate};

    // Keeps the text up to the first space, so "h264 (High)" would show as "h264"; an empty text
    // stays empty and gets its dash at the end.
    info.rows << StreamInfo::Row{QStringLiteral("Video"),
                                 p.value(QStringLiteral("video-codec")).split(QLatin1Char(' ')).value(0)};

    const QString codec = p.value(QStringLiteral("audio-codec-name"));
    QString audio = QStringLiteral("—");
    // The channel count is optional here: "aac" with 2 channels gives "AAC · 2 ch", and without a
    // count a dash takes the number's place.
    if (!codec.isEmpty())
        audio = codec.toUpper() + QStringLiteral(" · ")
            + (channels ? QString::number(qint64(*channels)) : QStringLiteral("—")) + QStringLiteral(" ch");
    info.rows << StreamInfo::Row{QStringLiteral("Audio"), audio};

    const QString outFormat = p.value(QStringLiteral("audio-out-params/format"));
    QString soundOut = QStringLiteral("—");
    // Skips six characters, the prefix and its separator: "spdif-ac3" leaves "AC3".
    if (outFormat.startsWith(QLatin1String("spdif")))
        soundOut = QStringLiteral("To the soundbar as %1 (passthrough)").arg(outFormat.mid(6).toUpper());
    else if (!outFormat.isEmpty())
        soundOut = QStringLiteral("Decoded by Luro, %1 ch").arg(p.value(QStringLiteral("audio-out-params/channel-count")));
    info.rows << StreamInfo::Row{QStringLiteral("Sound out"), soundOut};

    QString bitrate = QStringLiteral("—");
    // The video rate is required and a missing audio rate counts as zero: 5000000 plus 128000 bits
    // per second gives "5.1 Mbps". An audio rate alone keeps the dash, as it would pass for the
    // total.
    if (videoBitrate)
        bitrate = QString::number((*videoBitrate + audioBitrate.value_or(0)) / 1'000'000.0, 'f', 1) + QStringLiteral(" Mbps");
    info.rows << StreamInfo::Row{QStringLiteral("Bitrate"), bitrate};

    QString decoder = p.value(QStringLiteral("hwdec-current"));
    decoder.replace(QStringLiteral("no"), QStringLiteral("software"));
    info.rows << StreamInfo::Row{QStringLiteral("Decoder"), decoder};

    info.rows << StreamInfo::Row{QStringLiteral("Buffered"),
                                 cache ? QString::number(*cache, 'f', 0) + QStringLiteral(" s") : QStringLiteral("—")};
    info.rows << StreamInfo::Row{QStringLiteral("Format"), p.value(QStringLiteral("file-format"))};
    // Unlike the other rows, this one is left out when there is nothing to report.
    if (lastInterruption)
        info.rows << StreamInfo::Row{QStringLiteral("Last interruption"), *lastInterruption};

    // Both sides must reach the limit, so 3840 × 1600 does not count; an unreadable size counts as
    // 0.
    info.uhd = lenientNumber(width).value_or(0) >= 3840 && lenientNumber(height).value_or(0) >= 2160;
    info.surround = channels.value_or(0) > 2;
    info.subtitles = hasSubtitleTrack;
    // Runs after the rows are complete, which lets rows above pass on an engine text without
    // checking it for emptiness.
    for (StreamInfo::Row &row : info.rows)
        row.value = dashWhenEmpty(row.value);
    return info;
}

QCoro::Task<QHash<QString, QString>> readStreamProperties(MediaEngine *engine)
{
    // Each read suspends this coroutine, and the engine can be deleted meanwhile; the QPointer
    // then turns null, where the raw pointer would dangle.
    QPointer<MediaEngine> player(engine);
    QHash<QString, QString> out;
    for (const QString &name : streamInfoProperties()) {
        // Checked before each read, not just once. Leaving early returns the properties gathered
        // so far.
        if (!player || player->isReleased())
            break;
        try {
            QCoro::Task<std::optional<QString>> reading = player->property(name);
            out.insert(name, (co_await std::move(reading)).value_or(QString()));
        } catch (...) {
            // One failed property must not cost the rest, so its error is absorbed and the loop
            // goes on.
            out.insert(name, QString());
        }
    }
    co_return out;
}
