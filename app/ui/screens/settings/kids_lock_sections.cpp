/*
 * Builds the settings rows for Kids mode, the parental lock and the cabinet look, and runs the
 * flows behind them. The row functions read the stored settings and the page's PIN flag on each
 * build, so a flow that changes what a row shows has to refresh the page. The flows are
 * coroutines: those that touch limits, the PIN or the Kids pages ask for the PIN first, then let
 * the user pick, then store. The page can go away during any wait, so they hold it in a QPointer
 * and test it again before they use it.
 */
#include "ui/screens/settings/kids_lock_sections.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "state/appearance.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/time_picker_dialog.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/kids/remote_parent_pin_dialog.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/settings/kids_settings_pages.h"
#include "ui/screens/settings/parent_alerts_tile.h"
#include "ui/screens/settings/setting_writes.h"
#include "ui/screens/settings/settings_screen.h"

#include <QTime>

namespace {

// Shown only with the text field; the pad is given a title and a button text instead.
const QString kPinExplanation = QStringLiteral("4–8 digits. Locked groups will ask for it before opening.");

// One typed PIN: the pad on a TV, else the masked number field; none when cancelled.
QCoro::Task<std::optional<QString>> typePin(QPointer<SettingsScreen> screen, QString title)
{
    if (RemoteParentPinDialog::usesPad()) {
        auto asking = RemoteParentPinDialog::ask(screen, title, QStringLiteral("Save PIN"));
        co_return co_await std::move(asking);
    }
    SettingsTextOptions options;
    // This is only a hint to the input method and doesn't keep other characters out, so setPin
    // still runs validPin on the result.
    options.keyboard = Qt::ImhDigitsOnly;
    options.obscure = true;
    auto asking = SettingsTextDialog::ask(screen, title, kPinExplanation, options);
    co_return co_await std::move(asking);
}

// The PIN, when one is set; true when the flow may go on.
QCoro::Task<bool> pinPasses(QPointer<SettingsScreen> screen)
{
    // A page that is gone counts as a refusal, so the calling flow stops.
    if (!screen)
        co_return false;
    if (!screen->pinSet())
        co_return true;
    auto asking = askPin(screen);
    const bool passed = co_await std::move(asking);
    // The page may have closed while the PIN was asked. Testing it here makes true mean both
    // "allowed" and "the page is alive", and callers use the screen straight after it without a
    // test of their own.
    co_return passed && screen;
}

// Takes the English text and translates it here, so callers must not translate it first. It does
// nothing once the page is gone.
void tell(const QPointer<SettingsScreen> &screen, const QString &english)
{
    if (screen)
        SnackBar::show(screen, Luro::tr(english));
}

// The first text of each option is the value that is stored and handed to the theme, the second is
// the label.
const QList<ChoiceOption> &kidsLooks()
{
    static const QList<ChoiceOption> looks{
        {QStringLiteral("kids_space"), QStringLiteral("Space Pals")},
        {QStringLiteral("kids_storybook"), QStringLiteral("Storybook Pals")},
        {QStringLiteral("kids_dinosaur"), QStringLiteral("Dinosaur Pals")},
        {QStringLiteral("kids_adventure"), QStringLiteral("Adventure Pals")},
    };
    return looks;
}

// The look is taken by value because it is needed again after the wait, when the caller's string
// may be gone.
QCoro::Task<void> writeKidsLook(AppState &state, QString look)
{
    auto storing = keepSetting(state.settings().kids().setKidsTheme(look));
    co_await std::move(storing);
    // In Kids mode the new look shows at once; outside it only the choice is kept.
    if (state.kidsMode())
        state.appearance().theme().use(look);
    // Listeners are told last, after the look has been stored and applied, so they read the new
    // state.
    state.notifyListeners();
}

// Works on the app state alone, so it needs no page and goes on if the settings close during the
// write.
QCoro::Task<void> writeCabinetSkin(AppState &state, QString skin)
{
    auto storing = keepSetting(state.settings().browse().setCabinetSkin(skin), &state);
    co_await std::move(storing);
}

} // namespace

namespace KidsLockSections {

// The values are minutes as text because an option holds strings. A row turns a pick into a number
// ("90" to 90) and the stored number back into text to find the current option, so each value has
// to be written exactly as QString::number writes it.
const QList<ChoiceOption> &dailyLimits()
{
    // The three- and four-hour limits of the grown-ups dialog are named here too.
    static const QList<ChoiceOption> limits{
        {QStringLiteral("0"), QStringLiteral("Off")},
        {QStringLiteral("30"), QStringLiteral("30 minutes")},
        {QStringLiteral("60"), QStringLiteral("1 hour")},
        {QStringLiteral("90"), QStringLiteral("1 hour 30 minutes")},
        {QStringLiteral("120"), QStringLiteral("2 hours")},
        {QStringLiteral("180"), QStringLiteral("3 hours")},
        {QStringLiteral("240"), QStringLiteral("4 hours")},
    };
    return limits;
}

// Any negative minute means no bedtime, while 0 is midnight and gives "00:00". Both parts are
// padded to two digits: 1230 is 20 * 60 + 30 and gives "20:30", 65 gives "01:05".
QString bedtimeText(int minuteOfDay)
{
    if (minuteOfDay < 0)
        return Luro::tr(QStringLiteral("Off"));
    return QStringLiteral("%1:%2").arg(minuteOfDay / 60, 2, 10, QLatin1Char('0')).arg(minuteOfDay % 60, 2, 10, QLatin1Char('0'));
}

bool validPin(const QString &typed)
{
    // Only this copy is trimmed: " 1234 " passes, so a caller that stores the PIN has to trim it
    // too, as setPin does.
    const QString pin = typed.trimmed();
    if (pin.size() < 4 || pin.size() > 8)
        return false;
    for (const QChar c : pin) {
        // The comparison allows ASCII digits only. QChar::isDigit would also accept the digits of
        // other scripts.
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QCoro::Task<void> writeDailyLimit(QPointer<SettingsScreen> screen, int minutes)
{
    auto checking = pinPasses(screen);
    if (!co_await std::move(checking))
        co_return;
    // pinPasses gave true, so the screen is alive here. It isn't used after the write, so no
    // second test is needed.
    AppState &state = screen->state();
    auto storing = keepSetting(state.settings().kidsTime().setKidsDailyMinutes(minutes), &state);
    co_await std::move(storing);
}

QCoro::Task<void> chooseBedtime(QPointer<SettingsScreen> screen)
{
    auto checking = pinPasses(screen);
    if (!co_await std::move(checking))
        co_return;
    AppState &state = screen->state();
    const int stored = state.settings().kidsTime().kidsBedtimeMinute();
    // "-1" stands for no bedtime, the value that is also stored, while "-2" only marks the wish to
    // open the time picker and is never stored. The current state is preselected: "Off" without a
    // bedtime, else "Choose time".
    auto picking = pickOption(screen,
                              {{QStringLiteral("-2"), QStringLiteral("Choose time")}, {QStringLiteral("-1"), QStringLiteral("Off")}},
                              Luro::tr(QStringLiteral("Bedtime")), stored < 0 ? QStringLiteral("-1") : QStringLiteral("-2"));
    const std::optional<QString> picked = co_await std::move(picking);
    // Closing the choice leaves the stored bedtime as it is; only picking "Off" clears it.
    if (!picked || !screen)
        co_return;
    // Stays -1 when "Off" was picked and is replaced only by a time from the picker.
    int minute = -1;
    if (*picked == u"-2") {
        // The picker opens at the stored time, so 1290 gives 21:30, or at 20:00 when there is
        // none.
        const QTime start = stored < 0 ? QTime(20, 0) : QTime(stored / 60, stored % 60);
        auto choosing = TimePickerDialog::ask(screen, QStringLiteral("Bedtime"), start);
        const std::optional<QTime> time = co_await std::move(choosing);
        if (!time || !screen)
            co_return;
        // The inverse of the split above: 20:15 becomes 20 * 60 + 15 = 1215.
        minute = time->hour() * 60 + time->minute();
    }
    auto storing = keepSetting(state.settings().kidsTime().setKidsBedtimeMinute(minute), &state);
    co_await std::move(storing);
    // The row's value is text made when the page was built, so it shows the new bedtime only after
    // a refresh.
    if (screen)
        screen->refresh();
}

QCoro::Task<void> setPin(QPointer<SettingsScreen> screen)
{
    // With a PIN already set, the old one has to be entered before a new one can be typed.
    auto checking = pinPasses(screen);
    if (!co_await std::move(checking))
        co_return;
    const QString title = screen->pinSet() ? QStringLiteral("Change PIN") : QStringLiteral("Set a PIN");
    auto typing = typePin(screen, title);
    const std::optional<QString> first = co_await std::move(typing);
    if (!first || !screen)
        co_return;
    // Checked before the second entry, so nobody repeats a PIN that would be refused anyway.
    if (!validPin(*first)) {
        tell(screen, QStringLiteral("The PIN must be 4–8 digits."));
        co_return;
    }
    // A PIN nobody can repeat would lock the grown-ups out: it is typed twice.
    auto again = typePin(screen, QStringLiteral("Enter PIN"));
    const std::optional<QString> second = co_await std::move(again);
    if (!second || !screen)
        co_return;
    // Both entries are compared without outer blanks, the same form that is stored. Nothing has
    // been written yet, so after a mismatch the old PIN, if any, still holds.
    if (second->trimmed() != first->trimmed()) {
        tell(screen, QStringLiteral("Wrong PIN"));
        co_return;
    }
    auto storing = screen->state().settings().grownUpsPin().setPin(first->trimmed());
    co_await std::move(storing);
    if (!screen)
        co_return;
    // The flag goes first, because refresh builds the rows again and they read pinSet() for their
    // titles and for the remove row.
    screen->setPinSet(true);
    screen->refresh();
}

QCoro::Task<void> removePin(QPointer<SettingsScreen> screen)
{
    if (!screen)
        co_return;
    // Asks directly and not through pinPasses, which would let the flow go on without a question
    // if the page held no PIN.
    auto asking = askPin(screen);
    if (!co_await std::move(asking) || !screen)
        co_return;
    // From here to the last test the steps use the store and not the page, so a removal that has
    // begun is carried through even if the settings close.
    SettingsStore &settings = screen->state().settings();
    // The saved accounts are unlocked while the PIN still exists. If that fails, the flow ends
    // here with the PIN and the group locks untouched.
    if (settings.setup().savedAccountsLocked()) {
        auto unlocking = settings.setup().unlockSavedAccounts();
        if (!co_await std::move(unlocking))
            co_return;
    }
    auto removing = settings.grownUpsPin().setPin(std::nullopt);
    co_await std::move(removing);
    // The group locks go with the PIN, as the row's title promises; they would otherwise remain
    // with no PIN left to ask for.
    auto unlocking = keepSetting(settings.browse().setLockedGroups({}));
    co_await std::move(unlocking);
    if (!screen)
        co_return;
    // Set before the refresh, so the remove row is gone from the new build.
    screen->setPinSet(false);
    screen->refresh();
}

QCoro::Task<void> openKidsPage(QPointer<SettingsScreen> screen, KidsPage page)
{
    auto checking = pinPasses(screen);
    if (!co_await std::move(checking))
        co_return;
    Catalogues &catalogues = screen->state().catalogues();
    // Films and series are loaded one after the other for the group picker; the channel picker and
    // the Kids home page both need the live catalogue.
    if (page == KidsPage::filmGroups) {
        auto films = catalogues.ensureLoaded(MediaKind::movie);
        co_await std::move(films);
        auto series = catalogues.ensureLoaded(MediaKind::series);
        co_await std::move(series);
    } else {
        auto live = catalogues.ensureLoaded(MediaKind::live);
        co_await std::move(live);
    }
    // Loading can take a while and the user may have left the settings, so the page is tested
    // before anything opens on it.
    if (!screen)
        co_return;
    if (page == KidsPage::channels) {
        auto opening = KidsSettingsPages::openChannelPicker(screen);
        co_await std::move(opening);
    } else if (page == KidsPage::filmGroups) {
        auto opening = KidsSettingsPages::openVodGroupPicker(screen);
        co_await std::move(opening);
    } else {
        auto opening = KidsSettingsPages::openHomeSettings(screen);
        co_await std::move(opening);
    }
    // The row subtitles count the allowed channels and groups, which may have changed on the page
    // just closed.
    if (screen)
        screen->refresh();
}

} // namespace KidsLockSections

QList<QWidget *> kidsModeSectionRows(SettingsScreen &screen)
{
    using namespace KidsLockSections;
    SettingsRowKit &kit = screen.rows();
    AppState &state = screen.state();
    SettingsStore &settings = state.settings();
    // The callbacks hold this guarded pointer and not the reference, since a flow they start can
    // outlast the page.
    const QPointer<SettingsScreen> self = &screen;
    QList<QWidget *> rows;

    // The choice hands back the option's text, which is one of the values of dailyLimits(), so
    // toInt always gets a number.
    rows << kit.choice(QStringLiteral("timer"), [self](QString minutes) { return writeDailyLimit(self, minutes.toInt()); },
                       dailyLimits(), QStringLiteral("Daily time limit"),
                       QString::number(settings.kidsTime().kidsDailyMinutes()),
                       QStringLiteral("How long Kids mode can be used each day"));
    SettingsListRow *bedtime =
        kit.plain(QStringLiteral("bedtime"), QStringLiteral("Bedtime"),
                  QStringLiteral("Choose any time. After bedtime, a parent must set a new time or turn it off."),
                  [self] { detach(chooseBedtime(self), QStringLiteral("Bedtime")); }, SettingsListRow::Trailing::value);
    bedtime->setValue(bedtimeText(settings.kidsTime().kidsBedtimeMinute()));
    rows << bedtime;
    rows << kit.reuse<ParentAlertsTile>(QStringLiteral("Parent alerts"), [&screen] { return new ParentAlertsTile(&screen); });

    const qsizetype channels = settings.kids().kidChannels().size();
    rows << kit.plain(QStringLiteral("live_tv"), QStringLiteral("Choose kids' channels"), {},
                      [self] { detach(openKidsPage(self, KidsPage::channels), QStringLiteral("Kids channels")); });
    // The list holds plain widgets, so the row is cast back. This is right only while the row just
    // added is the last one. Its subtitle is set afterwards because it is translated here with the
    // count filled in.
    static_cast<SettingsListRow *>(rows.last())
        ->setSubtitle(channels == 0 ? Luro::tr(QStringLiteral("Pick which channels children can see"))
                                    : Luro::tr(QStringLiteral("{0} channel(s) allowed"), {QString::number(channels)}));
    // Without films and series in the sources there is nothing to choose, so the row is left out.
    if (state.sources().vodEnabled()) {
        const qsizetype groups = settings.kids().kidVodGroups().size();
        SettingsListRow *films =
            kit.plain(QStringLiteral("movie"), QStringLiteral("Choose films & series for kids"), {},
                      [self] { detach(openKidsPage(self, KidsPage::filmGroups), QStringLiteral("Kids films")); });
        films->setSubtitle(groups == 0 ? Luro::tr(QStringLiteral("None yet: Movies & TV Shows stays hidden in Kids mode"))
                                       : Luro::tr(QStringLiteral("{0} group(s) allowed"), {QString::number(groups)}));
        rows << films;
    }
    rows << kit.plain(QStringLiteral("dashboard_customize"), QStringLiteral("Kids home: tiles and Top picks"),
                      QStringLiteral("Choose the tiles, and six fixed Top picks (channels or YouTube Kids)"),
                      [self] { detach(openKidsPage(self, KidsPage::home), QStringLiteral("Kids home")); });
    // Captures the app state and not the page, because storing a look needs no page; the state has
    // to outlive the row.
    rows << kit.choice(QStringLiteral("palette"), [&state](QString look) { return writeKidsLook(state, look); }, kidsLooks(),
                       QStringLiteral("Look"), settings.kids().kidsTheme(),
                       QStringLiteral("Space · Storybook · Dinosaurs · Adventure"));
    rows << kit.plain(QStringLiteral("child_care"), QStringLiteral("Start Kids mode"),
                      screen.pinSet() ? QStringLiteral("Only the chosen channels; your PIN is needed to leave")
                                      : QStringLiteral("Tip: set a PIN (Parental lock, below) or a child can switch back"),
                      [self] {
                          // The other flows test the pointer themselves, but here self->state() is
                          // evaluated before the call, so the test has to come first.
                          if (self)
                              detach(KidsSettingsPages::startKidsMode(self, self->state()), QStringLiteral("Kids mode"));
                      },
                      SettingsListRow::Trailing::chevron, N3::accent());
    return rows;
}

QList<QWidget *> parentalLockSectionRows(SettingsScreen &screen)
{
    using namespace KidsLockSections;
    SettingsRowKit &kit = screen.rows();
    SettingsStore &settings = screen.state().settings();
    const QPointer<SettingsScreen> self = &screen;
    QList<QWidget *> rows;
    // Read once, so the title, the subtitle and the presence of the remove row agree within one
    // build.
    const bool pinSet = screen.pinSet();

    SettingsListRow *pin = kit.plain(QStringLiteral("pin"), pinSet ? QStringLiteral("Change PIN") : QStringLiteral("Set a PIN"),
                                     {}, [self] { detach(setPin(self), QStringLiteral("Set PIN")); });
    QString subtitle;
    if (pinSet) {
        subtitle = Luro::tr(QStringLiteral("Needed to leave Kids mode and open locked groups"));
        // The count is added only when groups are locked, for example " · 2 group(s) locked" after
        // the first sentence.
        const qsizetype locked = settings.browse().lockedGroups().size();
        if (locked > 0)
            subtitle += QStringLiteral(" · ") + Luro::tr(QStringLiteral("{0} group(s) locked"), {QString::number(locked)});
    } else {
        subtitle = Luro::tr(QStringLiteral("Asked for when leaving Kids mode. You can also lock groups in Live TV → "
                                           "Manage groups"));
    }
    pin->setSubtitle(subtitle);
    rows << pin;
    // Without a PIN there is nothing to remove, so the section has one row, else two.
    if (pinSet) {
        // The warning is a light red, or an orange when colourSafe() asks for colours that are
        // easier to tell apart.
        const QColor warning = N3::colourSafe() ? QColor(0xFF, 0x9F, 0x43) : QColor(0xF8, 0x71, 0x71);
        rows << kit.plain(QStringLiteral("lock_open"), QStringLiteral("Remove PIN and unlock everything"), {},
                          [self] { detach(removePin(self), QStringLiteral("Remove PIN")); },
                          SettingsListRow::Trailing::chevron, warning);
    }
    return rows;
}

QList<QWidget *> cabinetSectionRows(SettingsScreen &screen)
{
    AppState &state = screen.state();
    // The ids are what is stored and compared with the current skin; the names are only shown. A
    // skin added to CabinetSkin::names() turns up here by itself.
    QList<ChoiceOption> skins;
    for (const auto &[id, name] : CabinetSkin::names())
        skins << ChoiceOption{id, name};
    return {screen.rows().choice(QStringLiteral("shelves"), [&state](QString skin) { return writeCabinetSkin(state, skin); },
                                 skins, QStringLiteral("Cabinet look"), state.settings().browse().cabinetSkin())};
}
