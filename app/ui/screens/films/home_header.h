#pragma once

#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/films/vod_filter.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class DetailButton;
class LitFade;
class QLabel;

// The pieces of the film home above and between its rows. UI thread only.

// A pill or round tile of the film home: an icon and optionally a label, filled with the accent
// colour when chosen, else outlined (accent while focused) or, plain, muted until focused.
class HomeChip final : public FocusTile
{
    Q_OBJECT
public:
    enum class Look { outlined, plain };

    HomeChip(QString icon, QString label, Look look, std::function<void()> onTap, QWidget *parent = nullptr);

    void setChosen(bool chosen);
    bool chosen() const { return m_chosen; }
    QString label() const { return m_label; }

private:
    class Face;

    QString m_icon;
    QString m_label;
    Look m_look;
    bool m_chosen = false;
    Face *m_face;
};

// The line above the film home: the heading (wide screens) or the word mark, then the artwork
// button when there is an action for it, the "DEMO" badge for the examples and, on screens that
// are not wide, the settings gear.
class HomeTopBar final : public QWidget
{
    Q_OBJECT
public:
    HomeTopBar(bool wide, bool demo, std::function<void()> onSettings, std::function<void()> onArtwork,
               QWidget *parent = nullptr);

    HomeChip *artworkButton() const { return m_artwork; }
    HomeChip *settingsButton() const { return m_settings; }
    QLabel *demoBadge() const { return m_demo; }

private:
    HomeChip *m_artwork = nullptr;
    HomeChip *m_settings = nullptr;
    QLabel *m_demo = nullptr;
};

// The tab row: All, Movies and TV Shows, one arrow-key group wrapping onto more lines when
// narrow; the tab of the filter is filled; "All" takes the first focus.
class VodTabs final : public TvGroup
{
    Q_OBJECT
public:
    VodTabs(VodFilter filter, std::function<void(VodFilter)> onChanged, QWidget *parent = nullptr);

    void setFilter(VodFilter filter);
    VodFilter filter() const { return m_filter; }
    HomeChip *tab(VodFilter filter) const { return m_tabs.value(int(filter)); }

private:
    VodFilter m_filter;
    QList<HomeChip *> m_tabs;
};

// The notice of a catalogue that failed: the cloud icon, the message without its first
// "Exception: " and "Try again".
class HomeErrorBox final : public QWidget
{
    Q_OBJECT
public:
    HomeErrorBox(std::function<void()> onRetry, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const;
    DetailButton *retryButton() const { return m_retry; }

private:
    QLabel *m_message;
    DetailButton *m_retry;
};
