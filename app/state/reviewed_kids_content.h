#pragma once

#include "services/kids/kids_content.h"

class SettingsStore;

// The Kids area as the content library reads it: the reviewed list of the signed catalogue, the
// child's shows over the per-scope lists of the settings and the video site's link rules. This
// build has no show channel table and no feed reader of the video site: no show has a channel
// and a feed answers offline. UI thread only.
class ReviewedKidsContent final : public KidsContent
{
public:
    explicit ReviewedKidsContent(SettingsStore &settings) : m_settings(settings) {}

    QList<ReviewedKidsVideo> forLocale(const QString &region, const QString &language) const override;
    QList<ReviewedKidsVideo> allReviewed() const override;
    std::optional<QString> showChannel(const QString &show) const override;
    QCoro::Task<bool> setShown(QString scope, QString show, bool on) override;
    QList<ReviewedKidsVideo> notYetGiven(const QString &scope, const QString &show, const QString &region,
                                         const QString &language) const override;
    QCoro::Task<void> name(QString scope, QString videoId, QString show) override;
    QHash<QString, QString> named(const QString &scope) const override;
    QString showOf(const QString &storedLink, const QHash<QString, QString> &filed) const override;
    bool youtubeOn(const QString &scope) const override;
    QCoro::Task<YouTubeLinkResult> lookUpChannelVideos(QString channelId) override;
    bool isYouTubeVideoId(const QString &value) const override;
    QString cleanYouTubeTitle(const QString &value) const override;
    std::optional<QString> youtubeVideoId(const QString &address) const override;
    std::pair<QString, QString> parseLink(const QString &stored) const override;

private:
    SettingsStore &m_settings;
};
