#pragma once

#include "live_rig.h"

#include "platform/async_wait.h"

#include <QHash>
#include <QSet>

#include <memory>

// A live source whose links can be held back or refused, for the watch guard. UI thread only.
class GatedLiveSource final : public LiveTestSource
{
public:
    GatedLiveSource() : LiveTestSource(QStringLiteral("gated")) {}

    std::optional<SharedOutcome<>> gate; // set: every link waits for it
    bool refuse = false;                 // links come back empty
    int resolved = 0;

    QString liveUrl(const MediaItem &c) const override
    {
        // A picture made by the media engine itself: previews play without a network.
        Q_UNUSED(c);
        return refuse ? QString() : QStringLiteral("av://lavfi:testsrc=size=160x90:rate=5");
    }
    QCoro::Task<QString> resolveLiveUrl(MediaItem channel) override;
};

// Activates a gated source of these under a catalogue cache of its own (no account check), so
// that no cached catalogue of an earlier test stands in for them, and loads its channels.
std::shared_ptr<GatedLiveSource> activateFresh(LiveRig &rig, const QList<Category> &groups, const QList<MediaItem> &channels);

// Programmes handed to the programme service as the full guide hands them, with the channels
// whose guide was asked for.
struct ServedListings
{
    QHash<QString, QList<EpgProgramme>> byKey;
    QSet<QString> asked;
};
std::shared_ptr<ServedListings> serveListings(AppState &state);

// A programme of that many minutes from a UTC time of the rig's day.
EpgProgramme programmeAt(const QString &title, int hour, int minute, int minutes);
// The rig's clock at a UTC time of its day (2023-11-14).
QDateTime rigTime(int hour, int minute);

// Many channels in one group "big" (ids 1..n).
QList<MediaItem> manyChannels(int n);

// The picture of the window, saved under the screenshot folder.
QImage saveShot(QWidget *window, const QString &name);
// The colour of the image at the centre-left inside of a widget (a few pixels in).
QColor colourInside(const QImage &shot, QWidget *window, QWidget *widget, QPoint at);

// Fills the rig's first page with the view at full size, on the theme's background, shown.
void placeView(LiveRig &rig, QWidget *view);
