// luro-bench-xtream [--vod] [FILE]: decodes a saved get_live_streams reply (with --vod, a
// get_vod_streams reply) through the Xtream source's own reader and prints one JSON line
// {"items", "skipped", "seconds"}. Without FILE it generates a reply of 100,000 channels shaped
// like a real panel's (numbers as text, nulls, missing fields).
#include "luro_error.h"
#include "services/sources/xtream_reply.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

// Builds each item from remainders of its index, so a given count yields the same bytes on every
// run.
QByteArray generatedChannels(int count)
{
    QByteArray out;
    // Room for 420 bytes an item, 42,000,000 for 100,000 channels, so the appends need not keep
    // moving the text. The count is widened first because the product passes an int beyond about
    // 5.1 million items.
    out.reserve(qsizetype(count) * 420);
    out += '[';
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        const QByteArray n = QByteArray::number(i + 1);
        // Categories run from 1 to 240 and start over: index 239 gives 240, index 240 gives 1.
        const QByteArray category = QByteArray::number(i % 240 + 1);
        // Index 0 takes the rare side of every choice: quoted stream_id, null icon and guide id,
        // archive 1 with duration "7", and a thumbnail. Index 1 takes the common side of each,
        // with a bare number as its id.
        out += "{\"num\":" + n + ",\"name\":\"UK: Channel " + n + " HD\",\"stream_type\":\"live\",\"stream_id\":"
            + (i % 3 ? n : '"' + n + '"') + ",\"stream_icon\":"
            + (i % 7 ? "\"http:\\/\\/logos.example.com\\/channels\\/" + n + ".png\"" : QByteArray("null"))
            + ",\"epg_channel_id\":" + (i % 5 ? "\"channel" + n + ".uk\"" : QByteArray("null"))
            + ",\"added\":\"" + QByteArray::number(1'700'000'000 + i) + "\",\"is_adult\":\"0\",\"category_id\":\""
            + category + "\",\"category_ids\":[" + category + "],\"custom_sid\":\"\",\"tv_archive\":"
            + (i % 4 ? "0" : "1") + ",\"direct_source\":\"\",\"tv_archive_duration\":" + (i % 4 ? "0" : "\"7\"")
            + (i % 11 ? QByteArray() : QByteArray(",\"thumbnail\":\"\"")) + '}';
    }
    out += ']';
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool vod = args.removeAll(QStringLiteral("--vod")) > 0;
    QByteArray body;
    if (!args.isEmpty()) {
        QFile file(args.first());
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(args.first()));
            return 1;
        }
        body = file.readAll();
    } else {
        body = generatedChannels(100'000);
    }

    // Started once the body is in memory, so reading or generating it stays out of the figure.
    QElapsedTimer timer;
    timer.start();
    XtreamReply::ItemList list;
    try {
        list = XtreamReply::decodeItems(body, vod ? MediaKind::movie : MediaKind::live);
    } catch (const LuroError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("{\"items\": %lld, \"skipped\": %lld, \"seconds\": %.3f}\n", qlonglong(list.items.size()),
                qlonglong(list.skipped), seconds);
    return 0;
}
