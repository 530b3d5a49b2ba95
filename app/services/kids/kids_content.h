#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// One reviewed children's video of the signed list: title, 11-character video id, region,
// language, show name and age band. An immutable value.
struct ReviewedKidsVideo
{
    QString title;
    QString videoId;
    QString region;
    QString language;
    QString show;
    QString age;

    // The video site's watch address.
    QString url() const;
    // The stored link form: "link:", the watch address, "|" and the title with "|" as blanks.
    QString stored() const;
};

// One video of a video-site feed: its id, cleaned title and author. An immutable value.
struct YouTubeLinkVideo
{
    QString id;
    QString title;
    QString author;

    QString url() const;
    QString stored() const;
};

enum class YouTubeLinkProblem { notYouTube, notFound, offline };

// The videos a feed gave, the list's title, and what went wrong when it gave none.
struct YouTubeLinkResult
{
    QList<YouTubeLinkVideo> videos;
    QString title;
    std::optional<YouTubeLinkProblem> problem;
};

// The stored link form of a video: "link:", the watch address of the id, "|" and the title
// with every "|" as a blank.
QString storedVideoLink(const QString &videoId, const QString &title);
// The watch address of a video id on the video site.
QString videoWatchUrl(const QString &videoId);

// What the content library reads and changes of the Kids area and of the video site: the
// reviewed list, the show channel table, the child's shows over the per-scope lists, and the
// feeds of show channels. Scopes are the profile id, "|" and the account's scope text. UI
// thread only.
class KidsContent
{
public:
    virtual ~KidsContent() = default;

    // The reviewed videos for a region and language (those of the language's home region when
    // there are none).
    virtual QList<ReviewedKidsVideo> forLocale(const QString &region, const QString &language) const = 0;
    // Every reviewed video, without duplicates.
    virtual QList<ReviewedKidsVideo> allReviewed() const = 0;
    // The video-site channel id of a show of the show channel table, or none.
    virtual std::optional<QString> showChannel(const QString &show) const = 0;
    // When the child's saved links hold a show of that name: hides or shows it and gives true.
    virtual QCoro::Task<bool> setShown(QString scope, QString show, bool on) = 0;
    // The reviewed videos of the show for the region and language neither saved nor given.
    virtual QList<ReviewedKidsVideo> notYetGiven(const QString &scope, const QString &show, const QString &region,
                                                 const QString &language) const = 0;
    // Files the video under the cleaned show name; nothing for an empty name or a reviewed
    // video.
    virtual QCoro::Task<void> name(QString scope, QString videoId, QString show) = 0;
    // Video id to filed show name.
    virtual QHash<QString, QString> named(const QString &scope) const = 0;
    // The show of a saved link: the reviewed list's, else the filed name, else empty.
    virtual QString showOf(const QString &storedLink, const QHash<QString, QString> &filed) const = 0;
    // The stored children's-video switch, or when never chosen whether the child has an own link.
    virtual bool youtubeOn(const QString &scope) const = 0;
    // The newest videos of a show channel; a failure gives the problem offline.
    virtual QCoro::Task<YouTubeLinkResult> lookUpChannelVideos(QString channelId) = 0;
    // 11 characters of A–Z, a–z, 0–9, "_" and "-".
    virtual bool isYouTubeVideoId(const QString &value) const = 0;
    // Control characters and "|" as blanks, white space runs as one, at most 90 characters,
    // "YouTube video" for nothing.
    virtual QString cleanYouTubeTitle(const QString &value) const = 0;
    // The video id of a secure watch, short, embed, shorts or live address, else none.
    virtual std::optional<QString> youtubeVideoId(const QString &address) const = 0;
    // The address and the card name of a stored "link:" entry.
    virtual std::pair<QString, QString> parseLink(const QString &stored) const = 0;
};
