/*
 * Brings subtitles from a web address or a chosen file into the engine by way of a local copy.
 * Both routes judge the name or address first, then hold the whole content in memory, pass it to
 * writeCopy and give the resulting path to add. The failures they detect leave as SubtitleError
 * with a sentence for the user. While a route runs it holds the engine through a QPointer, because
 * the engine can be destroyed during a download.
 */
#include "services/playback/subtitle_loader.h"

#include "services/playback/subtitle_rules.h"

#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/http/http_client.h"
#include "platform/media/media_engine.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStringList>

namespace {

const QString kNotOpened = QStringLiteral("Those subtitles couldn't be opened");

} // namespace

SubtitleLoader::SubtitleLoader(HttpClient &http, const Clock &clock, QString folder,
                               std::chrono::milliseconds webTimeout)
    : m_http(http), m_clock(clock), m_folder(std::move(folder)), m_webTimeout(webTimeout)
{
}

QString SubtitleLoader::defaultFolder()
{
    return QDir(AppPaths::temporary()).filePath(QStringLiteral("subtitles"));
}








// The file name starts with the clock's milliseconds, so copies of equally named subtitles stay
// apart unless made in the same millisecond, where Truncate replaces the earlier one.
QString SubtitleLoader::writeCopy(const QString &chosenName, const QByteArray &bytes) const
{
    if (!QDir().mkpath(m_folder))
        throw SubtitleError(kNotOpened);
    const QString path = QDir(m_folder).filePath(SubtitleRules::copyName(m_clock.now().toMSecsSinceEpoch(), chosenName));
    QFile file(path);
    // QFile buffers writes, so a full disk may show only at flush; a short write counts as a
    // failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw SubtitleError(kNotOpened);
    return path;
}

QCoro::Task<void> SubtitleLoader::add(MediaEngine *engine, QString location, QString title)
{
    // fromUrl tests its pointer before the download, but the engine can go away or be released
    // during it, so the test is repeated here. A destroyed engine arrives as null.
    if (!engine || engine->isReleased())
        throw SubtitleError(QStringLiteral("Not available here"));
    try {
        QCoro::Task<void> adding =
            engine->command({QStringLiteral("sub-add"), location, QStringLiteral("select"), title}, MediaOrigin::local);
        co_await std::move(adding);
    } catch (const MediaEngineError &) {
        throw SubtitleError(kNotOpened);
    }
}

QCoro::Task<QString> SubtitleLoader::fromUrl(MediaEngine *engine, QString text)
{
    const QUrl url = SubtitleRules::parseWebAddress(text);
    const QString name = SubtitleRules::nameOf(url);
    QPointer<MediaEngine> player(engine);
    if (!player)
        throw SubtitleError(QStringLiteral("Not available here"));

    HttpRequest request;
    request.url = url;
    request.limits.maxBytes = SubtitleRules::kMaxWebBytes;
    request.limits.connectTimeout = m_webTimeout;
    request.limits.headTimeout = m_webTimeout;
    request.limits.idleTimeout = m_webTimeout;
    // The total limit bounds the whole transfer; the three above have the same length, so none of
    // them can outlast it.
    request.limits.totalTimeout = m_webTimeout;
    HttpResponse response;
    try {
        QCoro::Task<HttpResponse> getting = m_http.get(request);
        response = co_await std::move(getting);
    } catch (const HttpError &error) {
        throw SubtitleError(error.kind() == HttpError::Kind::TooLarge ? SubtitleRules::tooBigMessage() : kNotOpened);
    } catch (const LuroError &) {
        throw SubtitleError(kNotOpened);
    }
    // An error page also arrives with a body, so without this a 404 answer could be saved as
    // subtitles.
    if (response.head.status < 200 || response.head.status > 299)
        throw SubtitleError(kNotOpened);
    if (response.body.isEmpty())
        throw SubtitleError(SubtitleRules::emptyMessage());
    if (!SubtitleRules::looksLikeText(response.body))
        throw SubtitleError(kNotOpened);
    const QString copy = writeCopy(name, response.body);
    QCoro::Task<void> adding = add(player.data(), copy, name);
    co_await std::move(adding);
    co_return name;
}

QCoro::Task<QString> SubtitleLoader::fromFile(MediaEngine *engine, QString chosenPath)
{
    QPointer<MediaEngine> player(engine);
    const QString title = SubtitleRules::lastPart(chosenPath);
    QFile file(chosenPath);
    // The size 1 passes both size tests, so only the extension is judged before the file is
    // opened; readBounded judges the real size.
    SubtitleRules::check(title, 1);
    if (!file.open(QIODevice::ReadOnly))
        throw SubtitleError(kNotOpened);
    // Pieces of 64 KiB let readBounded refuse a large file after little more than 5 MiB has been
    // read; an empty piece ends the stream.
    const QByteArray bytes = SubtitleRules::readBounded(title, [&file]() -> std::optional<QByteArray> {
        const QByteArray chunk = file.read(64 * 1024);
        if (chunk.isEmpty())
            return std::nullopt;
        return chunk;
    });
    const QString copy = writeCopy(chosenPath, bytes);
    QCoro::Task<void> adding = add(player.data(), copy, title);
    co_await std::move(adding);
    co_return title;
}
