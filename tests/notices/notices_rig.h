#pragma once

#include "support/answering_link_launcher.h"
#include "support/await.h"
#include "support/kit_test.h"
#include "support/manual_timers.h"

#include "platform/clock.h"
#include "platform/platform_services.h"
#include "platform/secure/memory_secure_store.h"
#include "services/recording/desktop_recorder.h"
#include "services/updates/update_service.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"

#include <QTemporaryDir>

#include <memory>

// An update service whose offer the test sets, whose download reports the fractions given and
// ends when released, and whose install answers as told; it writes down what it is asked.
class NoticeUpdates final : public UpdateService
{
    Q_OBJECT
public:
    QStringList calls;
    std::optional<UpdateInfo> held;
    QList<double> fractions;      // reported one by one, each on a release
    bool downloads = true;        // the download gives a file
    UpdateResult installs = UpdateResult::started;
    bool postponed = false;

    QCoro::Task<void> start(Host) override { co_return; }
    std::optional<UpdateInfo> offer() const override { return held; }
    bool shouldAnnounce(const UpdateInfo &) const override { return !m_announced && !postponed; }
    void announced() override
    {
        m_announced = true;
        calls << QStringLiteral("announced");
    }
    QCoro::Task<void> later(UpdateInfo info) override;
    QCoro::Task<std::optional<QString>> download(UpdateInfo info, Progress onProgress) override;
    QCoro::Task<UpdateResult> install(QString file) override;

    // Sets the offer and notifies.
    void offerVersion(const QString &version);
    // Lets the download take its next step.
    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();

private:
    bool m_announced = false;
};

// A recorder whose busy flag the test sets; it records nothing.
class BusyRecorder final : public DesktopRecorder
{
public:
    bool recording = false;
    void setUrlFor(UrlFor) override {}
    QCoro::Task<void> restore() override { co_return; }
    QCoro::Task<QList<ScheduledRecording>> scheduled() override { co_return {}; }
    QCoro::Task<QList<SeriesRecordingRule>> seriesRules() override { co_return {}; }
    QCoro::Task<RecordOutcome> schedule(ScheduledRecording, int) override;
    bool busy() const override { return recording; }
};


class UpdateNotices;

// The notices around a plain shell stand-in, as the root's first page of a page stack under an
// AppScope, in a window of the given size and form factor, over a state with the fakes above
// and a recording link launcher.
struct NoticesRig
{
    KitTest::Environment kit;
    QTemporaryDir folder;
    ManualClock clock;
    ManualTimers timers{clock};
    ServiceRegistry services;
    std::shared_ptr<AnsweringLinkLauncher> links = std::make_shared<AnsweringLinkLauncher>();
    NoticeUpdates *updates = nullptr;
    BusyRecorder *recorder = nullptr;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppScope> scope;
    Navigator *nav = nullptr;
    UpdateNotices *notices = nullptr;

    explicit NoticesRig(FormFactor form = FormFactor::desktop, QSize window = QSize(1280, 720));
    ~NoticesRig();

    // Makes the notices layer and shows the window (its first check follows the first frame).
    void show();
    void settle();
    void setGuidePending(bool on);
    template<typename T>
    T *dialog() const
    {
        return nav->findChild<T *>();
    }
};
