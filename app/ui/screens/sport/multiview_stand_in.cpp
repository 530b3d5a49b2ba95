/*
 * Shows a pending page titled "Multiview" without margins and keeps the channel list it was given,
 * readable through channels().
 */
#include "ui/screens/sport/multiview_stand_in.h"

#include "ui/kit/widgets/pending_page.h"

#include <QVBoxLayout>

MultiviewStandIn::MultiviewStandIn(QList<MediaItem> channels, QWidget *parent)
    : QWidget(parent), m_channels(std::move(channels))
{
    setObjectName(QStringLiteral("multiview"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PendingPage(QStringLiteral("Multiview")));
}
