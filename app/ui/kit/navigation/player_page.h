#pragma once

#include "models/media.h"

#include <QDateTime>
#include <QList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

// Releases a closed player's media engine; completes once it is released.
using EngineRelease = std::function<QCoro::Task<void>()>;
// Called once when a player page goes, with the operation that releases its engine.
using DisposalObserver = std::function<void(EngineRelease)>;

// What a full-screen player page is made from. A value; UI thread only (the observer).
struct PlayerPage
{
    QList<Playable> playlist{};
    int startIndex = 0;
    std::optional<std::chrono::milliseconds> startAt{};
    std::optional<QDateTime> programmeStart{};
    bool handedOver = false; // playback taken over from another device: opens paused
    DisposalObserver onDisposed{};

    // A copy whose disposal hands the release to observer and then to the page's own observer.
    PlayerPage withDisposalObserver(DisposalObserver observer) const;
};

// The page route every full page opens in: a fade over the theme's slow animation time, closing
// in 180 ms (both times the kit's time scale); instant in the flat look and while the platform
// asks for reduced motion.
struct FadeRoute
{
    QString name; // the class name of the page it shows
    std::chrono::milliseconds forward{0};
    std::chrono::milliseconds reverse{0};
};
FadeRoute fadeRoute(const QString &pageName);
