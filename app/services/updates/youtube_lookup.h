#pragma once

#include "services/kids/kids_content.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>

// Where the video site's public feeds and link previews are asked: its www host over https.
struct YouTubeSite
{
    static constexpr qint64 kMaxFeedBytes = 2 * 1024 * 1024;
    static constexpr qint64 kMaxPreviewBytes = 64 * 1024;

    QUrl origin = QUrl(QStringLiteral("https://www.youtube.com"));
    QList<QSslCertificate> authorities; // trusted besides the system's (a test's own)
    std::chrono::milliseconds timeout{15'000}; // for each whole exchange
};

// The videos of a pasted link: a playlist's feed first, and when that gives nothing and the link
// also names a video, that video's link preview. notYouTube for a link that names neither,
// notFound when the site answered with nothing usable (also an answer past its size cap),
// offline when it could not be reached. Never fails. UI thread only.
QCoro::Task<YouTubeLinkResult> lookUpYouTubeLink(QString link, YouTubeSite site = {});

// The uploads of a channel ("UC" and 22 id characters) through its "UULF" feed, possibly
// empty; notFound for a badly shaped id or a status other than 200, offline on any error.
// Never fails. UI thread only.
QCoro::Task<YouTubeLinkResult> lookUpChannelVideos(QString channelId, YouTubeSite site = {});
