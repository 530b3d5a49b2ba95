/*
 * Serves a catalogue from one playlist that is read once and then shared. The catalogue methods
 * wait for the same pending read, which stays in place after success as the cache and is cleared
 * on failure so that the next call tries again. A refresh replaces that read and puts the last
 * good playlist back if it fails. Reads and refreshes run detached on copies of the settings and
 * hold the shared state themselves, so they do not depend on the provider staying alive.
 */
#include "services/sources/m3u_provider.h"

#include "platform/async_wait.h"
#include "platform/background.h"
#include "platform/detach.h"
#include "platform/ecma_regex.h"
#include "services/sources/source_loader.h"

#include <QFileInfo>

#include <exception>

namespace {

using PlaylistPtr = std::shared_ptr<const M3uPlaylist>;
// One read or refresh whose outcome any number of callers await.
using Read = SharedOutcome<PlaylistPtr>;
using Refresh = SharedOutcome<>;

// A read whose outcome is already set, so that a playlist at hand can stand in pending like one
// just loaded.
std::shared_ptr<Read> finishedRead(PlaylistPtr playlist)
{
    auto read = std::make_shared<Read>();
    read->succeed(std::move(playlist));
    return read;
}

bool isDriveLetterPath(const QString &text)
{
    // A slash must follow the colon: "C:\tv" and "C:/tv" match, "C:tv" does not.
    static const QRegularExpression kDrive = Ecma::regex(u"^[A-Za-z]:[\\\\/]");
    return kDrive.match(text).hasMatch();
}

} // namespace

struct M3uProvider::State
{
    // The running read or the last successful one; null before the first read and after a failed
    // one that nothing replaced.
    std::shared_ptr<Read> pending;
    CancelToken pendingCancel; // of the work that started pending
    // Outlives a failed read; runRefresh restores pending from it and xmltvUrl answers from it.
    PlaylistPtr lastPlaylist;
    // Set only while a refresh runs, so that callers arriving meanwhile join it.
    std::shared_ptr<Refresh> refreshing;
};

namespace {

// What a read needs, copied out of the provider so that the detached work does not reach back into
// it.
struct ReadRequest
{
    PlaylistLoader loader;
    bool defaultLoader;
    QUrl address;
    QString userAgent;
    std::optional<QString> guide;
    CancelToken cancel;
};

// Takes the request by value because the coroutine goes on after its caller's arguments are gone.
// A local file under the default loader is read and parsed in the background; other input is
// loaded as text first. Cancellation is checked after each wait, so a cancelled read ends in an
// error and its playlist is not recorded.
QCoro::Task<PlaylistPtr> readAndParse(ReadRequest request)
{
    if (request.defaultLoader) {
        // The file the default loader would read, found as it finds it.
        const QString addressText = request.address.toString(QUrl::FullyEncoded);
        const QUrl url(addressText);
        const QString scheme = url.scheme().toLower();
        if (scheme.isEmpty() || scheme == u"file") {
            const QString path = scheme.isEmpty() ? addressText : url.toLocalFile();
            auto job = [path, addressText, guide = request.guide] {
                return M3uProvider::parseLocalFile(path, QUrl(addressText), guide);
            };
            QCoro::Task<M3uPlaylist> read = runInBackground(std::move(job));
            M3uPlaylist parsed = co_await std::move(read);
            request.cancel.throwIfCancelled();
            co_return std::make_shared<const M3uPlaylist>(std::move(parsed));
        }
    }
    const QMap<QString, QString> headers{{QStringLiteral("User-Agent"), request.userAgent}};
    const QString address = request.address.toString(QUrl::FullyEncoded);
    // The default loader is called directly and not through request.loader, whose signature has no
    // room for the cancel token.
    QCoro::Task<QString> load = request.defaultLoader
        ? loadSourceText(address, headers, kPlaylistMaxBytes, request.cancel)
        : request.loader(address, headers, kPlaylistMaxBytes);
    QString text = co_await std::move(load);
    request.cancel.throwIfCancelled();
    // A text up to this size is parsed on the spot, without the trip to a worker.
    if (text.size() <= M3uProvider::kParseInPlaceMaxChars)
        co_return std::make_shared<const M3uPlaylist>(parseM3u(text, request.address, request.guide));
    // The worker gets copies of the text and of the two addresses as texts, and hands back the
    // whole playlist.
    const QString addressText = request.address.toString(QUrl::FullyEncoded);
    // Job and task are named locals: GCC 12 destroys temporaries of a co_await expression twice.
    auto job = [text = std::move(text), addressText, guide = request.guide] {
        return parseM3u(text, QUrl(addressText), guide);
    };
    QCoro::Task<M3uPlaylist> parse = runInBackground(std::move(job));
    M3uPlaylist parsed = co_await std::move(parse);
    request.cancel.throwIfCancelled();
    co_return std::make_shared<const M3uPlaylist>(std::move(parsed));
}

// Runs one read to its end and records the outcome in the shared state, which it holds: a read
// of a source that has gone is cancelled and only ends its callers' waits.
QCoro::Task<void> runRead(std::shared_ptr<M3uProvider::State> state, std::shared_ptr<Read> read, ReadRequest request)
{
    try {
        QCoro::Task<PlaylistPtr> reading = readAndParse(std::move(request));
        PlaylistPtr playlist = co_await std::move(reading);
        // Recorded before the waiting callers are told, so that one asking for the guide address
        // as soon as it wakes finds this playlist.
        state->lastPlaylist = playlist;
        read->succeed(std::move(playlist));
    } catch (...) {
        // Cleared before the failure is passed on, so that a caller that wakes and tries again
        // starts a new read. The comparison keeps a newer read that has already taken the place of
        // this one.
        if (state->pending == read)
            state->pending.reset();
        read->fail(std::current_exception());
    }
}

// The shared read in pending, started when there is none.
std::shared_ptr<Read> load(const std::shared_ptr<M3uProvider::State> &state, const ReadRequest &request)
{
    // A read of work cancelled since is ending with CancelledError: later callers get their own.
    if (state->pending && !state->pendingCancel.cancelled())
        return state->pending;
    auto read = std::make_shared<Read>();
    // Set before the read starts: one that fails without waiting clears pending again, and setting
    // it afterwards would leave the failed read there for later callers. For the same reason the
    // local read is returned, not state->pending.
    state->pending = read;
    state->pendingCancel = request.cancel;
    detach(runRead(state, read, request), QStringLiteral("Playlist read")); // the read carries its outcome
    return read;
}

// Lets a read already under way finish, then starts a new one. If either fails, the refresh fails
// with that error, and later callers get the last good playlist, or a new read when there has been
// none.
QCoro::Task<void> runRefresh(std::shared_ptr<M3uProvider::State> state, std::shared_ptr<Refresh> refresh,
                             ReadRequest request)
{
    std::exception_ptr error;
    try {
        if (const std::shared_ptr<Read> earlier = state->pending) {
            auto done = earlier->wait();
            co_await done;
        }
        request.cancel.throwIfCancelled();
        // Without this, load would hand back the finished read and nothing would be refreshed.
        // There is no wait between the two calls, so no other caller can start a read in between.
        state->pending.reset();
        auto fresh = load(state, request)->wait();
        co_await fresh;
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        state->pending = state->lastPlaylist ? finishedRead(state->lastPlaylist) : nullptr;
        // The token of the failed work has to go as well: once cancelled, it would make load pass
        // over the restored playlist.
        state->pendingCancel = {};
    }
    // Cleared before the outcome is given, so that a caller that wakes and refreshes again starts
    // a new refresh and does not join this finished one.
    if (state->refreshing == refresh)
        state->refreshing.reset();
    if (error)
        refresh->fail(error);
    else
        refresh->succeed();
}

} // namespace

M3uProvider::M3uProvider(ProviderConfig config, QString userAgent, PlaylistLoader loader)
    : m_config(std::move(config))
    , m_userAgent(std::move(userAgent))
    // A copy, not a move: m_defaultLoader still reads the argument.
    , m_loader(loader ? loader : PlaylistLoader([](QString address, QMap<QString, QString> headers, qint64 maxBytes) {
        return loadSourceText(std::move(address), std::move(headers), maxBytes);
    }))
    , m_defaultLoader(!loader)
    , m_state(std::make_shared<State>())
{
}

M3uPlaylist M3uProvider::parseLocalFile(const QString &path, const QUrl &address,
                                        const std::optional<QString> &guideOverride)
{
    // The file size only serves to make room for entries; QFileInfo gives 0 for a file that does
    // not exist.
    M3uStreamParser parser(address, guideOverride, QFileInfo(path).size());
    readLocalSourcePieces(path, kPlaylistMaxBytes, [&parser](QByteArrayView piece, bool last) {
        parser.feed(piece);
        // The last piece also ends the input and reports whether all of it was UTF-8; earlier
        // pieces report true.
        return last ? parser.endInput() : true;
    });
    return parser.finish();
}

M3uProvider::~M3uProvider() = default;

// The order of the tests matters. A drive letter would pass for a URL scheme, so "C:\lists\tv.m3u"
// is caught first and becomes the file address of "C:/lists/tv.m3u". Next, text with a scheme is
// taken as a URL, and what remains is a local path, with backslashes turned into slashes.
QUrl M3uProvider::playlistAddress(const QString &configured)
{
    if (isDriveLetterPath(configured))
        return QUrl::fromLocalFile(QString(configured).replace(u'\\', u'/'));
    const QUrl url(configured);
    if (url.isValid() && !url.scheme().isEmpty())
        return url;
    if (configured.contains(u'\\'))
        return QUrl::fromLocalFile(QString(configured).replace(u'\\', u'/'));
    return QUrl::fromLocalFile(configured);
}

// The members are read before the wait and none after it; the methods built on this one keep to
// that too, working on the playlist they were handed even if a refresh replaces it meanwhile.
QCoro::Task<std::shared_ptr<const M3uPlaylist>> M3uProvider::playlist()
{
    const ReadRequest request{m_loader, m_defaultLoader, playlistAddress(m_config.address()), m_userAgent,
                              m_config.xmltv(), cancelToken()};
    auto read = load(m_state, request)->wait();
    co_return co_await read;
}

QString M3uProvider::label() const
{
    return m_config.defaultName();
}

QString M3uProvider::cacheId() const
{
    return m_config.id();
}

// The account counts as ready once the playlist has loaded; a failed read reaches the caller as
// its exception.
QCoro::Task<std::optional<AccountInfo>> M3uProvider::account()
{
    co_await playlist();
    co_return AccountInfo{.status = QStringLiteral("Playlist ready")};
}

QCoro::Task<QList<Category>> M3uProvider::categories(MediaKind kind)
{
    const PlaylistPtr list = co_await playlist();
    QList<Category> out;
    for (const Category &category : list->categories) {
        if (category.kind == kind)
            out.append(category);
    }
    co_return out;
}

QCoro::Task<QList<MediaItem>> M3uProvider::items(MediaKind kind)
{
    const PlaylistPtr list = co_await playlist();
    QList<MediaItem> out;
    for (const MediaItem &item : list->items) {
        if (item.kind() == kind)
            out.append(item);
    }
    co_return out;
}

// Takes the series by value, since its id is read only after the wait. An unknown id gives an
// empty list.
QCoro::Task<QList<Episode>> M3uProvider::episodes(MediaItem series)
{
    const PlaylistPtr list = co_await playlist();
    co_return list->episodesOf(series.id());
}

QCoro::Task<void> M3uProvider::refreshCatalog()
{
    std::shared_ptr<Refresh> refresh = m_state->refreshing;
    if (!refresh) {
        refresh = std::make_shared<Refresh>();
        // Set before the refresh starts, because one that ends without waiting clears it; set
        // afterwards, it would keep later calls tied to an old outcome.
        m_state->refreshing = refresh;
        const ReadRequest request{m_loader, m_defaultLoader, playlistAddress(m_config.address()), m_userAgent,
                                  m_config.xmltv(), cancelToken()};
        detach(runRefresh(m_state, refresh, request), QStringLiteral("Playlist refresh"));
    }
    auto done = refresh->wait();
    co_await done;
}

// Stream addresses were resolved during the parse, so these lookups need no read; an entry without
// one gives an empty text.
QString M3uProvider::liveUrl(const MediaItem &channel) const
{
    return channel.url().value_or(QString());
}

QString M3uProvider::movieUrl(const MediaItem &film) const
{
    return film.url().value_or(QString());
}

QString M3uProvider::episodeUrl(const Episode &episode) const
{
    return episode.url.value_or(QString());
}

// A configured guide wins even when blank and is returned as configured. The playlist's own is
// known only after a successful read, so until then there is none.
std::optional<QString> M3uProvider::xmltvUrl() const
{
    if (m_config.xmltv())
        return m_config.xmltv();
    if (m_state->lastPlaylist)
        return m_state->lastPlaylist->xmltvUrl;
    return std::nullopt;
}

