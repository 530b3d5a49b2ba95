/*
 * Supplies the profile rows of the settings screen and carries out saving and loading the master
 * profile. profilesSectionRows can be called again for the same screen: it fetches each row
 * through keptRow and then sets its changing parts anew. The row handlers hold a guarded pointer
 * to the screen, because they run later, and start their work detached. saveBackup and loadBackup
 * report their results through tell, which stays silent once the screen has gone.
 */
#include "ui/screens/profiles/profiles_section.h"

#include "i18n.h"
#include "models/media.h"
#include "platform/background.h"
#include "platform/detach.h"
#include "services/backup/backup_exception.h"
#include "services/backup/backup_platform_io.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "state/app_state.h"
#include "state/backups.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/profiles/backup_password_dialog.h"
#include "ui/screens/profiles/profile_avatar.h"
#include "ui/screens/profiles/who_is_watching_screen.h"
#include "ui/screens/search/watch_history_screen.h"
#include "ui/screens/settings/settings_rows.h"
#include "ui/screens/settings/settings_screen.h"

#include <QPointer>

namespace {

constexpr qreal kAvatarSide = 36;

// The untranslated title is the key under which the row is looked up, so two rows of the screen
// must not share one. The builder sets just the name and title; whatever can change between passes
// is set by the caller each time.
SettingsListRow *keptRow(SettingsScreen &screen, const QString &title, const QString &key)
{
    return screen.rows().reuse<SettingsListRow>(title, [&screen, &title, &key] {
        auto *row = new SettingsListRow(&screen);
        row->setObjectName(key);
        row->setTitle(title);
        return row;
    });
}

// Takes the guarded pointer by value, so it can be called after a wait without a check by the
// caller.
void tell(QPointer<SettingsScreen> screen, const QString &text)
{
    if (screen)
        SnackBar::show(screen, text);
}

QString backupDate(const FoundBackup &found)
{
    const QDateTime saved = found.saved();
    // A time of exactly zero milliseconds since the epoch counts as no date, like an invalid one.
    if (!saved.isValid() || saved.toMSecsSinceEpoch() == 0)
        return {};
    return prettyDate(saved.toString(Qt::ISODate)).value_or(QString());
}

// Owns the page until it is pushed: callers create it before the navigator is known, so without
// one it has to be deleted here or it would leak.
QCoro::Task<void> pushPage(QPointer<SettingsScreen> screen, QWidget *page, QString name)
{
    Navigator *nav = screen ? Navigator::of(screen) : nullptr;
    if (!nav) {
        delete page;
        co_return;
    }
    auto pushing = nav->push(page, fadeRoute(name));
    co_await std::move(pushing);
}

} // namespace

QList<QWidget *> profilesSectionRows(SettingsScreen &screen)
{
    AppState &state = screen.state();
    QPointer<SettingsScreen> at(&screen);
    QList<QWidget *> rows;

    SettingsListRow *switchRow = keptRow(screen, QStringLiteral("Switch profile"), QStringLiteral("settings-row-Switch profile"));
    const std::optional<Profile> current = state.currentProfile();
    if (current) {
        // Copied for the painter below, which runs long after this function and its local profile
        // have gone.
        const QString name = current->name();
        const int colour = current->colour();
        switchRow->setLeading(
            [name, colour](QPainter &p, const QRectF &box) { ProfileAvatar::paint(p, box, name, colour); }, kAvatarSide);
    } else {
        // A reused row may still carry the avatar from an earlier pass, so it is cleared before
        // the icon is set.
        switchRow->setLeading({}, 0);
        switchRow->setIcon(Glyph{QStringLiteral("person"), GlyphStyle::rounded});
    }
    switchRow->setSubtitle(Luro::tr(QStringLiteral("Watching as {0}"), {current ? current->name() : QString()}));
    switchRow->setOnActivate([at] {
        if (!at)
            return;
        // Fetched before the pop, which can take the settings screen away; from there on the
        // handler no longer goes through the screen.
        AppState &st = at->state();
        if (Navigator *nav = Navigator::of(at))
            nav->popToFirst();
        st.viewers().switchProfile();
    });
    rows << switchRow;

    SettingsListRow *manage = keptRow(screen, QStringLiteral("Manage profiles"), QStringLiteral("settings-row-Manage profiles"));
    manage->setIcon(Glyph{QStringLiteral("manage_accounts"), GlyphStyle::rounded});
    manage->setSubtitle(Luro::tr(QStringLiteral("{0} of {1} profiles"), {QString::number(state.viewers().profileCount()),
                                                                       QString::number(Viewers::kProfileLimit)}));
    manage->setOnActivate([at] {
        if (at)
            detach(pushPage(at, new WhoIsWatchingScreen(true), QStringLiteral("WhoIsWatchingScreen")),
                   QStringLiteral("Manage profiles"));
    });
    rows << manage;

    SettingsListRow *history = keptRow(screen, QStringLiteral("Watch history"), QStringLiteral("settings-row-Watch history"));
    history->setIcon(Glyph{QStringLiteral("history"), GlyphStyle::rounded});
    history->setSubtitle(Luro::tr(QStringLiteral("What this profile watched")));
    history->setOnActivate([at] {
        if (at)
            detach(pushPage(at, new WatchHistoryScreen, QStringLiteral("WatchHistoryScreen")),
                   QStringLiteral("Watch history"));
    });
    rows << history;

    // The two master profile rows are left out where backups are unsupported and in demo mode.
    if (!state.backups().supported() || state.settings().setup().demoMode())
        return rows;

    SettingsListRow *save = keptRow(screen, QStringLiteral("Update master profile now"),
                                    QStringLiteral("settings-row-Update master profile now"));
    save->setIcon(Glyph{QStringLiteral("save"), GlyphStyle::rounded});
    save->setSubtitle(Luro::tr(QStringLiteral("Your login, profiles and settings are kept in {0} and updated "
                                              "automatically after changes."),
                               {Luro::tr(BackupPlatformIo::place())}));
    save->setTrailing(SettingsListRow::Trailing::none);
    save->setOnActivate([at] {
        if (at)
            detach(saveBackup(*at), QStringLiteral("Master profile save"));
    });
    rows << save;

    SettingsListRow *load = keptRow(screen, QStringLiteral("Load master profile"), QStringLiteral("settings-row-Load master profile"));
    load->setIcon(Glyph{QStringLiteral("restore"), GlyphStyle::rounded});
    load->setSubtitle(Luro::tr(QStringLiteral("Put back a saved master profile from this device")));
    load->setOnActivate([at] {
        if (at)
            detach(loadBackup(*at), QStringLiteral("Master profile load"));
    });
    rows << load;
    return rows;
}

QCoro::Task<void> saveBackup(SettingsScreen &screen)
{
    QPointer<SettingsScreen> at(&screen);
    auto saving = screen.state().backups().backUpNow();
    const std::optional<bool> saved = co_await std::move(saving);
    // Three outcomes: no value ends without a message, true names the place, false tells that the
    // save failed.
    if (!saved)
        co_return;
    tell(at, *saved ? Luro::tr(QStringLiteral("Master profile saved in {0}."), {Luro::tr(BackupPlatformIo::place())})
                    : Luro::tr(QStringLiteral("Couldn't save the master profile. On older devices, allow Luro to use "
                                              "storage.")));
}

// Passes several gates before anything is replaced: the PIN, the lock on saved accounts, finding a
// copy, opening it, and a last question. Each gate that fails ends the load, and the screen is
// checked after the waits.
QCoro::Task<void> loadBackup(SettingsScreen &screen)
{
    QPointer<SettingsScreen> at(&screen);
    AppState &state = screen.state();
    QPointer<AppState> alive(&state);
    // Read once, before any wait, so both checks below work from the same answer.
    const bool pinSet = screen.pinSet();
    if (pinSet) {
        auto asking = askPin(at);
        const bool allowed = co_await std::move(asking);
        if (!allowed || !at)
            co_return;
    }
    // Locked accounts are opened only after the PIN was asked for above. With no PIN set there was
    // no such check, so the load stops here.
    if (state.settings().setup().savedAccountsLocked()) {
        if (!pinSet)
            co_return;
        auto unlocking = state.settings().setup().unlockSavedAccounts();
        const bool unlocked = co_await std::move(unlocking);
        if (!unlocked || !at)
            co_return;
    }

    std::optional<FoundBackup> found;
    try {
        auto finding = state.backups().findBackup();
        found = co_await std::move(finding);
        if (!at)
            co_return;
        // The picker is a fallback, offered only when the search itself found nothing.
        if (!found) {
            auto picking = state.backups().pickBackup();
            found = co_await std::move(picking);
        }
    } catch (const BackupException &error) {
        // These messages are meant to be shown, so the text goes to the user; other exceptions get
        // the general one below.
        tell(at, Luro::tr(error.message()));
        co_return;
    } catch (...) {
        tell(at, Luro::tr(QStringLiteral("Couldn't open the master profile.")));
        co_return;
    }
    if (!found || !at)
        co_return;

    // The found copy is moved away here and must not be read afterwards; the opened one takes its
    // place. An empty result ends the load.
    auto opening = unlockBackupCopy(at, state, std::move(*found), [at](const QString &text) { tell(at, text); });
    std::optional<FoundBackup> open = co_await std::move(opening);
    if (!open || !at)
        co_return;

    const QList<DialogChoice> choices{
        {QStringLiteral("cancel"), Luro::tr(QStringLiteral("Cancel")), QStringLiteral("load-backup-cancel"), false, true},
        {QStringLiteral("load"), Luro::tr(QStringLiteral("Load")), QStringLiteral("load-backup-confirm"), true, false},
    };
    auto asking = OverlayDialog::ask(
        at, Luro::tr(QStringLiteral("Load master profile?")),
        Luro::tr(QStringLiteral("Saved {0}. Profiles: {1}.\n\nThis replaces the login, profiles, favourites and "
                                "settings on this device with the saved ones. Luro will restart."),
                 {backupDate(*open), open->profileNames().join(QStringLiteral(", "))}),
        choices, QStringLiteral("load-backup-question"));
    const std::optional<QString> answer = co_await std::move(asking);
    // An empty answer also differs from "load", so closing the question counts as Cancel. The
    // state is checked as well, since the restore goes through the plain reference.
    if (answer != QStringLiteral("load") || !at || !alive) {
        // The opened copy is no longer needed and is handed over for release instead of being
        // destroyed in this coroutine.
        releaseInBackground(std::move(open));
        co_return;
    }
    try {
        // The question above has already taken the date and the profile names from the copy, so it
        // can be moved into the restore.
        auto restoring = state.backups().restoreBackup(std::move(*open));
        co_await std::move(restoring);
    } catch (const LuroError &error) {
        // The restore's refusals and the backup's failures are written for the user.
        tell(at, Luro::tr(error.message()));
    } catch (...) {
        tell(at, Luro::tr(QStringLiteral("Couldn't open the master profile.")));
    }
}
