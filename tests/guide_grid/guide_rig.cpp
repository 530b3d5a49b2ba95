/*
 * Sets up an app state, a window and a live guide for grid tests, with fakes that log what the
 * guide asks of them. A test fills the source with addChannels(), then calls activate() to load
 * the channels and open() to build and show the guide. Time moves only through the manual clock
 * and timers, so settle() or advance() is needed before results are checked. Gates held as
 * optional outcomes let a test stop a coroutine midway and look at the state in between.
 */
#include "guide_rig.h"

#include "support/test_env.h"
#include "support/test_state.h"

#include "platform/secure/memory_secure_store.h"
#include "services/guide/epg_service.h"
#include "services/settings/settings_store.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/guide_grid/guide_grid_view.h"
#include "state/catalogues.h"
#include "state/sources.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

FakePreviewEngine::FakePreviewEngine(EngineLog &log) : m_log(log)
{
    ++m_log.made;
    ++m_log.alive;
    // Keeps the peak, so a test can tell whether two engines ever lived at once even after one is
    // gone: making two and dropping one leaves alive at 1 and mostAlive at 2.
    m_log.mostAlive = std::max(m_log.mostAlive, m_log.alive);
}

FakePreviewEngine::~FakePreviewEngine()
{
    --m_log.alive;
}

QCoro::Task<void> FakePreviewEngine::tune(TuneRequest)
{
    if (m_log.tuneGate) {
        // The copy lives in the coroutine frame, so the awaited object remains even if a test
        // resets the gate in the log meanwhile.
        SharedOutcome<> gate = *m_log.tuneGate;
        auto opened = gate.wait();
        co_await opened;
    }
}

QCoro::Task<void> FakePreviewEngine::open(MediaOpenRequest request)
{
    m_log.opens << request;
    co_return;
}

QCoro::Task<void> FakePreviewEngine::release()
{
    ++m_log.released;
    co_return;
}

GuideRig::GuideRig(QSize size, FormFactor form) : kit(form, QSizeF(size))
{
    TestEnv::freshHome(); // no catalogue cached by an earlier rig
    clock.set(at(20, 15));
    state = makeTestState(preferences.filePath(QStringLiteral("preferences.json")), std::make_shared<MemorySecureStore>(),
                          clock, timers);
    // Listings come from the source's own guide here, not from a full-guide load.
    state->epg().setIndexLookup({});
    state->epg().setAwaitGuide({});
    window = std::make_unique<QWidget>();
    window->resize(size);
    new QVBoxLayout(window.get());
    window->layout()->setContentsMargins(0, 0, 0, 0);
}

// The order matters. The guide was built with a reference to the state, so the window holding it
// goes first; pending work then settles and saves finish while the state still exists. The last
// settle runs what the state's own teardown left queued.
GuideRig::~GuideRig()
{
    window.reset();
    ManualTimers::settle();
    awaitTask(state->backup().waitForSaves());
    state.reset();
    ManualTimers::settle();
}

MediaItem GuideRig::channel(const QString &id, const QString &name, const QString &group, int catchupDays)
{
    return MediaItem({.id = id, .kind = MediaKind::live, .name = name, .categoryId = group,
                      .hasCatchup = catchupDays > 0, .catchupDays = catchupDays});
}

EpgProgramme GuideRig::programme(const QString &title, QDateTime start, QDateTime end, bool archive)
{
    EpgProgramme p;
    p.title = title;
    p.start = std::move(start);
    p.end = std::move(end);
    p.hasArchive = archive;
    return p;
}

void GuideRig::addChannels(int n, const QString &group, int catchupDays)
{
    if (std::none_of(source->groups.cbegin(), source->groups.cend(), [&](const Category &c) { return c.id == group; }))
        source->groups << Category{group, group == QStringLiteral("news") ? QStringLiteral("News") : group, MediaKind::live};
    // Ids continue from the channels already present: after three channels, a call with n = 2 adds
    // 4 and 5.
    const int first = int(source->channels.size()) + 1;
    for (int i = first; i < first + n; ++i) {
        const QString id = QString::number(i);
        source->channels << channel(id, QStringLiteral("Channel %1").arg(i), group, catchupDays);
        QList<EpgProgramme> list;
        // Hours run past 24 to cross midnight: h = 23 gives 23:00 on the 15th to 00:00 on the
        // 16th, and h = 25 gives 01:00 to 02:00 on the 16th.
        for (int h = 18; h < 26; ++h)
            list << programme(QStringLiteral("Show %1 at %2").arg(i).arg(h % 24), at(h % 24, 0, 15 + h / 24),
                              at((h + 1) % 24, 0, 15 + (h + 1) / 24), true);
        source->listings.insert(id, list);
    }
}

void GuideRig::activate()
{
    // On failure QVERIFY returns from this helper only, so the channels are not loaded but the
    // calling test carries on.
    QVERIFY(awaitTask(state->sources().activate(source, false)).ok());
    awaitTask(state->catalogues().ensureLoaded(MediaKind::live));
}

GuideGridServices GuideRig::services(PreviewEngineFactory *factory)
{
    GuideGridServices s;
    // The callbacks capture this rig, so it must outlive the guide that receives them. The
    // playlist is noted before the wait, which lets a test read it while the player is still open.
    s.openPlayer = [this](QWidget *, LivePlaylist playlist) -> QCoro::Task<void> {
        played << playlist;
        if (playerOpen) {
            SharedOutcome<> open = *playerOpen;
            auto closed = open.wait();
            co_await closed;
        }
    };
    s.askPin = [this](QWidget *) -> QCoro::Task<bool> {
        ++pinAsks;
        co_return pinAnswer;
    };
    s.recorder = &recorder;
    s.engines = factory ? factory : &engines;
    return s;
}

void GuideRig::open(bool basic, PreviewEngineFactory *factory)
{
    guide = new LiveGuide(*state, services(factory), {}, basic);
    window->layout()->addWidget(new TvGroup(guide));
    KitTest::activate(window.get());
    settle();
}

void GuideRig::settle()
{
    ManualTimers::settle();
    QCoreApplication::processEvents();
}

void GuideRig::advance(std::chrono::milliseconds by)
{
    timers.advance(by);
    settle();
}

void GuideRig::loadListings()
{
    // A fixed number of rounds, not a wait on a condition: work queued by one round gets its turn
    // in a later one. A listing held by epgGate is still missing afterwards.
    for (int i = 0; i < 5; ++i)
        settle();
}

void GuideRig::key(int k)
{
    // Sent straight to the grid widget, whatever has focus; press() goes through the window
    // instead and so also tests focus.
    QTest::keyClick(guide->grid(), Qt::Key(k));
    settle();
}

void GuideRig::press(int k)
{
    // windowHandle() is null until the native window exists, so open() has to come first.
    QTest::keyClick(window->windowHandle(), Qt::Key(k));
    settle();
}

QString GuideRig::focused()
{
    const QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}
