/*
 * Runs the questions after a first sign-in as a chain of coroutines over one Navigator.
 * finishProfileSetup leads: profile editor, stored flag, the two loops of offerMore, then the
 * backup question and its snack. The loops judge success by comparing counts in AppState before
 * and after a dialog, not by a result of the dialog. The Navigator can go away during a wait, so
 * it is held in a QPointer and tested again; the services are held by plain reference and must
 * outlive the whole task.
 */
#include "ui/screens/sign_in/first_setup.h"

#include "i18n.h"
#include "services/settings/settings_store.h"
#include "services/storage/profile_store.h"
#include "state/accounts.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/backups.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/screens/sign_in/live_accounts_dialog.h"
#include "ui/screens/sign_in/sign_in_services.h"

#include <QPointer>

namespace {

constexpr int kAccountPasses = 3;
constexpr int kPeoplePasses = 5;
// The main account and the extra ones together.
constexpr int kAccountLimit = Accounts::kMaxActiveExtras + 1;

// The first field of a choice is the id that comes back as the answer. Callers compare that id and
// not the label, which changes with the language.
QList<DialogChoice> moreChoices(const QString &yesLabel)
{
    return {{QStringLiteral("no"), Luro::tr(QStringLiteral("No, that is all")), QStringLiteral("more-no"), false, true},
            {QStringLiteral("yes"), yesLabel, QStringLiteral("more-yes"), true, false}};
}

QList<DialogChoice> backupChoices()
{
    return {{QStringLiteral("no"), Luro::tr(QStringLiteral("Not now")), QStringLiteral("backup-not-now"), false, false},
            {QStringLiteral("yes"), Luro::tr(QStringLiteral("Back up now")), QStringLiteral("backup-now"), true, true}};
}

QString backupSnack(bool saved)
{
    return saved ? Luro::tr(QStringLiteral("Master profile backed up. Luro will keep it updated."))
                 : Luro::tr(QStringLiteral("Luro couldn't save the master profile. You can try again in Settings."));
}

} // namespace

QCoro::Task<bool> askMore(QWidget *context, QString title, QString text, QString yesLabel)
{
    const QList<DialogChoice> choices = moreChoices(yesLabel);
    auto asking = OverlayDialog::ask(context, std::move(title), std::move(text), choices, QStringLiteral("more-dialog"));
    const std::optional<QString> answer = co_await std::move(asking);
    // An answer that is empty compares unequal to the id, so a dialog that ends without a choice
    // counts as no.
    co_return answer == QStringLiteral("yes");
}

QCoro::Task<void> offerMore(QWidget *context, SignInServices &services)
{
    QPointer<Navigator> nav = Navigator::of(context);
    if (!nav)
        co_return;
    // This reference is kept over all the waits below, so the AppState has to outlive them.
    AppState &state = AppScope::read(nav);
    for (int pass = 0; pass < kAccountPasses && nav; ++pass) {
        const qsizetype before = state.accounts().liveExtras().size();
        // The main account is not among the extras, hence the one added: with kMaxActiveExtras
        // extras the sum equals kAccountLimit and the question is not asked.
        if (before + 1 >= kAccountLimit)
            break;
        auto asking = askMore(nav, Luro::tr(QStringLiteral("Add another TV service or media server?")),
                              Luro::tr(QStringLiteral("For example a media server at home as well as a service online. "
                                                      "Their channels appear together in one list. You can also do "
                                                      "this later in Settings.")),
                              Luro::tr(QStringLiteral("Add another")));
        const bool yes = co_await std::move(asking);
        if (!yes || !nav)
            break;
        auto adding = addLiveAccount(nav, services);
        co_await std::move(adding);
        // An unchanged count means nothing was added, so the user is not asked again. Each break
        // leaves only this loop; while the navigator exists, the offer of another person still
        // follows.
        if (!nav || state.accounts().liveExtras().size() == before)
            break;
    }
    for (int pass = 0; pass < kPeoplePasses && nav; ++pass) {
        // Read afresh in each pass, since it serves both as the limit test and as the baseline for
        // the comparison after the editor closes.
        const int before = state.viewers().profileCount();
        if (before >= Viewers::kProfileLimit)
            break;
        auto asking = askMore(nav, Luro::tr(QStringLiteral("Add another person?")),
                              Luro::tr(QStringLiteral("Each person gets their own favourites, list and history. You "
                                                      "can add a child here too. You can also do this later in "
                                                      "Settings.")),
                              Luro::tr(QStringLiteral("Add a person")));
        const bool yes = co_await std::move(asking);
        if (!yes || !nav)
            break;
        auto editing = services.showProfileEditor(nav, std::nullopt, false);
        co_await std::move(editing);
        if (!nav || state.viewers().profileCount() == before)
            break;
    }
}

QCoro::Task<void> finishProfileSetup(QWidget *context, SignInServices &services)
{
    QPointer<Navigator> nav = Navigator::of(context);
    if (!nav)
        co_return;
    AppState &state = AppScope::read(nav);
    auto editing = services.showProfileEditor(nav, state.currentProfile(), true);
    co_await std::move(editing);
    // Stored before the navigator is tested and whatever the editor's outcome was, so the step is
    // recorded even if the page stack went away while the editor was open.
    auto done = state.settings().setup().setProfileSetupDone(true);
    co_await std::move(done);
    if (!nav)
        co_return;
    auto offers = offerMore(nav, services);
    co_await std::move(offers);
    if (!nav || !state.backups().supported())
        co_return;
    const QList<DialogChoice> choices = backupChoices();
    auto asking = OverlayDialog::ask(
        nav, Luro::tr(QStringLiteral("Back up your master profile?")),
        Luro::tr(QStringLiteral("This saves your login, profiles and settings on this device. Luro will keep it updated "
                                "when you make changes.")),
        choices, QStringLiteral("backup-question"));
    const std::optional<QString> answer = co_await std::move(asking);
    // An empty answer differs from the id too, so closing the question without a choice ends here
    // without a backup.
    if (answer != QStringLiteral("yes") || !nav)
        co_return;
    auto saving = state.backups().backUpNow();
    const std::optional<bool> saved = co_await std::move(saving);
    // Tests only whether there is a result at all. An empty one ends silently, while a contained
    // false goes on and shows the failure text.
    if (!saved || !nav)
        co_return;
    services.showSnack(nav, backupSnack(*saved));
}
