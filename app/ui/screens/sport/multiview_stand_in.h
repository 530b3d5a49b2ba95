#pragma once

#include "models/media.h"

#include <QList>
#include <QWidget>

// The page Match day opens until the multiview is built: a pending page named "Multiview" that
// holds the channels it was asked to show. UI thread only.
class MultiviewStandIn final : public QWidget
{
    Q_OBJECT
public:
    explicit MultiviewStandIn(QList<MediaItem> channels, QWidget *parent = nullptr);

    const QList<MediaItem> &channels() const { return m_channels; }

private:
    QList<MediaItem> m_channels;
};
