/*
 * Plays the Kids area for tests: the reviewed videos, show channels and feeds are held in memory,
 * while picks, hidden shows, starters and filed names live in the real preferences of a scope. A
 * stored link is first reduced to a video id (parseLink, then youtubeVideoId), and that id is
 * matched against the reviewed videos, the filed names and the starters already seen. A reviewed
 * video's own show wins over a filed name. The calls that write or go out record themselves first,
 * so a test sees them even when they then change nothing.
 */
#include "fake_kids_content.h"

#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

QList<ReviewedKidsVideo> FakeKidsContent::forLocale(const QString &region, const QString &language) const
{
    QList<ReviewedKidsVideo> out;
    for (const ReviewedKidsVideo &video : m_reviewed) {
        if (video.region == region && video.language == language)
            out << video;
    }
    // An exact match of region and language ends the search here; the fallback below runs just
    // when there is none.
    if (!out.isEmpty())
        return out;
    // The language's home region: the region of its first video.
    QString home;
    // With videos for (US, en) and then (GB, en), asking for (CA, en) makes US the home region and
    // returns the US ones. A language without videos leaves the list empty.
    for (const ReviewedKidsVideo &video : m_reviewed) {
        if (video.language == language) {
            home = video.region;
            break;
        }
    }
    for (const ReviewedKidsVideo &video : m_reviewed) {
        if (video.language == language && video.region == home)
            out << video;
    }
    return out;
}

std::optional<QString> FakeKidsContent::showChannel(const QString &show) const
{
    const auto found = m_channels.constFind(show);
    if (found == m_channels.constEnd())
        return std::nullopt;
    return *found;
}

QCoro::Task<bool> FakeKidsContent::setShown(QString scope, QString show, bool on)
{
    m_calls << QStringLiteral("setShown");
    KidsPreferences &kids = m_settings.kids();
    const QHash<QString, QString> filed = named(scope);
    bool held = false;
    // A show can be switched just when one of the scope's picks belongs to it; otherwise nothing
    // is stored and the answer is false.
    for (const QString &link : kids.kidsPlaylistPicks(scope))
        held = held || showOf(link, filed) == show;
    if (!held)
        co_return false;
    QStringList hidden = kids.kidsHiddenShows(scope);
    // Removing first keeps the list free of duplicates when a hidden show is hidden again, and is
    // all that showing it needs.
    hidden.removeAll(show);
    if (!on)
        hidden << show;
    auto storing = kids.setKidsHiddenShows(scope, hidden);
    co_await std::move(storing);
    co_return true;
}

QList<ReviewedKidsVideo> FakeKidsContent::notYetGiven(const QString &scope, const QString &show,
                                                        const QString &region, const QString &language) const
{
    const KidsPreferences &kids = m_settings.kids();
    // Both current picks and starters seen earlier count as given, so a starter that was since
    // removed is not offered again.
    QSet<QString> known;
    for (const QString &link : kids.kidsPlaylistPicks(scope))
        known.insert(videoIdOf(link));
    for (const QString &id : kids.kidsStartersSeen(scope))
        known.insert(id);
    QList<ReviewedKidsVideo> out;
    for (const ReviewedKidsVideo &video : forLocale(region, language)) {
        if (video.show == show && !known.contains(video.videoId))
            out << video;
    }
    return out;
}

QCoro::Task<void> FakeKidsContent::name(QString scope, QString videoId, QString show)
{
    m_calls << QStringLiteral("name");
    const QString clean = show.simplified();
    // A blank show name or a reviewed video stores nothing, as showOf would not use a filed name
    // for a reviewed video.
    if (clean.isEmpty() || reviewedById(videoId))
        co_return;
    QStringList entries;
    for (const QString &entry : m_settings.kids().kidsVideoShows(scope)) {
        // The bar is part of the prefix, so an id that merely begins with this one keeps its
        // entry.
        if (!entry.startsWith(videoId + QLatin1Char('|')))
            entries << entry;
    }
    entries << videoId + QLatin1Char('|') + clean;
    auto storing = m_settings.kids().setKidsVideoShows(scope, entries);
    co_await std::move(storing);
}

QHash<QString, QString> FakeKidsContent::named(const QString &scope) const
{
    QHash<QString, QString> out;
    for (const QString &entry : m_settings.kids().kidsVideoShows(scope)) {
        const qsizetype bar = entry.indexOf(QLatin1Char('|'));
        // Entries without a bar or with an empty id are skipped. The split is at the first bar, so
        // "a|b|c" files "b|c" under "a"; a later entry for the same id replaces an earlier one.
        if (bar > 0)
            out.insert(entry.left(bar), entry.mid(bar + 1));
    }
    return out;
}

QString FakeKidsContent::showOf(const QString &storedLink, const QHash<QString, QString> &filed) const
{
    const QString id = videoIdOf(storedLink);
    if (const std::optional<ReviewedKidsVideo> reviewed = reviewedById(id))
        return reviewed->show;
    return filed.value(id);
}

bool FakeKidsContent::youtubeOn(const QString &scope) const
{
    // A stored choice decides, on or off. Without one, a single pick outside the reviewed list
    // turns it on, and no picks means off.
    if (const std::optional<bool> chosen = m_settings.kids().kidsYoutube())
        return *chosen;
    for (const QString &link : m_settings.kids().kidsPlaylistPicks(scope)) {
        if (!reviewedById(videoIdOf(link)))
            return true;
    }
    return false;
}

QCoro::Task<YouTubeLinkResult> FakeKidsContent::lookUpChannelVideos(QString channelId)
{
    m_calls << QStringLiteral("lookUp:") + channelId;
    const auto found = m_feeds.constFind(channelId);
    if (found != m_feeds.constEnd())
        co_return *found;
    co_return YouTubeLinkResult{{}, {}, YouTubeLinkProblem::offline};
}

bool FakeKidsContent::isYouTubeVideoId(const QString &value) const
{
    static const QRegularExpression id(QStringLiteral("^[A-Za-z0-9_-]{11}$"));
    return id.match(value).hasMatch();
}

QString FakeKidsContent::cleanYouTubeTitle(const QString &value) const
{
    QString text;
    text.reserve(value.size());
    // The bar separates address and name in a stored link, so a title must not carry one.
    for (const QChar c : value)
        text += (c.category() == QChar::Other_Control || c == QLatin1Char('|')) ? QChar(u' ') : c;
    text = text.simplified();
    // 89 characters and the ellipsis keep a long title within 90.
    if (text.size() > 90)
        text = text.left(89).trimmed() + QChar(0x2026);
    return text.isEmpty() ? QStringLiteral("YouTube video") : text;
}

std::pair<QString, QString> FakeKidsContent::parseLink(const QString &stored) const
{
    // "link:A|Song" gives "A" and "Song"; "A" alone gives "A" and the default name.
    QString rest = stored.startsWith(QStringLiteral("link:")) ? stored.mid(5) : stored;
    const qsizetype bar = rest.indexOf(QLatin1Char('|'));
    const QString address = bar < 0 ? rest : rest.left(bar);
    const QString name = bar < 0 ? QString() : rest.mid(bar + 1).trimmed();
    return {address, name.isEmpty() ? QStringLiteral("YouTube Kids") : name};
}

std::optional<ReviewedKidsVideo> FakeKidsContent::reviewedById(const QString &videoId) const
{
    for (const ReviewedKidsVideo &video : m_reviewed) {
        if (video.videoId == videoId)
            return video;
    }
    return std::nullopt;
}

std::optional<QString> FakeKidsContent::youtubeVideoId(const QString &address) const
{
    const QUrl url(address.trimmed());
    if (url.scheme() != QStringLiteral("https"))
        return std::nullopt;
    const QString host = url.host().toLower();
    const QStringList path = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString id;
    if (host == QStringLiteral("youtu.be") && !path.isEmpty()) {
        // The short host carries the id as its first path part; the other hosts carry it in the
        // query or as the second part.
        id = path.first();
    } else if (host == QStringLiteral("youtube.com") || host.endsWith(QStringLiteral(".youtube.com"))) {
        if (path.size() == 1 && path.first() == QStringLiteral("watch"))
            id = QUrlQuery(url).queryItemValue(QStringLiteral("v"));
        else if (path.size() >= 2 && (path.first() == QStringLiteral("embed") || path.first() == QStringLiteral("shorts") ||
                                      path.first() == QStringLiteral("live")))
            id = path.at(1);
    }
    // This also turns away the empty id left when no host or path form matched.
    if (!isYouTubeVideoId(id))
        return std::nullopt;
    return id;
}

QString FakeKidsContent::videoIdOf(const QString &storedLink) const
{
    return youtubeVideoId(parseLink(storedLink).first).value_or(QString());
}
