#include "views_rig.h"

#include "support/screenshots.h"

#include "services/guide/epg_service.h"
#include "ui/kit/theme/n3.h"
#include "state/catalogues.h"
#include "state/sources.h"

#include <QVBoxLayout>

QCoro::Task<QString> GatedLiveSource::resolveLiveUrl(MediaItem channel)
{
    ++resolved;
    if (gate) {
        auto waiting = gate->wait();
        co_await std::move(waiting);
    }
    co_return liveUrl(channel);
}

std::shared_ptr<GatedLiveSource> activateFresh(LiveRig &rig, const QList<Category> &groups, const QList<MediaItem> &channels)
{
    static int made = 0;
    auto source = std::make_shared<GatedLiveSource>();
    source->groups = groups;
    source->channels = channels;
    source->cache = QStringLiteral("gated-%1-%2").arg(QCoreApplication::applicationPid()).arg(++made);
    const auto activated = awaitTask(rig.state->sources().activate(source, false));
    const auto loaded = awaitTask(rig.state->catalogues().ensureLoaded(MediaKind::live));
    if (!activated.ok() || !loaded.ok())
        qWarning("The gated source did not load: %s", qPrintable(activated.errorMessage() + loaded.errorMessage()));
    return source;
}

std::shared_ptr<ServedListings> serveListings(AppState &state)
{
    auto served = std::make_shared<ServedListings>();
    std::weak_ptr<ServedListings> weak = served;
    state.epg().setAwaitGuide({});
    state.epg().setIndexLookup([weak](const MediaItem &channel) -> std::optional<QList<EpgProgramme>> {
        const auto listings = weak.lock();
        if (!listings)
            return std::nullopt;
        listings->asked.insert(channel.key());
        return listings->byKey.value(channel.key());
    });
    return served;
}

QDateTime rigTime(int hour, int minute)
{
    return QDateTime(QDate(2023, 11, 14), QTime(hour, minute), Qt::UTC);
}

EpgProgramme programmeAt(const QString &title, int hour, int minute, int minutes)
{
    EpgProgramme p;
    p.title = title;
    p.start = rigTime(hour, minute);
    p.end = p.start.addSecs(minutes * 60);
    return p;
}

QList<MediaItem> manyChannels(int n)
{
    QList<MediaItem> channels;
    channels.reserve(n);
    for (int i = 1; i <= n; ++i)
        channels << liveChannel(QString::number(i), QStringLiteral("Channel %1").arg(i), QStringLiteral("big"));
    return channels;
}

QImage saveShot(QWidget *window, const QString &name)
{
    const QImage shot = window->grab().toImage();
    shot.save(Screenshots::dir() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return shot;
}

QColor colourInside(const QImage &shot, QWidget *window, QWidget *widget, QPoint at)
{
    const QPoint p = widget->mapTo(window, at);
    const qreal ratio = shot.devicePixelRatio();
    return shot.pixelColor(QPoint(qRound(p.x() * ratio), qRound(p.y() * ratio)));
}

void placeView(LiveRig &rig, QWidget *view)
{
    auto *column = new QVBoxLayout(rig.root);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view);
    QPalette palette = rig.root->palette();
    palette.setColor(QPalette::Window, N3::bg());
    rig.root->setPalette(palette);
    rig.root->setAutoFillBackground(true);
    rig.show();
    rig.settle();
}
