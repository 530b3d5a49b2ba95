#pragma once

#include "models/media.h"
#include "services/guide/guide_index.h"
#include "ui/kit/widgets/focus_tile.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class BlurredPosters;
class MetadataNotifier;
class NetImage;

// What a picture tile's title is sized from. Any thread.
namespace PictureTileRules {

// The title's size in logical pixels for the space inside the tile: by the title's length
// across the width and by a share of the height (larger for the big picture), within 13..30
// units.
double titleSize(double width, double height, qsizetype titleLength, bool big, double unit);

} // namespace PictureTileRules

// One big picture of the picture layouts: the picture filling a rounded frame, darkened towards
// the bottom, with the icon, the title and caption and a chevron along the bottom. The frame is
// lit and edged in the accent while focused. UI thread only.
class PictureTile final : public FocusTile
{
    Q_OBJECT
public:
    struct Fields
    {
        QWidget *picture = nullptr; // taken over
        QString icon;               // icon-font glyph
        QString title;              // English
        QString caption;            // English
        bool big = false;
        bool autofocus = false;
        std::function<void()> action;
    };

    explicit PictureTile(Fields fields, QWidget *parent = nullptr);

    QWidget *picture() const { return m_picture; }
    const QString &titleText() const { return m_title; }
    const QString &captionText() const { return m_caption; }
    // The title's size as laid out now.
    double titleSize() const;

private:
    class Frame;
    class Layers;

    QString m_title;
    QString m_caption;
    QWidget *m_picture;
    Frame *m_frame;
};

// The picture of the Live TV tile: the sport's own picture, or a drawn gradient with the sport's
// icon when it has none, and over it the live match when one is given. UI thread only.
class SportArt final : public QWidget
{
    Q_OBJECT
public:
    SportArt(QString sport, std::optional<GuideHit> hit, QWidget *parent = nullptr);

    // The asset address of the sport's picture.
    static QString assetOf(const QString &sport);
    // Whether the sport's own picture is shown (else the drawn one).
    bool showsPicture() const;
    const std::optional<GuideHit> &hit() const { return m_hit; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Overlay;

    QString m_sport;
    std::optional<GuideHit> m_hit;
    NetImage *m_picture;
    Overlay *m_overlay = nullptr;
};

// The picture of a film or series tile: the title's backdrop, or its poster blurred behind the
// poster itself, following the title's metadata as it arrives; the drawn placeholder with the
// icon without a title, while loading and when a picture fails. UI thread only.
class TitleArt final : public QWidget
{
    Q_OBJECT
public:
    TitleArt(AppState &state, std::optional<MediaItem> item, QString icon, BlurredPosters &blurs,
             QWidget *parent = nullptr);
    ~TitleArt() override;

    // The addresses in use (empty when none).
    QString backdropUrl() const { return m_backdropUrl; }
    QString posterUrl() const { return m_posterUrl; }
    bool blurredPoster() const { return !m_backdropUrl.isEmpty() ? false : !m_posterUrl.isEmpty(); }
    NetImage *backdrop() const { return m_backdrop; }
    NetImage *poster() const { return m_poster; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Blur;

    void apply();
    void place();

    AppState &m_state;
    std::optional<MediaItem> m_item;
    QString m_icon;
    BlurredPosters &m_blurs;
    std::shared_ptr<MetadataNotifier> m_notifier;
    QString m_backdropUrl;
    QString m_posterUrl;
    NetImage *m_backdrop = nullptr;
    Blur *m_blur = nullptr;
    NetImage *m_poster = nullptr;
};
