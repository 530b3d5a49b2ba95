#pragma once

#include "services/guide/guide_index.h"
#include "ui/kit/widgets/focus_tile.h"

#include <QDateTime>
#include <QStringList>

#include <functional>

class ChannelBadge;

// What a pick card shows, read when the card is made. Any thread.
struct PickCardValues
{
    QStringList when;     // one or two texts
    bool onNow = false;   // the when-texts in the accent, else in gold
    bool live = false;    // the "LIVE" badge
    bool bell = false;    // a programme still to come
    bool reminder = false; // its bell filled
    QString title;
    QString channel;
};

// A guide pick of a home row: when (in the accent while on, in gold when to come), a "LIVE"
// badge for a live event, the reminder bell of a programme to come, the title and the channel.
// It changes only when its row is made again. UI thread only.
class PickCard final : public FocusTile
{
    Q_OBJECT
public:
    PickCard(GuideHit hit, PickCardValues values, std::function<void()> onTap, QWidget *parent = nullptr);

    const GuideHit &hit() const { return m_hit; }
    const PickCardValues &values() const { return m_values; }

private:
    class Face;

    const GuideHit m_hit;
    const PickCardValues m_values;
};
