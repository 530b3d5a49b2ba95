/*
 * Finds libmpv on this machine and fills the process-wide table of its entry points. load() runs
 * loadNow() once, which tries the known file names in order, resolves each listed entry and
 * records either success or an error text. Preloading, loadError() and Mpv::api() all go through
 * load(), so it does not matter which of them comes first.
 */
#include "platform/media/mpv_library.h"

#include "platform/background.h"
#include "platform/media/mpv_api.h"

#include <QLibrary>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcMpvLibrary, "luro.media.library")

struct Loaded
{
    Mpv::Api api;
    std::atomic<bool> ok = false;
    QString error;
};

// The file names libmpv is installed under, newest ABI first.
struct Candidate
{
    const char *name;
    // Below zero the name is used without a version; otherwise the number picks the versioned
    // file, as {"mpv", 2} does for libmpv.so.2 on Linux.
    int version;
};

#ifdef Q_OS_WIN
const Candidate kCandidates[] = {{"libmpv-2", -1}, {"mpv-2", -1}, {"mpv-1", -1}};
#else
const Candidate kCandidates[] = {{"mpv", 2}, {"mpv", 1}};
#endif

Loaded &loaded()
{
    static Loaded state;
    return state;
}

std::once_flag &loadOnce()
{
    static std::once_flag once;
    return once;
}

void loadNow()
{
    Loaded &state = loaded();
    // Never unloaded: engines may be released on workers until the very end of the process.
    static QLibrary libraryFile;
    QLibrary *library = &libraryFile;
    for (const Candidate &candidate : kCandidates) {
        if (candidate.version >= 0)
            library->setFileNameAndVersion(QString::fromLatin1(candidate.name), candidate.version);
        else
            library->setFileName(QString::fromLatin1(candidate.name));
        if (library->load())
            break;
    }
    if (!library->isLoaded()) {
        state.error = library->errorString();
        qCWarning(lcMpvLibrary) << "media engine library not found:" << state.error;
        return;
    }
    bool complete = true;
// Resolving goes on after a miss, so with several entries missing the error names the last one.
#define LURO_MPV_ENTRY(name, result, ...)                                                               \
    state.api.name = reinterpret_cast<result (*)(__VA_ARGS__)>(library->resolve(#name));              \
    if (!state.api.name) {                                                                              \
        complete = false;                                                                               \
        state.error = QStringLiteral("missing entry point %1").arg(QLatin1String(#name));               \
    }
#include "platform/media/mpv_entries.inc"
#undef LURO_MPV_ENTRY
    if (!complete) {
        qCWarning(lcMpvLibrary) << "media engine library unusable:" << state.error;
        return;
    }
    // Set last: isLoaded() reads this flag without waiting for the load, so true must mean that
    // the whole table is already written.
    state.ok = true;
}

} // namespace

namespace MpvLibrary {

bool load()
{
    std::call_once(loadOnce(), loadNow);
    return loaded().ok;
}

void preloadInBackground()
{
    (void)QtConcurrent::run(&backgroundPool(), [] { load(); });
}

bool isLoaded()
{
    return loaded().ok;
}

QString loadError()
{
    // Waits for the load to finish, or runs it, so the text is final when it is read.
    load();
    return loaded().error;
}

} // namespace MpvLibrary

namespace Mpv {

const Api &api()
{
    MpvLibrary::load();
    return loaded().api;
}

} // namespace Mpv
