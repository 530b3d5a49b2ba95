#pragma once

#include "detail_rig.h"

#include "services/metadata/metadata_service.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_focus.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>

// A page of the films home for one view: a focusable tile above it (where the focus goes when
// it leaves the view) and the view, pushed on the rig's page stack.
struct HomePage
{
    QWidget *page = nullptr;
    FocusTile *above = nullptr;
    // Whether the tile above holds the focus from the start, so that the view's buttons never
    // take it on their own.
    bool focusAbove = true;

    template <typename View, typename... Args>
    View *show(DetailRig &rig, Args &&...args)
    {
        page = new QWidget(rig.nav);
        TvFocusPolicy::markScope(page);
        page->installEventFilter(new TvFocusPolicy(page));
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        above = new FocusTile(page);
        above->setObjectName(QStringLiteral("above"));
        above->setFixedHeight(4);
        column->addWidget(above);
        auto *view = new View(std::forward<Args>(args)..., page);
        column->addWidget(view);
        column->addStretch();
        detach(rig.nav->push(page), QStringLiteral("Home"));
        rig.scope->show();
        if (focusAbove)
            above->setFocus();
        KitTest::activate(rig.scope.get());
        rig.settle();
        return view;
    }
};

// A record of the movie database as the metadata service stores it.
inline TmdbInfo record(qint64 id, const QString &title, bool backdrop = true)
{
    TmdbInfo info;
    info.id = id;
    info.title = title;
    info.posterPath = QStringLiteral("/p%1.jpg").arg(id);
    if (backdrop)
        info.backdropPath = QStringLiteral("/b%1.jpg").arg(id);
    info.year = QStringLiteral("2020");
    info.rating = 7.3;
    info.genres = {QStringLiteral("Drama"), QStringLiteral("Crime"), QStringLiteral("Mystery"), QStringLiteral("War")};
    info.overview = QStringLiteral("The overview of %1.").arg(title);
    return info;
}

inline void pressKey(int key)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCoreApplication::processEvents();
}
