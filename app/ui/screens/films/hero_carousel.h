#pragma once

#include "models/media.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class ClampedLabel;
class DetailButton;
class FadeStage;
class FlowBox;
class MetadataNotifier;
class NetImage;

// The scrim from the left and the shade down into the page that every slide lays over its
// backdrop, painted once per size and shared by the slides.
class HeroShade
{
public:
    // Dark at the reading start (the right when right to left), where the texts stand.
    const QPixmap &picture(QSize size, qreal ratio, bool rightToLeft = false);

private:
    QPixmap m_picture;
    bool m_rightToLeft = false;
};

// One title of the carousel over its backdrop: logo or title, facts, overview and its buttons.
// It shows the record it was made with until the full details it asks for once arrive. UI
// thread only.
class HeroSlide final : public QWidget
{
    Q_OBJECT
public:
    HeroSlide(MediaItem item, TmdbInfoPtr info, HeroShade &shade, QWidget *parent = nullptr);
    ~HeroSlide() override;

    const MediaItem &item() const { return m_item; }
    // The record shown: the full details once they are there, else the one given.
    const TmdbInfoPtr &info() const { return m_full ? m_full : m_info; }
    bool hasFull() const { return m_full != nullptr; }

    // The facts line as shown; empty when hidden.
    QString factsText() const;
    QString titleText() const;
    QString overviewText() const;
    bool logoShown() const;
    // The badge's texts, empty without a badge.
    QStringList badgeTexts() const;
    QString backdropUrl() const;
    // The buttons shown, in their order.
    QList<DetailButton *> buttons() const;

    // Play: a series opens its page; a film plays from its resume point.
    void play();
    void moreInfo();
    void watchTrailer();

    // The facts line of a record: year, "Rated" for released titles above 0, three genres.
    static QString factsOf(const MediaItem &item, const TmdbInfo &info);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class Layers;
    class TitleArt;

    QCoro::Task<void> loadFull();
    void build();
    void refresh();
    void place();

    const MediaItem m_item;
    const TmdbInfoPtr m_info;
    HeroShade &m_shade;
    TmdbInfoPtr m_full;
    bool m_wide = false;
    bool m_shownOnce = false;

    NetImage *m_backdrop = nullptr;
    Layers *m_layers = nullptr;
    QWidget *m_column = nullptr;
    QWidget *m_badge = nullptr;
    TitleArt *m_titleArt = nullptr;
    ClampedLabel *m_facts = nullptr;
    ClampedLabel *m_overview = nullptr;
    DetailButton *m_play = nullptr;
    DetailButton *m_trailer = nullptr;
    DetailButton *m_more = nullptr;
    FlowBox *m_buttons = nullptr;
};

// The large rotating banner of the films home: of the first 18 titles given, those whose record
// has a backdrop, one at a time, the next every 10 seconds with a cross-fade, standing still
// while the focus is inside it; a glow while none can be shown. The top bar lies over its top
// edge. Made under the state's scope. UI thread only.
class HeroCarousel final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxTitles = 18;

    HeroCarousel(QList<MediaItem> items, QWidget *topBar = nullptr, QWidget *parent = nullptr);
    ~HeroCarousel() override;

    void setItems(QList<MediaItem> items);
    const QList<MediaItem> &items() const { return m_items; }

    int counter() const { return m_counter; }
    bool paused() const { return m_paused; }
    // The keys of the titles that are slides now, in their order.
    QStringList slideKeys() const { return m_slideKeys; }
    // The slide on screen, none while the placeholder shows.
    HeroSlide *currentSlide() const;
    bool placeholderShown() const;
    FadeStage *stage() const { return m_stage; }
    QWidget *topBar() const { return m_topBar; }
    int watchedCount() const { return int(m_watched.size()); }

    // The height in a window of a logical size.
    static int heightFor(QSizeF window, bool wide);

    // One tick of the step timer.
    void tick();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchItems();
    void rebuild();
    void fitHeight();

    QList<MediaItem> m_items; // the first 18 given
    std::vector<std::shared_ptr<MetadataNotifier>> m_watched;
    QStringList m_slideKeys;
    HeroShade m_shade;
    int m_counter = 0;
    bool m_paused = false;
    FadeStage *m_stage;
    QPointer<QWidget> m_topBar;
    QPointer<QWidget> m_window; // whose resizes change the height
};
