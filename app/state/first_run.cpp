// The first-run questions: the interface language and the first-run notice.
#include "state/first_run.h"

#include "services/region.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"

FirstRun::FirstRun(AppState &state) : m_state(state) {}

FirstRun::~FirstRun() = default;

// Tells in a fixed order: listeners of this object's own signal first, then those of the whole
// state.
void FirstRun::notify()
{
    Q_EMIT firstRunChanged();
    m_state.notifyListeners();
}

QCoro::Task<void> FirstRun::acceptFirstRunNotice()
{
    // Taken before the first wait, so that the end of the state during the writes can be noticed
    // afterwards.
    const CancelToken alive = m_state.life();
    SetupPreferences &setup = m_state.settings().setup();
    auto accept = setup.acceptNotice();
    co_await std::move(accept);
    auto guidePending = setup.setRemoteGuidePending(true);
    co_await std::move(guidePending);
    auto owed = setup.markFirstSetupOwed();
    co_await std::move(owed);
    // Throws if the state's life was cancelled meanwhile, so notify() is not reached; settings
    // already written stay written.
    alive.throwIfCancelled();
    notify();
}

bool FirstRun::languageAsked() const
{
    return m_state.settings().ready() && m_state.settings().looks().languageAsked();
}

bool FirstRun::noticeAccepted() const
{
    return m_state.settings().ready() && m_state.settings().setup().noticeAccepted();
}

// Needs no life test of its own: writeLanguageAsked() throws on cancellation, which skips
// notify().
QCoro::Task<void> FirstRun::confirmLanguageAsked()
{
    auto mark = writeLanguageAsked();
    co_await std::move(mark);
    notify();
}

QCoro::Task<void> FirstRun::writeLanguageAsked()
{
    const CancelToken alive = m_state.life();
    auto mark = m_state.settings().looks().markLanguageAsked();
    co_await std::move(mark);
    alive.throwIfCancelled();
}

std::optional<QString> FirstRun::regionCode() const
{
    // Before the settings are open the answer is none, which callers can tell apart from the code
    // "OTHER".
    if (!m_state.settings().ready())
        return std::nullopt;
    return m_state.settings().looks().regionInfo().code;
}

std::optional<QString> FirstRun::storedRegion() const
{
    if (!m_state.settings().ready())
        return std::nullopt;
    return m_state.settings().looks().region();
}
