/*
 * Puts a real home screen on a live rig and turns its callbacks into strings in `calls`, which
 * tests compare in order. Sources and settings that the first frame depends on go in before
 * open().
 */
#include "home_rig.h"

#include <QLayout>
#include <QTest>
#include <QVBoxLayout>

HomeRig::HomeRig(QSizeF window, FormFactor form) : live(window, form) {}

DashboardScreen *HomeRig::open()
{
    DashboardCallbacks callbacks;
    callbacks.onOpenLive = [this](QString view, std::optional<QString> group) {
        calls << QStringLiteral("live:%1:%2").arg(view, group.value_or(QString()));
    };
    callbacks.onOpenApp = [this](ExternalApp app) { calls << QStringLiteral("app:") + app.name; };
    callbacks.onSettings = [this] { calls << QStringLiteral("settings"); };
    callbacks.onSport = [this] { calls << QStringLiteral("sport"); };
    callbacks.onMoviesAndShows = [this] { calls << QStringLiteral("films"); };
    callbacks.onBrowse = [this](MediaKind kind) { calls << QStringLiteral("browse:") + mediaKindName(kind); };
    callbacks.onSearch = [this] { calls << QStringLiteral("search"); };
    home = new DashboardScreen(services, std::move(callbacks));
    // The layout makes the screen a child of live.root. A widget takes only one layout, so open()
    // runs once per rig.
    auto *column = new QVBoxLayout(live.root);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(home);
    live.show();
    settle();
    return home;
}

void HomeRig::settle()
{
    for (int i = 0; i < 4; ++i) {
        live.settle();
        QTest::qWait(5);
    }
}
