#pragma once

#include "models/media.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <optional>

class AppState;
class BasicDestination;
class BasicHeader;
class HomeRows;
class FocusSlot;
class QLabel;
class QVBoxLayout;
struct HomeInputs;

// What the pathway and basic pages ask of the home screen; they never leave it another way.
struct HomePageActions
{
    std::function<void(QString view)> openLive;
    std::function<void()> settings;
    std::function<void()> sport;
    std::function<void()> moviesAndShows;
    std::function<void(MediaKind kind)> browse;
    std::function<void()> users;
    std::function<void()> kids;
    std::function<void(const MediaItem &channel, const QList<MediaItem> &channels)> playChannel;
    // Builds the home again (after a reminder was set from a card).
    std::function<void()> refreshHome;
    FocusSlot *profileFocus = nullptr;
};

// The texts of the pathway and basic headers' profile chip. Any thread.
QString homeAccountName(const AppState &state);
QString homeAccountDetail(const AppState &state);

// The box with its edges on the nearest whole pixels, so boxes side by side keep their gaps.
QRect homeSnap(const QRectF &box);

// A box whose children are placed by hand for its width: `place` sets their geometry (from the
// left; mirrored right to left) and gives the box's height. UI thread only.
class HomePlacedBox final : public QWidget
{
public:
    using Place = std::function<double(double width)>;
    explicit HomePlacedBox(QWidget *parent = nullptr);
    void setPlace(Place place);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void run();
    Place m_place;
    std::optional<int> m_mirroredAt; // the width the children were mirrored in, right to left
};

// What the start panel's choices do on both pages: the first live channel played within all
// (Live TV in its saved view while there is none), the sign-in page to add a source, Kids mode.
std::function<void()> startWatchAction(QWidget *context, const HomePageActions &actions);

// The scrolling page of the pathway and basic layouts: the gutter left and right, 18 units at
// the top and 40 at the foot. Its sections are made again only when what they show changes, so
// the others keep their focus; a section made again gives the focus back to the same place.
// Subclasses set the sections on every update(). UI thread only.
class HomeLayoutPage : public QScrollArea
{
    Q_OBJECT
public:
    HomeLayoutPage(HomePageActions actions, QWidget *parent = nullptr);
    ~HomeLayoutPage() override;

    virtual void update(AppState &state, const HomeInputs &inputs) = 0;

    BasicHeader *header() const { return m_header; }
    // What takes the focus when the page is first shown on top, or null for nothing of it.
    QWidget *firstFocus() const;
    // The section of the id as shown, or null.
    QWidget *section(const QString &id) const;
    QStringList sectionIds() const;
    int sectionBuilds() const { return m_sectionBuilds; }

Q_SIGNALS:
    // A section holding the focus has gone; the home places the focus again.
    void focusLost();

protected:
    using Builder = std::function<QWidget *()>;
    struct Section
    {
        QString id;
        QString signature; // made again when it changes
        Builder build;
        double gapAfter = 0; // units
    };

    const HomePageActions &actions() const { return m_actions; }
    // Places the sections in order, making those whose signature changed.
    void setSections(const QList<Section> &sections);
    // The header of the layout title, made again when the Settings button comes or goes.
    void placeHeader(AppState &state, const QString &title, bool showSettings, double gapAfter);
    // Whether the page's sections are being built for the first time.
    bool firstBuild() const { return m_firstBuild; }
    // The object name of the control that takes the first focus; none: nothing of the page.
    void setFirstFocus(const QString &name) { m_firstFocus = name; }

    // The start panel with the choices' actions; Up from a choice reaches the profile chip.
    QWidget *makeStartHere(bool autofocus);
    // The TV Guide button in its box, 46 units times the text scale high.
    QWidget *makeGuideButton(QWidget *parent);
    // The Live TV, Movies and TV Shows tiles of a destinations block, in that order, with their
    // subtitles: Live TV opens its saved view, the others browse films and series.
    struct DestinationTiles
    {
        BasicDestination *live;
        BasicDestination *movies;
        BasicDestination *shows;
    };
    DestinationTiles makeDestinations(QWidget *parent, const QStringList &subtitles, bool liveFirst, bool liveFill,
                                      bool filmsFill);
    // The rows of the section, kept in `rows` for the updates.
    QWidget *makeRows(QPointer<HomeRows> &rows);

    static QLabel *heading(const QString &english, double px, int weight, bool muted, const QString &name);

private:
    struct Placed
    {
        QString id;
        QString signature;
        QPointer<QWidget> box;
    };

    void relayout();

    HomePageActions m_actions;
    QWidget *m_body;
    QVBoxLayout *m_column;
    BasicHeader *m_header = nullptr;
    QWidget *m_afterHeader;
    bool m_headerSettings = false;
    QList<Placed> m_placed;
    bool m_firstBuild = true;
    QString m_firstFocus;
    int m_sectionBuilds = 0;
};
