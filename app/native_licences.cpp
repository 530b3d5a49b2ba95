/*
 * Supplies the playback part of the licence list. Registering hands the registry a coroutine,
 * which adds three entries when it runs. The first needs version numbers, so a media engine is
 * started, asked and released just for that, with the shipped versions standing in for answers it
 * does not give. The second entry is read from an asset file and the third is fixed text.
 */
#include "native_licences.h"

#include "platform/app_paths.h"
#include "platform/licence_registry.h"
#include "platform/media/media_engine.h"
#include "luro_error.h"

#include <QFile>
#include <QRegularExpression>

#include <memory>

namespace {

// The versions the Windows build ships with, named when no engine can be asked.
const EngineVersions kShippedVersions{QStringLiteral("0.42.0"), QStringLiteral("8.1")};

const QString kNoticesAsset = QStringLiteral("playback/windows-notices.txt");

QString readNotices()
{
    QFile file(AppPaths::asset(kNoticesAsset));
    // Opened without the Text flag, so line endings stay as the file has them.
    if (!file.open(QIODevice::ReadOnly))
        throw LuroError(QStringLiteral("The playback notices could not be read."));
    const QByteArray text = file.readAll();
    // readAll has no failure result of its own, so the error state is checked afterwards;
    // otherwise a read that broke off would pass as the complete notices.
    if (file.error() != QFileDevice::NoError)
        throw LuroError(QStringLiteral("The playback notices could not be read."));
    return QString::fromUtf8(text);
}

QString demoVideoNotice()
{
    return QStringLiteral("The sample video in demo mode is Big Buck Bunny.\n"
                          "(c) copyright 2008, Blender Foundation / www.bigbuckbunny.org\n"
                          "Licensed under the Creative Commons Attribution 3.0 licence:\n"
                          "https://creativecommons.org/licenses/by/3.0/\n"
                          "Streamed from a public test-stream service for players.");
}

QCoro::Task<void> produceNotices(LicenceRegistry::Add add)
{
    auto reading = NativeLicences::readEngineVersions();
    const EngineVersions versions = co_await std::move(reading);
    // One entry under three names: the engine, mpv and FFmpeg share this text.
    add(LicenceEntry{{QStringLiteral("Luro playback engine"), QStringLiteral("mpv (libmpv)"), QStringLiteral("FFmpeg")},
                     NativeLicences::engineNotice(versions)});
    add(LicenceEntry{{QStringLiteral("Native playback dependency notices")}, readNotices()});
    add(LicenceEntry{{QStringLiteral("Big Buck Bunny (demo video)")}, demoVideoNotice()});
}

} // namespace

namespace NativeLicences {

QString releaseNumber(const QString &text)
{
    // Digits, then any number of dot-and-digits groups; only the first match counts.
    // "v0.42.0-7-gab12" gives "0.42.0", because the hyphen ends the match and the later 7 is not
    // looked at.
    static const QRegularExpression number(QStringLiteral("\\d+(?:\\.\\d+)*"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

QCoro::Task<EngineVersions> readEngineVersions()
{
    MediaEngineConfig config;
    config.audioOutput = QStringLiteral("null");
    auto starting = MediaEngine::start(config);
    MediaEngine *started = co_await std::move(starting);
    // Owned from here on, so the engine is also deleted if a later await throws.
    std::unique_ptr<MediaEngine> engine(started);
    EngineVersions versions = kShippedVersions;
    if (engine && !engine->isReleased()) {
        try {
            auto askMpv = engine->property(QStringLiteral("mpv-version"));
            const std::optional<QString> mpv = co_await std::move(askMpv);
            auto askFfmpeg = engine->property(QStringLiteral("ffmpeg-version"));
            const std::optional<QString> ffmpeg = co_await std::move(askFfmpeg);
            // Reached only when both questions were answered without an exception, so a throw in
            // the second also leaves mpv at its shipped version. Without a throw each counts
            // alone: "mpv 0.41.0" and no FFmpeg answer give 0.41.0 and 8.1.
            if (mpv && !releaseNumber(*mpv).isEmpty())
                versions.mpv = releaseNumber(*mpv);
            if (ffmpeg && !releaseNumber(*ffmpeg).isEmpty())
                versions.ffmpeg = releaseNumber(*ffmpeg);
        } catch (...) {
            // An engine that cannot answer leaves the shipped versions.
        }
        // Stands after the try block so that it also runs when a question failed, and C++ allows
        // no co_await inside a catch handler. It is awaited before the engine's owner goes out of
        // scope.
        auto releasing = engine->release();
        co_await std::move(releasing);
    }
    co_return versions;
}

QString engineNotice(const EngineVersions &v)
{
    // The versions must be bare release numbers, as they complete tag names in the source
    // addresses: 0.42.0 becomes "v0.42.0" and 8.1 becomes "n8.1". Empty list items turn into blank
    // lines.
    return QStringList{
        QStringLiteral("Luro uses libmpv %1 and FFmpeg %2 as separate shared libraries.").arg(v.mpv, v.ffmpeg),
        QStringLiteral("The native builds disable GPL-only and nonfree components."),
        QStringLiteral("mpv: GNU Lesser General Public License 2.1 or later."),
        QStringLiteral("FFmpeg: GNU Lesser General Public License 3 or later."),
        QString(),
        QStringLiteral("Upstream source: https://github.com/mpv-player/mpv/tree/v%1").arg(v.mpv),
        QStringLiteral("https://git.ffmpeg.org/gitweb/ffmpeg.git/tree/refs/tags/n%1").arg(v.ffmpeg),
        QStringLiteral("The matching source, build recipes, patches and notices accompany Luro's"),
        QStringLiteral("playback source bundle. See docs/PLAYBACK-ENGINE.md in the source distribution."),
        QString(),
        QStringLiteral("You may modify or replace these LGPL libraries. Reverse engineering for"),
        QStringLiteral("debugging modifications to these libraries is permitted. On Windows, replace"),
        QStringLiteral("the DLLs beside LuroPlayer.exe; on Android, rebuild the APK with replacement"),
        QStringLiteral("libraries using the supplied plugin and build recipes."),
        QString(),
        QStringLiteral("This software uses code of FFmpeg licensed under the LGPLv3. The full licence"),
        QStringLiteral("texts and dependency copyright notices follow in the native notices entry."),
    }.join(QLatin1Char('\n'));
}

} // namespace NativeLicences

void registerNativeLicences()
{
    registerNativeLicences(LicenceRegistry::instance());
}

void registerNativeLicences(LicenceRegistry &registry)
{
    // Passes the coroutine function itself, not a call to it, so this line starts no engine and
    // reads no file.
    registry.addProducer(QStringLiteral("playback"), produceNotices);
}
