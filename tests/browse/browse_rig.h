#pragma once

#include "films_rig.h"

#include "ui/screens/films/browse_screen.h"

#include <QHash>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <functional>
#include <optional>

// A search answer the test hands over when it wants.
struct HeldSearch
{
    QString query;
    std::optional<QList<MediaItem>> answer;
    std::coroutine_handle<> waiting;
};

// The film rig with the browse page of a kind in the page stack, its back action counted, and a
// search seam whose answers the test can hold back. UI thread only.
struct BrowseRig : FilmRig
{
    QPointer<BrowseScreen> page;
    int backs = 0;
    // The queries the page searched for, in order; with holding on, each waits for answer().
    QStringList searched;
    bool holdSearches = false;
    QList<std::shared_ptr<HeldSearch>> held;

    explicit BrowseRig(QSize window = QSize(1280, 720), bool withKey = false);
    // Answers every search still held, so that none is left waiting.
    ~BrowseRig();

    // The stored view of a kind ("grid", "list", "shelves", "cascade", "cabinet") in the standard
    // look, unless a Zodovad look is given.
    void setView(MediaKind kind, const QString &view, const QString &look = QStringLiteral("standard"));
    // Opens the page of the kind and waits for its load to settle (unless told not to).
    BrowseScreen *open(MediaKind kind = MediaKind::movie, bool waitForLoad = true);
    void resize(QSize size);
    // Types the text into the field as a whole (one change).
    void type(const QString &text);
    // Hands over the held answer of a query.
    void answer(const QString &query, const QList<MediaItem> &items);
    QStringList shownNames();
};

// A search answer held until the test gives it.
QCoro::Task<QList<MediaItem>> heldAnswer(std::shared_ptr<HeldSearch> search);
