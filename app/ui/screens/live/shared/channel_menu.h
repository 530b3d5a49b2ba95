#pragma once

#include "models/media.h"
#include "ui/screens/live/shared/live_overlay.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class FocusTile;

// One option of the channel menu: its id, English label and icon glyph.
struct ChannelMenuOption
{
    QString id;
    QString label;
    QString glyph;

    bool operator==(const ChannelMenuOption &) const = default;
};

// The options of a channel's menu in order: watch, the favourite (worded by whether it is one
// now), Multiview, hide, Top picks, and the group for Top picks only for a channel in a group.
QList<ChannelMenuOption> channelMenuOptions(const MediaItem &channel, bool favourite);

// The channel menu over the page stack: the channel's name as the title and one row per option
// with its accent icon. It closes with the chosen option's id, or with none on Back, Escape or a
// click outside. UI thread only.
class ChannelMenuDialog final : public LiveChoiceOverlay
{
    Q_OBJECT
public:
    ChannelMenuDialog(const QString &title, const QList<ChannelMenuOption> &options, QWidget *parent = nullptr);

    FocusTile *first() const { return m_first; }

    // Shows the menu for the channel over the context and waits for the choice.
    static QCoro::Task<std::optional<QString>> ask(QWidget *context, MediaItem channel, bool favourite);
    // The same menu with a title and options of the caller's.
    static QCoro::Task<std::optional<QString>> askWith(QWidget *context, QString title, QList<ChannelMenuOption> options);

private:
    FocusTile *m_first = nullptr;
};
