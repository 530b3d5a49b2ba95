#pragma once

#include "models/media.h"
#include "ui/kit/theme/n3.h"
#include "ui/screens/live/shared/programme_follow.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

class AppState;
class ChannelBadge;
class LivePreview;
class QPushButton;
class QVariantAnimation;

// What the showcase panel says of its channel.
struct ShowcaseTexts
{
    QString name;
    QString title;    // what is on, else "No guide information"
    QString nowRange; // "Now {start} to {end}", empty while nothing is on
    QString next;     // "Next: {title} {start}", empty without a next programme
    bool bar = false;
    double share = 0;

    static ShowcaseTexts of(const MediaItem &channel, const OnNow &on);
};

// The large panel of the showcase look: the channel's live preview beside (or, on a screen
// under 700 wide, above) its badge, name, what is on with its progress, the times of now and
// next, and a Watch button when it is given an action. The preview belongs to the view, which
// keeps one preview while the panel changes channel; the panel only places it. In the wide form
// the information is scaled down as a whole when the height given is too small for it. It follows
// the channel's programme list; a change of theme passes its frame from the old panel to the new
// over the theme's animation time. UI thread only.
class ShowcaseHero final : public QWidget
{
    Q_OBJECT
public:
    ShowcaseHero(AppState &state, QWidget *parent = nullptr);

    void bind(const MediaItem &channel, bool favourite, std::function<void()> onWatch);
    // Places the view's preview in the picture box (null takes none).
    void setPreview(LivePreview *preview);

    // The height the panel needs at a width when its height is not bounded.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

    const std::optional<MediaItem> &channel() const { return m_channel; }
    bool favourite() const { return m_favourite; }
    ShowcaseTexts texts() const;
    static bool compact();
    QWidget *picture() const { return m_picture; }
    QPushButton *watchButton() const { return m_watch; }
    // The scale the information column is drawn at (1 unless the height is too small).
    qreal infoScale() const { return m_infoScale; }
    // How far the frame has passed to the theme's panel after a change of theme (1 when done).
    qreal panelChange() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Info
    {
        qreal height = 0;
        QRectF badge, name, star, title, bar, now, next, button;
        int titleLines = 1;
    };
    Info infoAt(qreal width, const ShowcaseTexts &t) const;
    void place();

    AppState &m_state;
    std::optional<MediaItem> m_channel;
    bool m_favourite = false;
    std::function<void()> m_onWatch;
    ProgrammeFollow *m_follow;
    QWidget *m_picture;
    QPointer<LivePreview> m_preview;
    QPointer<ChannelBadge> m_badge;
    QPushButton *m_watch;
    QPointF m_infoAt;
    qreal m_infoScale = 1;
    QVariantAnimation *m_panelAnim;
    qreal m_panelT = 1;
    std::optional<PanelDecoration> m_shownPanel; // as last painted
    std::optional<PanelDecoration> m_fromPanel;  // the one a theme change passes from
};
