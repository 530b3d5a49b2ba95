/*
 * Puts a film or series cascade view under test with generated titles and simulated input.
 * catalogue() applies the titles to the shared state, open() mounts the view on a pushed page, and
 * press() and advance() feed it keys and clock time. Each of these settles the event loop before
 * returning, so a test can check focus or request counts right after the call.
 */
#include "vod_rig.h"

#include "platform/background.h"
#include "services/settings/browse_preferences.h"
#include "services/settings/settings_store.h"
#include "state/catalogues.h"
#include "ui/kit/widgets/tv_focus.h"

#include <QApplication>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

VodRig::VodRig(QSize window, bool withKey, FormFactor form) : rig(withKey, window, form)
{
    awaitTask(rig.state->settings().browse().setVodSort(VodSort::az));
}

QString vodTitleKey(MediaKind kind, int n)
{
    // The prefix and number must match the ids built in catalogue(), or the key finds no title.
    return itemKey(kind, (kind == MediaKind::series ? QStringLiteral("s") : QStringLiteral("m")) + QString::number(n));
}

void VodRig::catalogue(MediaKind kind, int count, int categories, bool pictures)
{
    QList<Category> groups;
    for (int c = 1; c <= categories; ++c)
        groups << Category{QStringLiteral("c%1").arg(c), QStringLiteral("Category %1").arg(c), kind};
    QList<MediaItem> items;
    for (int n = 0; n < count; ++n) {
        // Padding keeps name order equal to number order: "Title 002" sorts before "Title 010",
        // while a bare "Title 10" would precede "Title 2". This holds up to n = 999. With three
        // categories, items 0 to 3 land in c1, c2, c3, c1; std::max avoids a modulo by zero.
        items << MediaItem({.id = (kind == MediaKind::series ? QStringLiteral("s") : QStringLiteral("m")) + QString::number(n),
                            .kind = kind,
                            .name = QStringLiteral("Title %1").arg(n, 3, 10, QLatin1Char('0')),
                            .categoryId = QStringLiteral("c%1").arg(1 + n % std::max(1, categories)),
                            .icon = pictures ? std::optional<QString>(rig.tmdb.imageBase().toString() + QStringLiteral("/w342/p%1.png").arg(n))
                                             : std::nullopt,
                            .tmdbId = kind == MediaKind::series ? 1399 : 603, // the fake movie database's records
                            .added = 1'700'000'000 + n,
                            .rating = double(n % 10),
                            .year = QString::number(2000 + n % 20)});
    }
    rig.state->catalogues().applyCatalog(kind, groups, items);
    // Waiting covers only the pool's jobs; anything they post back to this thread needs the settle
    // that follows.
    backgroundPool().waitForDone();
    settle();
    rig.state->notifyListeners();
    settle();
}

VodCascadeView *VodRig::open(MediaKind kind, const QString &presentation)
{
    auto *host = new QWidget;
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    page = host;
    detach(rig.nav->push(host), QStringLiteral("Zodovad page"));
    rig.scope->show();
    KitTest::activate(rig.scope.get());
    settle();
    // The host owns the view, so both QPointers become null once the page is destroyed.
    view = new VodCascadeView(kind, presentation, [this] { ++backs; }, host);
    column->addWidget(new TvGroup(view, host));
    settle();
    settle();
    return view;
}

void VodRig::press(Qt::Key key, int times)
{
    for (int i = 0; i < times; ++i) {
        // Looked up afresh for each press, since the previous key may have moved focus or removed
        // the widget.
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : rig.scope.get(), key);
        settle();
    }
}

void VodRig::advance(std::chrono::milliseconds by)
{
    rig.timers.advance(by);
    settle();
}

QWidget *VodRig::focus() const
{
    return QApplication::focusWidget();
}

QString VodRig::focusName() const
{
    // Tiles are named; the buttons' tiles are named by their button.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        // The nearest named ancestor wins; the result is empty when nothing has focus.
        if (!w->objectName().isEmpty())
            return w->objectName();
    }
    return QString();
}

int VodRig::fullRequests() const
{
    int n = 0;
    for (const FakeTmdbServer::Request &r : rig.tmdb.requests()) {
        // Counts from the rig's start, so compare values taken before and after a step.
        if (r.query.hasQueryItem(QStringLiteral("append_to_response")))
            ++n;
    }
    return n;
}

int VodRig::episodeRequests() const
{
    int n = 0;
    for (const FakeXtreamServer::Request &r : rig.panel.requests()) {
        if (r.action() == QLatin1String("get_series_info"))
            ++n;
    }
    return n;
}
