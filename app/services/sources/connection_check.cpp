/*
 * Walks one source through four steps in turn (account, live lists, playback address of a sample
 * channel, short guide) and turns each outcome into a row of text with a state. A failure in the
 * account or list step ends the run, since the later steps build on its result, while a failed
 * address still lets the guide be asked. Exceptions are kept as pointers, and the helpers rethrow
 * them to tell a refused sign-in and a timeout from other failures. The artwork service comes last
 * and gives at worst a note.
 */
#include "services/sources/connection_check.h"

#include "i18n.h"
#include "services/metadata/tmdb_client.h"
#include "services/sources/catalog_provider.h"
#include "services/sources/stalker_auth_exception.h"
#include "services/sources/xtream_auth_exception.h"
#include "services/time_limit.h"

#include <QUrl>

#include <exception>

namespace {

using State = ConnectionCheckState;

// A null advice gives a row without advice, not one with an empty text; the good rows use this.
ConnectionCheckResult row(const char *title, QString message, const char *advice, State state)
{
    return ConnectionCheckResult{
        .title = QString::fromUtf8(title),
        .message = std::move(message),
        .advice = advice ? std::optional<QString>(QString::fromUtf8(advice)) : std::nullopt,
        .state = state,
    };
}

// The error must not be null, because rethrowing a null pointer is undefined; the callers test it
// first.
bool isTimeout(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError &e) {
        // Only an HttpError can count as a timeout; other exceptions fall through to false.
        return e.isTimeout();
    } catch (...) {
    }
    return false;
}

// The row of a sign-in the source refused, by the kind of source; none for other failures.
std::optional<ConnectionCheckResult> refusedSignIn(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const XtreamAuthException &) {
        return row("Sign-in details", QStringLiteral("The media source refused the saved sign-in details."),
                   "Check the address, username and password in Accounts & profiles.", State::problem);
    } catch (const StalkerAuthException &) {
        return row("Portal and device ID", QStringLiteral("The portal did not accept this device ID."),
                   "Check the portal address and device ID in Accounts & profiles.", State::problem);
    } catch (...) {
    }
    return std::nullopt;
}

ConnectionCheckResult accountFailure(const std::exception_ptr &error)
{
    // A refusal is looked for first, as it needs other advice (check the details) than a source
    // that is slow or out of reach.
    if (std::optional<ConnectionCheckResult> refused = refusedSignIn(error))
        return *refused;
    if (isTimeout(error))
        return row("Media source", QStringLiteral("The media source took too long to answer."),
                   "Check the device connection and try again. If other apps work, the media source may be offline.",
                   State::problem);
    return row("Media source", QStringLiteral("Luro couldn't reach the saved media source."),
               "Check that the address is correct and that this device is on the right home network.",
               State::problem);
}

// Joins both answers in one value, so that a single time limit can cover the pair.
struct LiveLists
{
    QList<Category> categories;
    QList<MediaItem> channels;
};

// Both live lists, asked at the same time.
QCoro::Task<LiveLists> liveLists(std::shared_ptr<CatalogProvider> source)
{
    // A QCoro task starts running when it is called, so creating both before the first co_await
    // lets the two requests overlap.
    QCoro::Task<QList<Category>> categories = source->categories(MediaKind::live);
    QCoro::Task<QList<MediaItem>> channels = source->items(MediaKind::live);
    std::exception_ptr error;
    LiveLists out;
    // Each await has its own handler: when the categories fail, the channels are still awaited,
    // and the source held by this coroutine outlives both requests.
    try {
        out.categories = co_await std::move(categories);
    } catch (...) {
        error = std::current_exception();
    }
    try {
        out.channels = co_await std::move(channels);
    } catch (...) {
        // The first error wins; the channels' error is reported only when the categories arrived.
        if (!error)
            error = std::current_exception();
    }
    // Either list failing fails the pair, so a caller never sees half an answer.
    if (error)
        std::rethrow_exception(error);
    co_return out;
}

bool isUsableAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty();
}

} // namespace

// Tasks are named locals: GCC 12 destroys temporaries of a co_await expression twice. Failures
// are kept and turned into rows outside the handlers.
QCoro::Task<QList<ConnectionCheckResult>> ConnectionChecker::run(std::shared_ptr<CatalogProvider> source,
                                                                 TmdbClient *artwork) const
{
    // The copy lives in the coroutine's frame, so no step after a suspension has to read the
    // checker itself.
    const Limits limits = m_limits;
    QList<ConnectionCheckResult> rows;
    if (!source) {
        rows.append(row("Media source", QStringLiteral("No media source has been added on this device."),
                        "Open Accounts & profiles and add your details.", State::problem));
        co_return rows;
    }

    std::exception_ptr failure;
    std::optional<AccountInfo> account;
    try {
        QCoro::Task<std::optional<AccountInfo>> ask = withTimeLimit(source->account(), limits.account, source);
        account = co_await std::move(ask);
    } catch (...) {
        failure = std::current_exception();
    }
    // The later requests go to the same source, so the run stops with this single row and the
    // artwork service is not asked either.
    if (failure) {
        rows.append(accountFailure(failure));
        co_return rows;
    }
    // The status is lower-cased to fit mid-sentence: "Active" gives "your access is active". A
    // source that answers without account details gets the shorter sentence.
    rows.append(row("Media source",
                    account ? I18n::t(QStringLiteral("Your media source answered and your access is {0}."),
                                      {account->status.toLower()})
                            : QStringLiteral("Your media source answered."),
                    nullptr, State::good));

    LiveLists lists;
    try {
        QCoro::Task<LiveLists> ask = withTimeLimit(liveLists(source), limits.channels, source);
        lists = co_await std::move(ask);
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure is still null when the list step begins, because an account failure has already
    // returned; what is found here belongs to this step.
    if (failure) {
        if (isTimeout(failure))
            rows.append(row("Channels", QStringLiteral("The channel list took too long to arrive."),
                            "Try again. A busy or slow media source can cause this.", State::problem));
        else
            rows.append(row("Channels", QStringLiteral("Luro couldn't download the channel list."),
                            "Refresh the channels. If it still fails, check the saved media-source details.",
                            State::problem));
        co_return rows;
    }
    const QList<MediaItem> &channels = lists.channels;
    // An empty list is an answer, not a failure: the sample steps are skipped for want of a
    // channel, but the artwork test below still runs.
    if (channels.isEmpty()) {
        rows.append(row("Channels", QStringLiteral("The source answered, but it returned no live channels."),
                        "Ask the source owner whether Live TV is enabled for this account.", State::problem));
    } else {
        rows.append(row("Channels",
                        channels.size() == 1
                            ? QStringLiteral("Luro received 1 live channel.")
                            : I18n::t(QStringLiteral("Luro received {0} live channels."), {channels.size()}),
                        nullptr, State::good));
        // The address and the guide are both asked for this one channel, so their rows speak of
        // the same sample.
        const MediaItem sample = channels.first();

        QString address;
        try {
            QCoro::Task<QString> ask = withTimeLimit(source->resolveLiveUrl(sample), limits.sample, source);
            address = co_await std::move(ask);
        } catch (...) {
            failure = std::current_exception();
        }
        // The failure is tested before the address, which stays empty after an exception and would
        // otherwise be reported as unusable.
        if (failure && isTimeout(failure))
            rows.append(row("Playback route", QStringLiteral("The playback address took too long to arrive."),
                            "Try again, then try a different channel.", State::problem));
        else if (failure)
            rows.append(row("Playback route", QStringLiteral("Luro couldn't prepare the sample channel."),
                            "Try another channel. If none work, the source may be offline.", State::problem));
        else if (isUsableAddress(address))
            rows.append(row("Playback route", QStringLiteral("The source supplied a fresh playback address."), nullptr,
                            State::good));
        else
            rows.append(row("Playback route", QStringLiteral("The source did not supply a usable playback address."),
                            "Try another channel. If every channel fails, the source needs attention.", State::problem));

        // Cleared so that a failed address is not reported again as a failed guide.
        failure = nullptr;
        QList<EpgEntry> entries;
        try {
            QCoro::Task<QList<EpgEntry>> ask = withTimeLimit(source->shortEpg(sample), limits.sample, source);
            entries = co_await std::move(ask);
        } catch (...) {
            failure = std::current_exception();
        }
        // Guide trouble is a note, not a problem, since channels play without it; a timeout is not
        // told apart here.
        if (failure)
            rows.append(row("Programme guide", QStringLiteral("Channels work, but programme information did not arrive."),
                            "Live TV can still work. Use Refresh channels & guide and check again later.", State::note));
        else if (!entries.isEmpty())
            rows.append(row("Programme guide", QStringLiteral("Programme information is arriving normally."), nullptr,
                            State::good));
        else
            rows.append(row("Programme guide", QStringLiteral("The sample channel has no programme information."),
                            "This may be normal for that channel. Check another channel before changing anything.",
                            State::note));
    }

    if (artwork) {
        QCoro::Task<bool> ask = artwork->testCredential();
        const bool answers = co_await std::move(ask);
        if (answers)
            rows.append(row("Pictures and information",
                            QStringLiteral("Extra pictures and programme information are available."), nullptr,
                            State::good));
        else
            rows.append(row("Pictures and information", QStringLiteral("The optional artwork service is not answering."),
                            "Channels and playback are unaffected. Try again later.", State::note));
    }
    // A full run with an artwork client gives five rows; an empty channel list leaves three.
    co_return rows;
}
