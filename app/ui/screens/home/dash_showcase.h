#pragma once

#include "models/media.h"
#include "ui/screens/films/spotlight.h"
#include "ui/screens/home/featured.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class GuideButton;
class PictureTile;
class UpcomingPanel;

// What the showcase keeps for the life of the home: the featured titles (drawn once), whether
// the film catalogues were asked for, and the blurred posters (each made once).
struct ShowcaseMemory
{
    FeaturedTitles featured;
    BlurredPosters blurs;
};

// The actions of the showcase, run by its pictures, its guide button and its panel.
struct ShowcaseActions
{
    std::function<void()> openLive;
    std::function<void()> openGuide;
    std::function<void()> browseFilms;
    std::function<void()> browseSeries;
    std::function<void()> moviesAndShows;
    std::function<void(const MediaItem &)> playChannel;
};

// The pictures of the "hero", "classic" and "split" home layouts: the Live TV picture with the
// sport on now and the TV Guide button under it, the film and series pictures with their
// featured titles (or one picture of both in "split") and the channel panel, side by side at
// the height of the first screen. It follows the state and is made again only when what it
// shows changed. UI thread only.
class DashShowcase final : public QWidget
{
    Q_OBJECT
public:
    DashShowcase(ShowcaseMemory &memory, ShowcaseActions actions, QWidget *parent = nullptr);

    // The layout value and the height measured for the showcase (none: not yet measured).
    void setLayout(const QString &layout, std::optional<double> fitHeight);
    const QString &layoutValue() const { return m_layout; }

    PictureTile *liveTile() const { return m_live; }
    GuideButton *guideButton() const { return m_guide; }
    PictureTile *moviesTile() const { return m_movies; }
    PictureTile *showsTile() const { return m_shows; }
    PictureTile *splitTile() const { return m_split; }
    UpcomingPanel *panel() const { return m_panel; }

public Q_SLOTS:
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void askFilmLoadOnce();

    ShowcaseMemory &m_memory;
    ShowcaseActions m_actions;
    QString m_layout;
    std::optional<double> m_fitHeight;
    QString m_signature;
    bool m_focusAsked = false;
    QPointer<QWidget> m_body;
    PictureTile *m_live = nullptr;
    GuideButton *m_guide = nullptr;
    PictureTile *m_movies = nullptr;
    PictureTile *m_shows = nullptr;
    PictureTile *m_split = nullptr;
    UpcomingPanel *m_panel = nullptr;
};
