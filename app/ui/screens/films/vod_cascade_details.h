#pragma once

#include "models/media.h"
#include "ui/screens/films/vod_cascade_faces.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CascadeButton;
class CascadeInformationPanel;
class MetadataNotifier;

// What the details column of the Zodovad view shows: the current title with its metadata and,
// for a series, the episodes loaded for it; the look, the window height (logical pixels) and
// whether the title is in My List. A value.
struct VodDetailsContent
{
    std::optional<MediaItem> item;
    TmdbInfoPtr info;
    std::optional<QList<Episode>> episodes; // only when loaded for this title
    QString presentation = QStringLiteral("standard");
    bool hero = false; // the shelf look's large picture
    bool inMyList = false;
    std::optional<QString> picture; // the w1280 backdrop, else the item's icon
};

// The right-hand column of the Zodovad view (object name "vod-details"): "Choose a title" without
// a title; else the picture and text parts (55 : 45) with the name, facts, in the max look the
// series information and the credits, the plot in as many lines as fit, the first six episodes
// and the two buttons; or, as the shelf look's hero, the picture under a gradient with the name,
// facts, plot and buttons at its bottom as its height allows. The buttons stay the same widgets
// for the life of the column. UI thread only.
class VodDetailsPane final : public QWidget
{
    Q_OBJECT
public:
    // What the last layout placed (tests read it).
    struct Arrangement
    {
        qreal nameSize = 0;
        bool facts = false;
        int plotLines = 0;
        bool information = false;
        bool credits = false;
        int episodeTiles = 0;
        bool stacked = false;
    };

    // What the two buttons do: OK or a tap on each, and either gaining the focus.
    struct Actions
    {
        std::function<void()> open;
        std::function<void()> toggleList;
        std::function<void()> focused;
    };

    explicit VodDetailsPane(Actions actions, QWidget *parent = nullptr);

    void setContent(VodDetailsContent content);
    const VodDetailsContent &content() const { return m_content; }
    CascadeButton *primary() const { return m_primary; }
    CascadeButton *listButton() const { return m_list; }
    // The picture part: the end of the connector from the title row.
    QWidget *pictureBox() const { return m_pictureBox; }
    const Arrangement &arrangement() const { return m_arrangement; }
    QString factsText() const { return m_facts; }
    QString creditsText() const { return m_credits; }
    QStringList information() const;
    QStringList episodeLabels() const;
    // Where the words are drawn: what a move to a title with the same picture draws again.
    QRegion wordsRegion() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void layoutDetails();
    void layoutHero();
    void placeButtons(const QRectF &area, bool stacked);
    void setEpisodeTiles(int count);

    VodDetailsContent m_content;
    QString m_name;
    QString m_facts;
    QString m_plot;
    QString m_credits;
    Arrangement m_arrangement;
    VodPicture m_picture;
    QWidget *m_pictureBox;
    CascadeButton *m_primary;
    CascadeButton *m_list;
    CascadeInformationPanel *m_information = nullptr;
    QStringList m_informationLabels;
    QList<QWidget *> m_episodeTiles;
    QWidget *m_empty;

    // Boxes of what the pane paints itself.
    QRectF m_pictureRect;
    QRectF m_nameRect;
    QRectF m_factsRect;
    QRectF m_plotRect;
    QRectF m_creditsRect;
    QRectF m_episodesHeading;
};

// One episode of the strip: "E" and its number on a dark translucent tile; takes no focus.
class VodEpisodeTile final : public QWidget
{
    Q_OBJECT
public:
    explicit VodEpisodeTile(QWidget *parent = nullptr);
    void setNumber(int number);
    QString label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
};
