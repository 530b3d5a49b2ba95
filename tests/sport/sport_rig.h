#pragma once

#include "live_rig.h"

#include "support/fake_xtream_server.h"

#include "ui/screens/sport/sport_screen.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One programme of the panel's guide, its times in minutes from the rig's start time.
struct GuideLine
{
    QString channel; // the channel's guide id: "s1".."s6", "late1"
    int fromMinutes;
    int minutes;
    QString title;
    QString category = QStringLiteral("Sport");
};

// The Sport screen's world: the live rig's state signed in to a fake Xtream panel whose six
// sport channels ("Sport 1".."Sport 6", guide ids s1..s6) and one late channel (group "Late",
// guide id late1) carry the guide given, the clock at 19:00 UTC on a fixed day.
struct SportRig
{
    FakeXtreamServer panel;
    LiveRig live;
    SportScreen *screen = nullptr;

    explicit SportRig(QSizeF window = QSizeF(1280, 720));

    static QDateTime startTime();
    // Signs in, loads the channels and the guide of these programmes.
    void load(const QList<GuideLine> &guide);
    // Shows the Sport screen as the first page and waits until its sport list is computed.
    SportScreen *open();
    // Waits for a recomputed sport list after the clock moved by `by`, then rebuilds.
    void advance(std::chrono::milliseconds by);
    // The channel of a guide id.
    MediaItem channel(const QString &guideId) const;
    QString key(const QString &guideId) const { return channel(guideId).key(); }
    void lockLate();
    void settle() { live.settle(); }
    AppState &state() { return *live.state; }
};

// The texts of the labels and guide status the screen shows, by element name.
QString textOf(SportScreen *screen, const QString &name);
