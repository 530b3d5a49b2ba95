#pragma once

#include "ui/kit/cascade/cascade_style.h"

#include <QList>
#include <QString>
#include <QWidget>

class FocusTile;
class VirtualList;

// The frame pieces of the Zodovad view of films and series. UI thread only.

// The header over the frame: "Luro", the look's name in the accent, a rule, "Movies" or
// "TV Shows" and at the right the trail of group and title; in phone portrait two lines.
class VodHeader final : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        QString lookName;
        QString kindTitle;
        QString trail;
        bool phonePortrait = false;
        bool operator==(const Look &) const = default;
    };

    explicit VodHeader(QWidget *parent = nullptr);
    void set(Look look);
    const Look &look() const { return m_look; }
    static int heightFor(bool phonePortrait);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Where the trail's words start and the box they take (right-aligned).
    qreal trailStart() const;
    QRectF trailBox() const;

    Look m_look;
};

// The box of the columns (object name "vod-frame"): the shell decoration and the dividers between
// the columns.
class VodFrame final : public QWidget
{
    Q_OBJECT
public:
    explicit VodFrame(QWidget *parent = nullptr);
    void setDividers(QList<int> xs);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<int> m_dividers;
};

// A column: a panel, active or not, with 14 of inner space at the sides (15 above, 12 below), a
// heading row (the accent bar "vod-active-column-<heading>" while active, then the heading) and
// the content 11 below it; a bare column (details, shelf) is the panel with the content filling it.
class VodColumn final : public CascadeSurface
{
    Q_OBJECT
public:
    VodColumn(QString heading, QWidget *parent = nullptr);

    void setContent(QWidget *content, bool bare = false);
    // The browse column's content: the "View" tile, 9 of space and the group list.
    void setBrowse(FocusTile *viewTile, VirtualList *groups);
    void setActive(bool active);
    bool active() const { return m_active; }
    QWidget *content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QString m_heading;
    bool m_active = false;
    bool m_bare = false;
    QWidget *m_bar = nullptr;
    QWidget *m_title = nullptr;
    QWidget *m_content = nullptr;
    FocusTile *m_viewTile = nullptr;
    VirtualList *m_groups = nullptr;
};

// The shelf strip's inside: the covers' list 14 in from the left over the plank.
class VodShelfStrip final : public QWidget
{
    Q_OBJECT
public:
    explicit VodShelfStrip(QWidget *parent = nullptr) : QWidget(parent) {}
    void setParts(QWidget *list, QWidget *plank);
    void setCoverHeight(qreal height);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QWidget *m_list = nullptr;
    QWidget *m_plank = nullptr;
    qreal m_coverHeight = 0;
};
