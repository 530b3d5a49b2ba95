/*
 * Builds the setting the notice tests run in: an app state made with a fake update service and a
 * fake recorder, shown through a scope that holds a page stack. The constructor only wires these
 * together; the notices pointer stays null until show() makes the layer. A test then steers the
 * fakes through raw pointers kept beside the state. The destructor answers open dialogs first and
 * then takes down the widgets before the state they read.
 */
#include "notices_rig.h"

#include "support/test_state.h"

#include "services/settings/settings_store.h"
#include "services/settings/setup_preferences.h"
#include "ui/screens/settings/remote_guide.h"
#include "ui/screens/updates/update_notices.h"
#include "ui/screens/updates/update_offer.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QVBoxLayout>

QCoro::Task<void> NoticeUpdates::later(UpdateInfo info)
{
    calls << QStringLiteral("later:") + info.version;
    co_return;
}

QCoro::Task<std::optional<QString>> NoticeUpdates::download(UpdateInfo info, Progress onProgress)
{
    calls << QStringLiteral("download:") + info.version;
    // The service may go away during a wait, so this guard is tested after each one, before a
    // member is read.
    const QPointer<NoticeUpdates> self = this;
    // A copy, because a test may assign new fractions while the loop is suspended.
    const QList<double> steps = fractions;
    for (const double fraction : steps) {
        co_await qCoro(this, &NoticeUpdates::released);
        if (!self)
            co_return std::nullopt;
        onProgress(fraction);
    }
    // One release beyond the fractions ends the download: with {0.5} the first release reports 0.5
    // and the second finishes. An empty list needs one release.
    co_await qCoro(this, &NoticeUpdates::released);
    if (!self || !downloads)
        co_return std::nullopt;
    co_return QStringLiteral("/tmp/LuroPlayer-Setup.exe");
}

QCoro::Task<UpdateResult> NoticeUpdates::install(QString file)
{
    calls << QStringLiteral("install:") + file;
    co_return installs;
}

void NoticeUpdates::offerVersion(const QString &version)
{
    UpdateInfo info;
    info.build = 94;
    info.version = version;
    info.url = QStringLiteral("https://luroplayer.app/d/setup.exe");
    // Stored before the signal, so that a listener which asks offer() at once gets the new
    // version.
    held = info;
    Q_EMIT offerChanged();
}

QCoro::Task<RecordOutcome> BusyRecorder::schedule(ScheduledRecording, int)
{
    co_return RecordOutcome{};
}

NoticesRig::NoticesRig(FormFactor form, QSize window) : kit(form, QSizeF(window))
{
    services.registerService(PlatformServices::Slot::LinkLauncher, links);
    state = makeTestState(folder.filePath(QStringLiteral("preferences.json")), std::make_shared<MemorySecureStore>(), clock,
                          timers, [this](AppStateParts &parts) {
                              auto fake = std::make_unique<NoticeUpdates>();
                              // The address is kept before ownership moves into the parts; the
                              // pointer is of no use once the state is reset.
                              updates = fake.get();
                              parts.updates = std::move(fake);
                              auto busy = std::make_unique<BusyRecorder>();
                              recorder = busy.get();
                              parts.recorder = std::move(busy);
                          });
    scope = std::make_unique<AppScope>(*state);
    scope->resize(window);
    nav = new Navigator;
    scope->layout()->addWidget(nav);
}

NoticesRig::~NoticesRig()
{
    // Open dialogs are answered, so that nothing waits on them when the page stack goes.
    for (int i = 0; i < 4 && notices && notices->checking(); ++i) {
        // A dismissed dialog can still be found as a child, hence the second test. The loop stops
        // after four rounds, so a check that does not end cannot hang the destructor.
        if (auto *offer = dialog<UpdateOfferDialog>(); offer && !offer->isDismissed())
            offer->close(false);
        if (auto *guide = dialog<RemoteGuideDialog>(); guide && !guide->isDismissed())
            guide->close();
        // Lets the check go on with the answer. A closed guide may be followed by an offer, which
        // the next round closes.
        settle();
    }
    // The scope was built on a reference to the state, so it has to go first.
    scope.reset();
    ManualTimers::settle();
    state.reset();
    ManualTimers::settle();
}

void NoticesRig::show()
{
    auto *shell = new QWidget;
    shell->setObjectName(QStringLiteral("shell"));
    shell->setFocusPolicy(Qt::StrongFocus);
    notices = new UpdateNotices(shell);
    nav->setRoot(notices);
    scope->show();
    KitTest::activate(scope.get());
    settle();
}

void NoticesRig::settle()
{
    ManualTimers::settle();
    QCoreApplication::processEvents();
}

void NoticesRig::setGuidePending(bool on)
{
    // A failed check returns from this helper only; the calling test runs on.
    QVERIFY(awaitTask(state->settings().setup().setRemoteGuidePending(on)).ok());
}
