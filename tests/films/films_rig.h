#pragma once

#include "detail_rig.h"

#include "ui/screens/films/home_screen.h"

#include <QList>
#include <QPointer>

// One category of a served catalogue: its name and how many items it holds.
struct ServedCategory
{
    QString name;
    int items = 0;
};

// The detail rig with the film home: the panel serves catalogues made by the test (pictures,
// where there are any, on the loopback image host), and the home page records the destinations
// it asks for. UI thread only.
struct FilmRig : DetailRig
{
    QList<int> pages;
    QList<MediaKind> browsed;
    QPointer<HomeScreen> home;

    explicit FilmRig(bool withKey = true, QSize window = QSize(1280, 720));

    // The panel's films and series: category n has the id "<kind letter><n>" and items named
    // "<category name> <number>".
    void serve(const QList<ServedCategory> &films, const QList<ServedCategory> &series, bool icons = false);
    // Shows the home page and runs its first loads to their end (unless told not to wait).
    HomeScreen *openHome(bool waitForLoads = true);
    // The titles of the rows as shown, in order.
    QStringList rowTitles() const;
};
