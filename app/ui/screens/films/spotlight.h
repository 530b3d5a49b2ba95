#pragma once

#include "models/media.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ClampedLabel;
class DetailButton;
class FadeStage;
class FlowBox;
class MetadataNotifier;
class NetImage;
class QLabel;

// What a spotlight card shows of its title: the record's values when it is known, else the
// item's. A value.
struct SpotlightValues
{
    QString title;
    std::optional<QString> backdrop; // addresses
    std::optional<QString> poster;
    std::optional<double> rating;
    std::optional<QString> year;
    QString overview;
    std::optional<QString> category;
    bool inMyList = false;

    using ImageUrl = std::function<std::optional<QString>(const std::optional<QString> &path, const QString &size)>;
    static SpotlightValues of(const MediaItem &item, const TmdbInfo *info, const QList<Category> &categories, bool inMyList,
                              const ImageUrl &image);
};

// The blurred posters of the spotlight's titles by address, each made once.
class BlurredPosters
{
public:
    // The poster enlarged 1.3 times about its centre and blurred strongly, covering a box.
    static QImage make(const QImage &poster, QSize box);

    const QImage *find(const QString &url) const;
    const QImage &add(const QString &url, QImage blurred, double ms);
    int made() const { return m_made; }
    double worstMs() const { return m_worstMs; }

private:
    QHash<QString, QImage> m_images;
    int m_made = 0;
    double m_worstMs = 0;
};

// One title of the spotlight on its rounded card. It follows the title's record and the state;
// built again on every change of either. UI thread only.
class SpotlightFeature final : public QWidget
{
    Q_OBJECT
public:
    SpotlightFeature(MediaItem item, BlurredPosters &blurs, QWidget *parent);
    ~SpotlightFeature() override;

    const MediaItem &item() const { return m_item; }
    const SpotlightValues &values() const { return m_values; }
    QString pillText() const;
    QString titleText() const;
    // The facts row as shown: "★ 7.5" with a rating, the year, the category.
    QStringList factTexts() const;
    QColor starColour() const;
    bool overviewShown() const;
    bool posterShown() const;
    bool blurredBackground() const;
    DetailButton *watchButton() const { return m_watch; }
    DetailButton *detailsButton() const { return m_details; }
    DetailButton *myListButton() const { return m_myList; }

public Q_SLOTS:
    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Background;
    class Shade;

    void build();
    void place();

    const MediaItem m_item;
    BlurredPosters &m_blurs;
    std::shared_ptr<MetadataNotifier> m_notifier;
    SpotlightValues m_values;
    bool m_compact = false;
    bool m_posterRoom = true;

    Background *m_background = nullptr;
    Shade *m_shade = nullptr;
    QWidget *m_column = nullptr;
    QLabel *m_pill = nullptr;
    ClampedLabel *m_title = nullptr;
    FlowBox *m_facts = nullptr;
    QStringList m_factTexts;
    ClampedLabel *m_overview = nullptr;
    FlowBox *m_buttons = nullptr;
    DetailButton *m_watch = nullptr;
    DetailButton *m_details = nullptr;
    DetailButton *m_myList = nullptr;
    NetImage *m_poster = nullptr;
};

// The rotating featured-title card of the films home: its titles in order, the next every 9
// seconds with a cross-fade while there are two or more, standing still while the focus is
// inside it; nothing, taking no room, without titles. Made under the state's scope. UI thread
// only.
class Spotlight final : public QWidget
{
    Q_OBJECT
public:
    explicit Spotlight(QList<MediaItem> items, QWidget *parent = nullptr);
    ~Spotlight() override;

    // The counter stays, so the position becomes the old counter modulo the new count.
    void setItems(QList<MediaItem> items);
    const QList<MediaItem> &items() const { return m_items; }

    int counter() const { return m_counter; }
    bool paused() const { return m_paused; }
    SpotlightFeature *currentFeature() const;
    FadeStage *stage() const { return m_stage; }
    const BlurredPosters &blurs() const { return m_blurs; }

    // The card's height: 230 compact, else 300, times the scale and the text factor.
    static int cardHeight(bool compact);

    // One tick of the step timer.
    void tick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();

    QList<MediaItem> m_items;
    int m_counter = 0;
    bool m_paused = false;
    BlurredPosters m_blurs;
    FadeStage *m_stage;
};
