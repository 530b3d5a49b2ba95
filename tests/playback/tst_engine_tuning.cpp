/*
 * Pins down what the player tuning writes to a media engine and when a rewind buffer on disk is
 * planned and switched on. Tests hand a recording sink to the tuning coroutines, wait for them
 * with awaitTask, then compare the recorded calls by name, value and position. Rewind tests go on
 * to the calls after the shared base sequence, where the disk cache is turned on, given its folder
 * and sized. Planning tests work in temporary folders with a faked amount of free space, and check
 * both the returned plan and what was created, emptied or left in place.
 */
#include "support/await.h"
#include "support/test_registry.h"

#include "platform/media/media_engine.h"
#include "platform/media/media_property_sink.h"
#include "services/playback/engine_tuning.h"
#include "services/playback/timeshift.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Records every property set in order; names in `failing` throw like a released engine, names
// in `unknown` are properties the engine lacks.
class RecordingSink final : public MediaPropertySink
{
public:
    // Holds attempts, not successes: both setters append before they throw or report an unknown
    // name, so a failed property still takes up a position in the list.
    QList<QPair<QString, QString>> calls;
    // Raises a plain std::runtime_error, which the tuning is expected to skip over, unlike the
    // MediaEngineError raised for names in `closing`.
    QSet<QString> failing;
    // Read by setPropertyChecked alone. A name listed here makes no difference when it is set
    // through setProperty.
    QSet<QString> unknown;
    QSet<QString> closing; // names at which the engine is closed

    QCoro::Task<void> setProperty(QString name, QString value) override
    {
        calls.append({name, value});
        // Tested before `failing`, so a name present in both sets acts as a closed engine.
        if (closing.contains(name))
            throw MediaEngineError(QStringLiteral("The player has been closed."));
        if (failing.contains(name))
            throw std::runtime_error("gone");
        co_return;
    }
    QCoro::Task<bool> setPropertyChecked(QString name, QString value) override
    {
        calls.append({name, value});
        if (failing.contains(name))
            throw std::runtime_error("gone");
        // An unknown name is reported by returning false, not by throwing, so a caller can tell a
        // missing property from a broken engine and try another name.
        co_return !unknown.contains(name);
    }

    QStringList names() const
    {
        QStringList out;
        for (const auto &c : calls)
            out << c.first;
        return out;
    }
    // Searches from the back because a property can be set twice: a rewind buffer sets cache-secs
    // again after the base value, and the later one counts. The "<unset>" result keeps a property
    // that was never set apart from one set to an empty string, as af can be.
    QString valueOf(const QString &name) const
    {
        for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
            if (it->first == name)
                return it->second;
        }
        return QStringLiteral("<unset>");
    }
};

// The 16 properties that previews, tiles and full-screen players all set first. The tests below
// index into this order (4 is demuxer-max-back-bytes, 10 is hwdec) and cut the recorded calls at
// 16, so adding, removing or moving an entry means updating those numbers too.
const QStringList kBaseOrder{"ytdl", "cache", "cache-secs", "demuxer-readahead-secs", "demuxer-max-back-bytes",
                             "cache-pause-wait", "network-timeout", "user-agent", "stream-lavf-o", "hls-bitrate",
                             "hwdec", "tls-verify", "sid", "audio-spdif", "audio-channels", "af"};

// Replaces the disk query with a fixed answer that ignores the path asked about; -1 stands for no
// figure. The temporary folder can be swapped as well, which keeps the folder tests out of the
// real one.
Timeshift::Places placesWithFree(qint64 free, QString temp = QDir::tempPath())
{
    return {[free](QString) -> QCoro::Task<qint64> { co_return free; }, std::move(temp)};
}

constexpr qint64 MiB = 1024 * 1024;

// Creates missing parent folders, then an empty file. QVERIFY returns only from this helper when
// it fails, so the calling test records the failure but carries on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. The test body runs anew for each row, so sinks and temporary folders made in it are
// not shared between rows.
class TestEngineTuning : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void soundFilterValues_data()
    {
        QTest::addColumn<bool>("mono");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("af");
        QTest::newRow("nothing") << false << false << 0.0 << QString();
        // Balance lowers the opposite channel and never raises one: 0.25 to the right leaves c1 at
        // 1.00 and takes c0 to 1 - 0.25 = 0.75.
        QTest::newRow("right quarter") << false << false << 0.25
                                       << "lavfi=[aformat=channel_layouts=stereo,pan=stereo|c0=0.75*c0|c1=1.00*c1]";
        QTest::newRow("full left") << false << false << -1.0
                                   << "lavfi=[aformat=channel_layouts=stereo,pan=stereo|c0=1.00*c0|c1=0.00*c1]";
        // 3.0 is treated as 1.0, fully right. Without the clamp the left gain would come out as 1
        // - 3 = -2.
        QTest::newRow("clamped") << false << false << 3.0
                                 << "lavfi=[aformat=channel_layouts=stereo,pan=stereo|c0=0.00*c0|c1=1.00*c1]";
        // With both channels merged there is no side to favour, so the result is empty. The merge
        // itself is requested through audio-channels, not through a filter.
        QTest::newRow("mono ignores balance") << true << false << 0.8 << QString();
        QTest::newRow("clear speech alone")
            << false << true << 0.0 << "lavfi=[equalizer=f=150:t=q:w=0.7:g=-5,equalizer=f=2800:t=q:w=1.2:g=5]";
        // Both parts share a single lavfi graph, with the balance ahead of the equalizers. At -0.5
        // the right channel drops to 1 - 0.5 = 0.50.
        QTest::newRow("both") << false << true << -0.5
                              << "lavfi=[aformat=channel_layouts=stereo,pan=stereo|c0=1.00*c0|c1=0.50*c1,"
                                 "equalizer=f=150:t=q:w=0.7:g=-5,equalizer=f=2800:t=q:w=1.2:g=5]";
        // NaN fails every ordered comparison, so a range check alone could let it through into the
        // filter text. It has to give the same empty result as a centred balance.
        QTest::newRow("not a number") << false << false << qQNaN() << QString();
    }
    void soundFilterValues()
    {
        QFETCH(bool, mono);
        QFETCH(bool, clear);
        QFETCH(double, balance);
        QFETCH(QString, af);
        QCOMPARE(soundFilters(mono, clear, balance), af);
    }

    void certificateRule_data()
    {
        QTest::addColumn<bool>("allow");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("value");
        // Checking is turned off only when the setting allows it and the host is on the home
        // network; the port plays no part. The rows below break one condition at a time, and an
        // address without a readable host falls back to "yes".
        QTest::newRow("home allowed") << true << "https://192.168.1.20:8443/live.m3u8" << "no";
        QTest::newRow("home not allowed") << false << "https://192.168.1.20/live.m3u8" << "yes";
        QTest::newRow("public allowed") << true << "https://cdn.example.com/a.ts" << "yes";
        QTest::newRow("does not parse") << true << "http://[broken/x" << "yes";
        QTest::newRow("no authority") << true << "/home/me/rec.ts" << "yes";
        // A local name counts as home like a private address does, and its capitals don't matter.
        QTest::newRow("nas name") << true << "https://NAS.lan/x" << "no";
    }
    void certificateRule()
    {
        QFETCH(bool, allow);
        QFETCH(QString, url);
        QFETCH(QString, value);
        QCOMPARE(tlsVerifyValue(allow, url), value);
        RecordingSink sink;
        QVERIFY(awaitTask(applyPlaybackCertificatePolicy(&sink, url, allow)).ok());
        // Comparing the whole list also proves that applying the policy touches no other property.
        QCOMPARE(sink.calls, (QList<QPair<QString, QString>>{{"tls-verify", value}}));
    }

    void tuningSetsEveryPropertyInOrder()
    {
        RecordingSink sink;
        PlaybackSettings settings;
        settings.userAgent = "Luro/1";
        settings.audioBalance = 0.25;
        auto result = awaitTask(tunePlayer(&sink, TuneRequest::preview(settings)));
        QVERIFY(result.ok());
        // The value says whether the rewind buffer was turned on, not whether the tuning worked;
        // ok() covers that. A preview has no buffer, so false is the normal outcome.
        QCOMPARE(*result.value, false);
        QCOMPARE(sink.names(), kBaseOrder);
        const QList<QPair<QString, QString>> expected{
            {"ytdl", "no"}, {"cache", "yes"}, {"cache-secs", "10"}, {"demuxer-readahead-secs", "10"},
            {"demuxer-max-back-bytes", "1MiB"}, {"cache-pause-wait", "1"}, {"network-timeout", "10"},
            {"user-agent", "Luro/1"}, {"stream-lavf-o", "reconnect=0"}, {"hls-bitrate", "max"},
            {"hwdec", "auto-safe"}, {"tls-verify", "yes"}, {"sid", "no"}, {"audio-spdif", ""},
            {"audio-channels", "auto-safe"},
            {"af", "lavfi=[aformat=channel_layouts=stereo,pan=stereo|c0=0.75*c0|c1=1.00*c1]"}};
        QCOMPARE(sink.calls, expected);
    }

    // An engine closed while it is tuned may be gone: nothing more is set on it.
    void closedEngineEndsTheTuning()
    {
        RecordingSink sink;
        sink.closing.insert(QStringLiteral("network-timeout"));
        auto result = awaitTask(tunePlayer(&sink, TuneRequest::preview({})));
        QVERIFY(result.ok());
        // Closing is not an error for the caller: the task still completes, with false for no
        // rewind buffer.
        QCOMPARE(*result.value, false);
        QCOMPARE(sink.names().constLast(), QStringLiteral("network-timeout"));
        // The name that hit the closed engine is itself recorded, hence the + 1: its index is 6,
        // so the first seven names are expected and user-agent is never reached.
        QCOMPARE(sink.names(), kBaseOrder.mid(0, kBaseOrder.indexOf(QStringLiteral("network-timeout")) + 1));
    }

    void fullScreenTuningWithRewindBuffer()
    {
        RecordingSink sink;
        PlaybackSettings settings;
        settings.hardwareDecoding = false;
        settings.monoAudio = true;
        QTemporaryDir rewind;
        // 30 minutes become 1800 seconds in the calls below, and the byte figure is passed on as
        // it is, for the forward and the back buffer alike. The folder must exist and be writable,
        // or the disk cache stays off.
        Timeshift plan(rewind.path(), 2'359'296'000, 30);
        auto result = awaitTask(tunePlayer(&sink, TuneRequest::fullScreen(settings, false, false, plan)));
        QCOMPARE(*result.value, true);
        QCOMPARE(sink.names().mid(0, 16), kBaseOrder);
        // The disk cache and its folder come first and the sizes follow only once both are
        // accepted. The sizes come after the base values because they replace three of them:
        // demuxer-max-back-bytes, demuxer-readahead-secs and cache-secs.
        QCOMPARE(sink.calls.mid(16),
                 (QList<QPair<QString, QString>>{{"cache-on-disk", "yes"},
                                                 {"demuxer-cache-dir", rewind.path()},
                                                 {"demuxer-max-bytes", "2359296000"},
                                                 {"demuxer-max-back-bytes", "2359296000"},
                                                 {"demuxer-readahead-secs", "1800"},
                                                 {"cache-secs", "1800"}}));
        // Position 4 still holds the in-memory back buffer from the base sequence; the rewind size
        // arrives as a later, separate call.
        QCOMPARE(sink.calls.at(4).second, QString("48MiB"));
        QCOMPARE(sink.calls.at(5).second, QString("2")); // not direct
        QVERIFY(sink.calls.at(8).second.startsWith("reconnect=1,reconnect_streamed=1,"));
        QCOMPARE(sink.calls.at(10).second, QString("no"));
        QCOMPARE(sink.valueOf("audio-channels"), QString("mono"));
        // The filter is set to an empty string, not left out. A missing call would give "<unset>"
        // and fail here.
        QCOMPARE(sink.valueOf("af"), QString());
    }

    // The full-screen player's buffers follow the device budget: a live channel gets the live
    // forward buffer, never more than the whole-player one; the back buffer is the budget's.
    void fullScreenBufferLimitsFollowTheBudget_data()
    {
        QTest::addColumn<qint64>("player");
        QTest::addColumn<qint64>("liveAhead");
        QTest::addColumn<int>("demuxerMiB");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<qint64>("live");
        QTest::addColumn<qint64>("other");
        QTest::addColumn<QString>("back");
        const PlayerBudget device;
        // Takes the default budget's own figures as input while the expected sizes are written
        // out, so changing a default in PlayerBudget makes this row fail.
        QTest::newRow("this device") << device.playerBufferBytes << device.liveAheadBytes << device.demuxerMiB << false
                                     << 4 * MiB << 64 * MiB << "48MiB";
        // The flat look caps the whole-player buffer at 24 MiB and the back buffer at 16 MiB; the
        // 4 MiB live buffer is already below the cap and stays.
        QTest::newRow("this device, flat look") << device.playerBufferBytes << device.liveAheadBytes << device.demuxerMiB
                                                << true << 4 * MiB << 24 * MiB << "16MiB";
        QTest::newRow("smaller device") << 32 * MiB << 2 * MiB << 24 << false << 2 * MiB << 32 * MiB << "24MiB";
        // Live is the smaller of the two budget figures: min(4, 3) = 3 MiB.
        QTest::newRow("live above the whole") << 3 * MiB << 4 * MiB << 48 << false << 3 * MiB << 3 * MiB << "48MiB";
        // The flat cap applies before the live comparison: 64 MiB becomes 24, then min(32, 24) =
        // 24 MiB.
        QTest::newRow("live above the flat whole") << 64 * MiB << 32 * MiB << 48 << true << 24 * MiB << 24 * MiB
                                                   << "16MiB";
    }
    void fullScreenBufferLimitsFollowTheBudget()
    {
        QFETCH(qint64, player);
        QFETCH(qint64, liveAhead);
        QFETCH(int, demuxerMiB);
        QFETCH(bool, flat);
        QFETCH(qint64, live);
        QFETCH(qint64, other);
        QFETCH(QString, back);
        PlayerBudget budget;
        budget.playerBufferBytes = player;
        budget.liveAheadBytes = liveAhead;
        budget.demuxerMiB = demuxerMiB;
        QCOMPARE(fullScreenBufferLimits(budget, flat, true), (BufferLimits{live, back}));
        QCOMPARE(fullScreenBufferLimits(budget, flat, false), (BufferLimits{other, back}));
        RecordingSink sink;
        QVERIFY(awaitTask(tunePlayer(&sink, TuneRequest::fullScreen({}, flat, true, std::nullopt, budget))).ok());
        // No rewind plan is passed, so nothing overwrites the base value and the last one recorded
        // is the budget's.
        QCOMPARE(sink.valueOf("demuxer-max-back-bytes"), back);
    }

    void failedPropertiesAreSkippedAndGateFailureTurnsBufferOff()
    {
        QTemporaryDir rewind;
        RecordingSink sink;
        // Both folder names have to fail for the buffer to be given up, since cache-dir is tried
        // when demuxer-cache-dir doesn't work.
        sink.failing = {"hwdec", "demuxer-cache-dir", "cache-dir"};
        auto result = awaitTask(
            tunePlayer(&sink, TuneRequest::fullScreen({}, true, true, Timeshift(rewind.path(), 100 * MiB, 2))));
        QVERIFY(result.ok());
        QCOMPARE(*result.value, false);
        QCOMPARE(sink.names().mid(0, 16), kBaseOrder); // the rest still set after hwdec failed
        QCOMPARE(sink.names().mid(16),
                 (QStringList{"cache-on-disk", "demuxer-cache-dir", "cache-dir", "cache-on-disk"}));
        // The first cache-on-disk call said "yes" and went through. With no folder accepted it
        // must be taken back, or the engine would go on caching to disk without the chosen folder.
        QCOMPARE(sink.calls.last().second, QString("no"));
        QCOMPARE(sink.calls.at(4).second, QString("16MiB"));

        // The second gate property is set even when the first fails.
        RecordingSink first;
        // The closing "no" goes to the same failing property, so that call throws too, and the
        // tuning must still finish with false.
        first.failing = {"cache-on-disk"};
        QCOMPARE(*awaitTask(tunePlayer(&first, TuneRequest::multiviewTile({}))).value, false);
        QCOMPARE(*awaitTask(tunePlayer(&first, TuneRequest::fullScreen({}, false, true,
                                                                       Timeshift(rewind.path(), 1, 1)))).value,
                 false);
        // The same sink went through two tunings: 16 calls for the tile, 16 base calls for the
        // full-screen player, then the gate from index 32. cache-dir is absent because
        // demuxer-cache-dir was accepted.
        QCOMPARE(first.names().mid(32), (QStringList{"cache-on-disk", "demuxer-cache-dir", "cache-on-disk"}));
    }

    void olderEngineTakesCacheDirAndUnwritableFolderKeepsBufferOff()
    {
        // libmpv 0.35 knows the folder only as "cache-dir".
        QTemporaryDir rewind;
        RecordingSink older;
        older.unknown = {"demuxer-cache-dir"};
        QCOMPARE(*awaitTask(tunePlayer(&older, TuneRequest::fullScreen({}, false, true,
                                                                       Timeshift(rewind.path(), 5 * MiB, 1)))).value,
                 true);
        // The unknown name is still recorded, as it was tried first; the same path then goes to
        // cache-dir and the buffer counts as on.
        QCOMPARE(older.calls.mid(16, 3), (QList<QPair<QString, QString>>{{"cache-on-disk", "yes"},
                                                                         {"demuxer-cache-dir", rewind.path()},
                                                                         {"cache-dir", rewind.path()}}));
        QCOMPARE(older.names().mid(19), (QStringList{"demuxer-max-bytes", "demuxer-max-back-bytes",
                                                     "demuxer-readahead-secs", "cache-secs"}));
        QVERIFY(QDir(rewind.path()).isEmpty()); // the write probe leaves nothing behind

        // A folder no file can be made in, or no folder at all: the disk cache is never turned on.
        QFile plainFile(rewind.filePath("not-a-folder"));
        QVERIFY(plainFile.open(QIODevice::WriteOnly));
        plainFile.close();
        // Three ways for the write probe to fail: a folder that takes no new files, a path that is
        // a file, and a path that doesn't exist.
        for (const QString &dir : {QString("/proc"), plainFile.fileName(), rewind.filePath("missing")}) {
            RecordingSink sink;
            QCOMPARE(*awaitTask(tunePlayer(&sink, TuneRequest::fullScreen({}, false, true,
                                                                          Timeshift(dir, 5 * MiB, 1)))).value,
                     false);
            // A lone "no" shows that the probe runs before the gate: "yes" is never sent, and
            // neither a folder nor a size follows.
            QCOMPARE(sink.calls.mid(16), (QList<QPair<QString, QString>>{{"cache-on-disk", "no"}}));
        }
    }

    void noEngineSetsNothing()
    {
        // A null sink is accepted and gives an ordinary false; dereferencing the value also relies
        // on the task not having failed.
        QCOMPARE(*awaitTask(tunePlayer(nullptr, TuneRequest::soundCheck({}))).value, false);
        QVERIFY(!showingPicture(nullptr));
    }

    void rememberedVolume_data()
    {
        QTest::addColumn<std::optional<double>>("volume");
        QTest::addColumn<std::optional<bool>>("muted");
        QTest::addColumn<double>("expected");
        QTest::newRow("unset") << std::optional<double>() << std::optional<bool>() << 100.0;
        QTest::newRow("stored") << std::optional<double>(42.5) << std::optional<bool>(false) << 42.5;
        // Muting wins over the stored level, so 80 comes back as 0. Levels outside 0 to 100 are
        // clamped, and a missing one means 100.
        QTest::newRow("muted") << std::optional<double>(80.0) << std::optional<bool>(true) << 0.0;
        QTest::newRow("too loud") << std::optional<double>(250.0) << std::optional<bool>() << 100.0;
        QTest::newRow("negative") << std::optional<double>(-4.0) << std::optional<bool>() << 0.0;
    }
    void rememberedVolume()
    {
        QFETCH(std::optional<double>, volume);
        QFETCH(std::optional<bool>, muted);
        QFETCH(double, expected);
        QCOMPARE(rememberedWindowsVolume({volume, muted}), expected);
    }

    void planBudgets_data()
    {
        QTest::addColumn<qint64>("free");
        QTest::addColumn<qint64>("bytes"); // 0: no plan
        // The plan takes what the minutes need, but at most half the free space. Half of 10 GiB is
        // more than the 2,359,296,000 bytes for 30 minutes, so the full need is granted; with 1
        // GiB free, half is 536,870,912.
        QTest::newRow("10 GiB free") << 10 * 1024 * MiB << qint64(2'359'296'000);
        QTest::newRow("1 GiB free") << 1024 * MiB << qint64(536'870'912);
        QTest::newRow("399 MiB free") << 399 * MiB << qint64(0);
        // The smallest plan is 200 MiB, half of 400. One MiB less free gives 199.5 MiB and no
        // plan, as in the row above.
        QTest::newRow("400 MiB free") << 400 * MiB << 200 * MiB;
        // A negative figure means the free space is unknown, not that the disk is full, so the
        // full size is planned.
        QTest::newRow("no figure") << qint64(-1) << qint64(2'359'296'000);
    }
    void planBudgets()
    {
        QFETCH(qint64, free);
        QFETCH(qint64, bytes);
        QTemporaryDir record;
        auto plan = awaitTask(Timeshift::plan(30, false, record.path(), placesWithFree(free)));
        QVERIFY(plan.ok());
        const QString dir = QDir(record.path()).filePath(".luro-rewind");
        // The subfolder is created in the record folder even when the space turns out too small
        // for a plan.
        QVERIFY(QFileInfo(dir).isDir());
        if (bytes == 0) {
            QVERIFY(!plan.value->has_value());
            return;
        }
        QVERIFY(plan.value->has_value());
        // The first dereference opens the awaited result, the second the optional plan inside it.
        // Both were checked above.
        const Timeshift &t = **plan.value;
        QCOMPARE(t.bytes(), bytes);
        QCOMPARE(t.minutes(), 30);
        QCOMPARE(t.dir(), dir);
        QCOMPARE(t.sizes().last(), (QPair<QString, QString>{"cache-secs", "1800"}));
    }

    void planWithoutUsableFolder()
    {
        // The steps share this folder and depend on their order: the program's own subfolder must
        // still be absent for the blank-folder check, then exist for the emptying check.
        QTemporaryDir temp;
        // Minutes of 0 or less: no plan.
        QVERIFY(!awaitTask(Timeshift::plan(0, false, temp.path(), placesWithFree(-1))).value->has_value());
        // A record folder that does not exist: none, and nothing is made.
        const QString missing = QDir(temp.path()).filePath("missing");
        QVERIFY(!awaitTask(Timeshift::plan(30, false, missing, placesWithFree(-1, temp.path()))).value->has_value());
        QVERIFY(!QFileInfo::exists(missing));
        // A blank folder on a TV: none, and the temporary folder is not touched.
        const QString shift = QDir(temp.path()).filePath("luro-timeshift");
        QVERIFY(!awaitTask(Timeshift::plan(30, true, QString("  "), placesWithFree(-1, temp.path()))).value->has_value());
        QVERIFY(!QFileInfo::exists(shift));
        // No folder elsewhere: our own folder is made for this user only, and still no plan.
        QVERIFY(!awaitTask(Timeshift::plan(5, false, std::nullopt, placesWithFree(-1, temp.path()))).value->has_value());
        QVERIFY(QFileInfo(shift).isDir());
        // Masks out the bits for group reading and for others reading or writing; none of them may
        // be set.
        QCOMPARE(QFileInfo(shift).permissions() & (QFile::ReadGroup | QFile::WriteOther | QFile::ReadOther),
                 QFile::Permissions());
        // Next time it is emptied, hidden files and subfolders too; a generic "timeshift"
        // folder of another program stays as it is.
        const QString generic = QDir(temp.path()).filePath("timeshift");
        touch(generic + "/theirs");
        touch(shift + "/old/deeper/chunk");
        touch(shift + "/.hidden");
        // Ample free space is given here, so the missing plan comes from having no record folder
        // and not from the budget.
        QVERIFY(!awaitTask(Timeshift::plan(30, false, std::nullopt, placesWithFree(10 * 1024 * MiB, temp.path())))
                     .value->has_value());
        QVERIFY(QFileInfo(shift).isDir());
        // QDir leaves hidden entries out by default, so without the Hidden flag a surviving
        // .hidden file would go unnoticed.
        QVERIFY(QDir(shift).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QVERIFY(QFileInfo::exists(generic + "/theirs"));
    }

    void tempFolderThatIsNotOursIsLeftAlone()
    {
        QTemporaryDir temp;
        QTemporaryDir elsewhere;
        const QString shift = QDir(temp.path()).filePath("luro-timeshift");
        // A link under our name, planted to point at someone's files: nothing behind it goes.
        touch(elsewhere.filePath("precious"));
        QVERIFY(QFile::link(elsewhere.path(), shift));
        QVERIFY(!awaitTask(Timeshift::plan(30, false, std::nullopt, placesWithFree(-1, temp.path()))).value->has_value());
        QVERIFY(QFileInfo::exists(elsewhere.filePath("precious")));
        // The link itself must survive too: it is neither followed nor replaced by a real folder.
        QVERIFY(QFileInfo(shift).isSymLink());
        QVERIFY(QFile::remove(shift));
        // A file under our name stays a file.
        touch(shift);
        QVERIFY(!awaitTask(Timeshift::plan(30, false, std::nullopt, placesWithFree(-1, temp.path()))).value->has_value());
        QVERIFY(QFileInfo(shift).isFile());
        // Clears the path so that the next step can create a real folder there; mkpath can't make
        // one where a file stands.
        QVERIFY(QFile::remove(shift));
        // Inside our folder, what another user owns stays; a link inside goes, not its target.
        touch(shift + "/ours");
        touch(shift + "/foreign");
        QVERIFY(QFile::link(elsewhere.filePath("precious"), shift + "/link"));
        // Giving a file away normally needs root, so the ownership check below runs only where
        // this succeeds. Root could delete the file anyway, so its survival shows that the owner
        // is compared and not merely that deletion failed.
        const bool canChown = ::chown(QFile::encodeName(shift + "/foreign").constData(), 65534, 65534) == 0;
        QVERIFY(!awaitTask(Timeshift::plan(30, false, std::nullopt, placesWithFree(-1, temp.path()))).value->has_value());
        QVERIFY(!QFileInfo::exists(shift + "/ours"));
        // Asks about the link itself, while exists() would follow it to its target. The next check
        // makes sure the target outlived the link.
        QVERIFY(!QFileInfo(shift + "/link").isSymLink());
        QVERIFY(QFileInfo::exists(elsewhere.filePath("precious")));
        if (canChown)
            QVERIFY(QFileInfo::exists(shift + "/foreign"));
    }

    void tvHasNoRemovableStorage()
    {
        QCOMPARE(*awaitTask(Timeshift::tvHasStorage()).value, false);
    }
};
LURO_TEST(TestEngineTuning)

#include "tst_engine_tuning.moc"
