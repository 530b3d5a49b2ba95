#pragma once

#include "models/media.h"
#include "ui/screens/live/shared/programme_follow.h"
#include "ui/screens/live/simple/simple_layout.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>

class AppState;
class ChannelBadge;
class QVariantAnimation;

// What a channel tile says, worked out from the channel and what is on it.
struct SimpleTileTexts
{
    QString name;     // the channel name
    QString nowLine;  // "No guide information", or "{title} · until {end}"
    QString title;    // the card's title: what is on, else the channel name
    QString subtitle; // the card's subtitle: "No guide information", or "{name} · until {end}"
    QString next;     // the Next cell: "{start}  {title}", empty without a next programme
    bool bar = false; // something is on: the card shows its progress
    double share = 0;

    static SimpleTileTexts of(const MediaItem &channel, const OnNow &on);
    // Equal texts (the share aside).
    bool sameWords(const SimpleTileTexts &other) const;
};

// The content of one channel tile of the simple view in the layout of its look: the big button,
// the Now and Next line or the card (cards and the showcase strip). It follows the channel's
// programme list while it is shown and draws the frame, badge, texts, star and progress bar.
// Passive: the focus tile around it takes focus and input. What it draws is kept as a picture
// and drawn again as it is while nothing it shows has changed (a scroll moves the tile without
// changing it); its frame is drawn on every paint, since it follows the focus in steps.
// UI thread only.
class SimpleTileBody final : public QWidget
{
    Q_OBJECT
public:
    SimpleTileBody(AppState &state, SimpleLook look, QWidget *parent = nullptr);

    // A channel (with its favourite flag) to show; the same channel keeps its badge.
    void bind(const MediaItem &channel, bool favourite);
    void setFocused(bool focused);

    const std::optional<MediaItem> &channel() const { return m_channel; }
    SimpleLook look() const { return m_look; }
    bool favourite() const { return m_favourite; }
    bool focused() const { return m_focused; }
    // Whether the Now and Next line has its Next part: a screen at least 700 wide (unscaled).
    static bool showsNext();
    SimpleTileTexts texts() const;
    bool following() const { return m_follow->following(); }
    // How far the frame shows the focus (0..1); it follows the focus over the theme's time.
    qreal frameFocus() const { return m_frameT; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Everything the picture depends on besides the channel's texts.
    struct Look
    {
        QSize size;
        qreal pixelRatio = 1;
        bool focused = false;
        bool favourite = false;
        bool rightToLeft = false;
        bool next = false;
        int barFill = -1; // the progress bar's filled pixels
        double scale = 1;
        double textScale = 1;
        std::array<QRgb, 6> colours{};
        bool operator==(const Look &) const = default;
    };
    Look currentLook(const SimpleTileTexts &t) const;
    // The texts as of now; what is on is read again only once it has ended or the listing or
    // the binding changed.
    SimpleTileTexts shownTexts();
    void paintFrame(QPainter &p) const;
    // What lies inside the frame; the frame itself is drawn on every paint, as it animates.
    void paintContent(QPainter &p, const SimpleTileTexts &t);
    QRectF badgeBox() const;
    qreal padding() const;
    void paintCard(QPainter &p, const QRectF &inner, const SimpleTileTexts &t);
    void paintBig(QPainter &p, const QRectF &inner, const SimpleTileTexts &t);
    void paintNowNext(QPainter &p, const QRectF &inner, const SimpleTileTexts &t);
    void nameWithStar(QPainter &p, const QRectF &box, qreal size, const QString &name);

    AppState &m_state;
    SimpleLook m_look;
    std::optional<MediaItem> m_channel;
    bool m_favourite = false;
    bool m_focused = false;
    ProgrammeFollow *m_follow;
    QPointer<ChannelBadge> m_badge;
    std::optional<OnNow> m_on; // what is on, read at the last paint
    qint64 m_onFrom = 0;       // when m_on's programme starts and ends (ms since the epoch)
    qint64 m_onUntil = 0;
    bool m_onClock24 = true;
    QString m_onLanguage;
    SimpleTileTexts m_onTexts;
    QImage m_picture; // what was drawn last, for m_pictureLook and m_pictureTexts
    Look m_pictureLook;
    SimpleTileTexts m_pictureTexts;
    QVariantAnimation *m_frameAnim;
    qreal m_frameT = 0;
};
