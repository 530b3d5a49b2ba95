#pragma once

#include "models/media.h"
#include "state/live_groups.h"
#include "ui/screens/live/live_views.h"
#include "ui/screens/live/shared/live_view_parts.h"
#include "ui/screens/live/simple/simple_layout.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class ChannelsEmpty;
class FocusTile;
class QLabel;
class QStackedLayout;
class ShellServices;
class ShowcaseHero;
class SimpleChannelArea;
class SimpleGroupRow;

// The simple layout of the Live TV page: an optional header, the row of group chips and the
// shown group's channels in one of four looks (big buttons, Now and Next lines, On now cards,
// or the showcase: a large panel with a live preview above a strip, or a list, of channels).
// The group it starts on is the request's, else the one last switched to in any simple view,
// when listed and not locked; locked groups open after the PIN. Channel tiles are built only
// in view, so only they follow their channel's guide. OK plays the group from the chosen tile
// (once at a time: a second OK while a link resolves does nothing); the menu action toggles the
// favourite. It does not handle Back. UI thread only; the services must outlive it.
class LiveSimpleView final : public QWidget
{
    Q_OBJECT
public:
    LiveSimpleView(ShellServices &services, SimpleLook look, LiveViewActions actions, std::optional<QString> group,
                   bool basic, LiveViewParts parts = {}, QWidget *parent = nullptr);
    ~LiveSimpleView() override;

    // The group last switched to in any simple view of this run; not stored.
    static std::optional<QString> lastGroup();
    static void setLastGroup(std::optional<QString> id);

    SimpleLook look() const { return m_look; }
    const QString &group() const { return m_group; }
    const QList<LiveGroup> &groups() const { return m_groups; }
    const QList<MediaItem> &channels() const { return m_channels; }
    int focusIndex() const { return m_focusIndex; }
    int columns() const { return m_columns; }
    bool usesStrip() const { return m_strip; }
    bool watching() const { return m_watching; }
    SimpleGroupRow *groupRow() const { return m_groupRow; }
    SimpleChannelArea *channelArea() const { return m_area; }
    ShowcaseHero *hero() const { return m_hero; }
    LivePreview *preview() const { return m_preview; }

    // Shows another group (the PIN first for a locked one); the shown group again does nothing.
    QCoro::Task<void> showGroup(QString id);
    // Plays the shown group from the channel at the index.
    QCoro::Task<void> watch(int index);
    // Toggles the favourite of the channel at the index, with its notice.
    void favourite(int index);

public Q_SLOTS:
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The focus given to the view goes on to the chosen channel's tile (on a desktop only in the
    // showcase's strip; elsewhere it is let go), else the shown group's chip.
    void focusInEvent(QFocusEvent *event) override;

private:
    enum class Body { none, offer, empty, area };
    QWidget *makeHeader();
    void ensureArea(bool strip);
    void bindTile(FocusTile *tile, int index);
    void onTileFocused(int index);
    void showChosen();
    void layoutShowcase();
    void rebindShown();
    bool channelKey(QKeyEvent *key);
    bool headerDown(QKeyEvent *key);
    bool groupKey(QKeyEvent *key);
    void focusTileLater(int index);
    void finishWatch(const MediaItem &channel);
    bool takesAutofocus(int index) const;

    ShellServices &m_services;
    QPointer<AppState> m_state;
    SimpleLook m_look;
    LiveViewActions m_actions;
    std::optional<QString> m_request;
    bool m_basic;
    LiveViewParts m_parts;

    QString m_group; // empty until the first build
    QList<LiveGroup> m_groups;
    QList<MediaItem> m_channels;
    int m_focusIndex = 0;
    int m_columns = 1;
    bool m_strip = false;
    bool m_watching = false;
    Body m_body = Body::none;

    QWidget *m_header = nullptr;
    SimpleGroupRow *m_groupRow;
    QStackedLayout *m_stack;
    ChannelsEmpty *m_empty;
    QWidget *m_areaHolder = nullptr; // the area, or the showcase column of panel, strip and hint
    SimpleChannelArea *m_area = nullptr;
    ShowcaseHero *m_hero = nullptr;
    QLabel *m_hint = nullptr;
    LivePreview *m_preview = nullptr;
};
