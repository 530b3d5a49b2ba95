#pragma once

#include "support/answering_link_launcher.h"
#include "support/await.h"
#include "support/fake_xtream_server.h"
#include "support/kit_test.h"
#include "support/manual_timers.h"

#include "platform/clock.h"
#include "platform/platform_services.h"
#include "platform/secure/memory_secure_store.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/page_host.h"

#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class KidsHome;
class PinDialog;

// The page stack's host: every player page asked for is kept (and closes at once), every
// detail page noted.
class PlayHost final : public QWidget, public PageHost
{
public:
    QList<PlayerPage> players;
    QStringList details;
    QStringList messages;

    QCoro::Task<void> pushPlayer(PlayerPage page, FadeRoute) override
    {
        players << page;
        co_return;
    }
    void pushDetail(MediaItem item, FadeRoute) override { details << item.key(); }
    void showMessage(QString text) override { messages << text; }
    // The keys of the last player's playlist and its start.
    QStringList lastKeys() const;
};

// A state object signed in to the fake panel, whose live catalogue holds kids' and grown-ups'
// channels, with a film catalogue beside it; a memory secure store, a manual clock and timers,
// and a link launcher that records. Pages go onto a page stack in a window of the size given.
// UI thread only.
struct KidsHomeRig
{
    KitTest::Environment kit;
    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2026, 12, 18), QTime(10, 0))};
    ManualTimers timers{clock};
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    ServiceRegistry registry;
    std::shared_ptr<AnsweringLinkLauncher> launcher = std::make_shared<AnsweringLinkLauncher>();
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppScope> scope;
    PlayHost *host = nullptr;
    Navigator *nav = nullptr;

    explicit KidsHomeRig(QSizeF window = QSizeF(1280, 720));
    ~KidsHomeRig();

    // Serves the kids catalogue from the panel and signs in; the live catalogue is loaded when asked.
    void signIn(FakeXtreamServer &panel, bool load = true);
    // The films: "Cartoon Films" (10, allowed) and "Thrillers" (11), two films each.
    void giveFilms();
    // Kids mode on with the kids' channels (live:201, live:202, live:204) and the film group.
    void kidsOn(bool on = true);
    void setPicks(const QStringList &picks);
    void setPin(const QString &pin);
    void resume(const QString &key, const QString &title, qint64 updatedMs, qint64 durationMs = 600'000);
    // Shows the window with the page as the stack's first page.
    void show(QWidget *page);
    void settle();
    void notify();
    // The PIN prompt shown now, or null.
    PinDialog *pinPrompt() const;
};
