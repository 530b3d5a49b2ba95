#pragma once

#include "models/media.h"
#include "ui/screens/live/shared/live_preview.h"

#include <QList>
#include <QMetaObject>
#include <QWidget>

#include <array>
#include <functional>

class AppState;
class CascadeBar;
class CascadeButton;
class CascadeSurface;
class ChannelBadge;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The workspace column of the live cascade for the current channel: the live preview under
// "Now playing", the channel with the programme on now, "Watch full screen", the programme's
// progress, the Now and Next panels and the buttons Favourite, Guide and Multiview. It keeps
// one preview for its whole life and hands it each new channel; the programme block follows
// the channel's listing. UI thread only.
class LiveWorkspace final : public QWidget
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<void(int row, int column)> onFocus;
        std::function<void(int row, int column)> onAction;
        std::function<void()> onWatch; // a tap on the preview
    };

    LiveWorkspace(AppState &state, MediaItem channel, LivePreviewParts parts, Hooks hooks, QWidget *parent = nullptr);

    // Shows a channel (a new one reaches the preview after its rest), its favourite mark and
    // the size of the layout.
    void showChannel(const MediaItem &channel, bool favourite, bool large);
    const MediaItem &channel() const { return m_channel; }

    LivePreview *preview() const { return m_preview; }
    QWidget *frame() const;
    // The button of the action grid at its index: 0 "Watch full screen", 1 Favourite, 2 Guide,
    // 3 Multiview.
    CascadeButton *button(int index) const { return m_buttons[size_t(index)]; }
    int buttonIndexOf(const QWidget *focused) const;
    // The programme texts shown now (tests read them).
    QString nowTitle() const;
    QString nextTitle() const;
    QString nowTimes() const;
    QString nextTimes() const;
    // The preview frame's height for the room it has.
    static qreal previewHeight(qreal width, qreal height, bool large, qreal textFactor);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Panel
    {
        CascadeSurface *box = nullptr;
        QLabel *label = nullptr;
        QLabel *title = nullptr;
        QLabel *times = nullptr;
    };
    Panel makePanel(const QString &label, bool current);
    void refreshProgramme();
    void applySizes();
    void follow();

    AppState &m_state;
    MediaItem m_channel;
    Hooks m_hooks;
    bool m_large = true;
    bool m_favourite = false;
    QScrollArea *m_scroll;
    QWidget *m_body;
    QVBoxLayout *m_column;
    CascadeSurface *m_frame;
    LivePreview *m_preview;
    ChannelBadge *m_badge = nullptr;
    QWidget *m_badgeBox;
    QLabel *m_heading;
    QLabel *m_name;
    QLabel *m_now;
    QWidget *m_progressLine;
    QLabel *m_start;
    QLabel *m_end;
    CascadeBar *m_bar;
    Panel m_nowPanel;
    Panel m_nextPanel;
    std::array<CascadeButton *, 4> m_buttons{};
    QMetaObject::Connection m_listing;
};
