#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class LicenceRegistry;

// The versions of the playback engine's libraries that the notices name.
struct EngineVersions
{
    QString mpv;    // "0.35.1"
    QString ffmpeg; // "5.1.6"
};

namespace NativeLicences {

// The versions the loaded engine reports ("mpv-version", "ffmpeg-version"), down to their
// release numbers; the shipped build's versions when no engine starts.
QCoro::Task<EngineVersions> readEngineVersions();
// A version text down to its release number: "mpv 0.35.1" gives "0.35.1",
// "5.1.6-0+deb12u1" gives "5.1.6"; empty when it holds none.
QString releaseNumber(const QString &text);
// The text of the playback engine's notice for those versions.
QString engineNotice(const EngineVersions &versions);

} // namespace NativeLicences

// Adds the playback notices to the registry: the engine and its libraries, the native
// dependency notices of the asset "playback/windows-notices.txt" (read each time the entries
// are collected) and the demo video. When the asset cannot be read, the entries after the
// engine's are not produced. Called by the program's entry before the first screen; a second call
// adds nothing.
void registerNativeLicences();
void registerNativeLicences(LicenceRegistry &registry);
