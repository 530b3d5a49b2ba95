/*
 * Builds the rows of the player and live TV settings and carries out their longer actions. Each
 * builder reads the current values once, when the rows are made, and gives the rows callbacks that
 * write changes back. Simple changes go straight to the settings, while actions that ask, load or
 * open a page are coroutines started from their row. These hold the screen in a QPointer and check
 * it again after waiting, since it can close meanwhile. They also use the AppState after a wait,
 * so it must outlive the screen.
 */
#include "ui/screens/settings/player_live_sections.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/guide/epg_service.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/friendly_error.h"
#include "state/guide_access.h"
#include "state/live_lists.h"
#include "state/sources.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/settings/general_sections.h"
#include "ui/screens/settings/group_manager.h"
#include "ui/screens/settings/setting_writes.h"
#include "ui/screens/settings/settings_screen.h"
#include "ui/screens/settings/top_picks_settings.h"

#include <exception>

namespace PlayerLiveSections {

QString knownPlayerName(const QString &packageId)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("org.videolan.vlc"), QStringLiteral("VLC")},
        {QStringLiteral("com.mxtech.videoplayer.ad"), QStringLiteral("MX Player")},
        {QStringLiteral("com.mxtech.videoplayer.pro"), QStringLiteral("MX Player Pro")},
        {QStringLiteral("com.brouken.player"), QStringLiteral("Just Player")},
    };
    // A package that isn't in the table gives an empty name, which the caller has to handle.
    return names.value(packageId);
}

QList<ChoiceOption> guideCorrectionOptions()
{
    QList<ChoiceOption> options;
    // The id holds minutes and the label hours: 2 becomes "120" with "+2 h", and -6 becomes "-360"
    // with "-6 h". QString::number writes the minus itself, so only the plus is added. The row in
    // liveTvSectionRows turns the id back into a number, so it must stay a plain integer.
    for (int hours = -6; hours <= 6; ++hours) {
        const QString label = hours == 0 ? QStringLiteral("None")
                                         : (hours > 0 ? QStringLiteral("+") : QString()) + QString::number(hours) +
                                               QStringLiteral(" h");
        options << ChoiceOption{QString::number(hours * 60), label};
    }
    return options;
}

QCoro::Task<void> writeInvalidCertificates(QPointer<SettingsScreen> screen, bool on)
{
    if (!screen)
        co_return;
    PlaybackPreferences &playback = screen->state().settings().playback();
    // Only turning the setting on needs consent; turning it off is stored at once.
    if (on) {
        auto asking = OverlayDialog::ask(
            screen, Luro::tr(QStringLiteral("Allow invalid home certificates?")),
            Luro::tr(QStringLiteral("Use this only when a trusted server in your home uses a self-signed certificate. "
                                    "Someone controlling the network could otherwise imitate that server.")),
            {DialogChoice{QStringLiteral("cancel"), Luro::tr(QStringLiteral("Cancel")),
                          QStringLiteral("certificates-cancel"), false, true},
             DialogChoice{QStringLiteral("allow"), Luro::tr(QStringLiteral("Allow")), QStringLiteral("certificates-allow"),
                          true}},
            QStringLiteral("certificates-question"));
        const std::optional<QString> answer = co_await std::move(asking);
        // A dialog closed without a choice gives no answer, which also differs from "allow", so it
        // counts as a refusal and nothing is written.
        if (!screen || answer != QStringLiteral("allow"))
            co_return;
    }
    auto storing = keepSetting(playback.setAllowInvalidHomeCertificates(on));
    co_await std::move(storing);
}

QCoro::Task<void> editUserAgent(QPointer<SettingsScreen> screen)
{
    if (!screen)
        co_return;
    AppState &state = screen->state();
    PlaybackPreferences &playback = state.settings().playback();
    SettingsTextOptions options;
    options.initial = playback.userAgent();
    options.reset = PlaybackPreferences::defaultUserAgent();
    auto asking = SettingsTextDialog::ask(
        screen, QStringLiteral("User agent"),
        QStringLiteral("Some providers only accept certain apps. If streams fail, try the one your provider recommends."),
        options);
    const std::optional<QString> answer = co_await std::move(asking);
    // No answer and an answer of nothing but spaces both end up empty here and leave the stored
    // agent as it was. An empty agent therefore can't be set this way; the reset option offers the
    // default instead.
    const QString agent = answer.value_or(QString()).trimmed();
    if (!screen || agent.isEmpty())
        co_return;
    // The order matters: applyPlaybackSettings is given no value, so the new agent has to be in
    // the settings before it runs. Neither step needs the screen, so both finish even if it closes
    // after the answer; only the refresh at the end is skipped then.
    auto storing = keepSetting(playback.setUserAgent(agent));
    co_await std::move(storing);
    auto applying = state.sources().applyPlaybackSettings();
    co_await std::move(applying);
    if (screen)
        screen->refresh();
}

QCoro::Task<void> openGroupManager(QPointer<SettingsScreen> screen)
{
    if (!screen)
        co_return;
    AppState &state = screen->state();
    // Read once, before any wait, so that the group manager is told the same thing that decided
    // whether the PIN was asked for.
    const bool pinSet = screen->pinSet();
    if (pinSet) {
        auto asking = askPin(screen);
        const bool passed = co_await std::move(asking);
        // A wrong or abandoned PIN ends here, before anything is loaded or opened.
        if (!passed || !screen)
            co_return;
    }
    // The live catalogue is awaited before the group manager is made, so the page isn't opened
    // while this load is still running.
    auto loading = state.catalogues().ensureLoaded(MediaKind::live);
    co_await std::move(loading);
    // The screen may have closed during the load. That case and a screen without a navigator both
    // give null, so one check covers them.
    Navigator *nav = screen ? Navigator::of(screen) : nullptr;
    if (!nav)
        co_return;
    auto pushing = nav->push(new GroupManager(pinSet), fadeRoute(QStringLiteral("GroupManager")));
    co_await std::move(pushing);
    // Runs once the awaited push has finished and uses the state taken at the start, so listeners
    // are told even if the settings screen is gone by then.
    state.notifyListeners();
}

QCoro::Task<void> refreshChannels(QPointer<SettingsScreen> screen)
{
    if (!screen)
        co_return;
    AppState &state = screen->state();
    // The guide is cleared before the channels are loaded, and nothing here puts it back if the
    // load fails.
    state.epg().clear();
    // The exception is kept rather than passed on, so success and failure meet at the one snack
    // bar below, which shows either the friendly error or the confirmation. If the screen has
    // closed by then, neither is shown.
    std::exception_ptr failure;
    try {
        auto loading = state.catalogues().ensureLoaded(MediaKind::live, true);
        co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!screen)
        co_return;
    SnackBar::show(screen, failure ? friendlyError(failure) : Luro::tr(QStringLiteral("Channels and guide refreshed")));
}

QCoro::Task<void> unhideAllChannels(QPointer<SettingsScreen> screen)
{
    if (!screen)
        co_return;
    auto unhiding = screen->state().liveLists().unhideAllChannels();
    co_await std::move(unhiding);
    // The number of hidden channels on the row was read when the rows were built, so the screen is
    // refreshed to bring it up to date.
    if (screen)
        screen->refresh();
}

} // namespace PlayerLiveSections

// The order of the list is the order of the rows. Callbacks that only store a value hold a
// reference to the playback settings, which must therefore outlive the rows; those that open a
// dialog hold the guarded screen pointer instead.
QList<QWidget *> playerSectionRows(SettingsScreen &screen)
{
    SettingsRowKit &kit = screen.rows();
    AppState &state = screen.state();
    PlaybackPreferences &playback = state.settings().playback();
    const QPointer<SettingsScreen> self = &screen;
    QList<QWidget *> rows;

    // The options come from the screen, unlike the fixed lists of the other choices here.
    rows << kit.choice(QStringLiteral("open_in_new"),
                       [&playback](QString id) { return keepSetting(playback.setExternalPlayer(id)); },
                       screen.playerOptions(), QStringLiteral("Play videos with"), playback.externalPlayer(),
                       QStringLiteral("External players are available on Android"));
    rows << kit.choice(QStringLiteral("aspect_ratio"), [&playback](QString fit) { return keepSetting(playback.setVideoFit(fit)); },
                       {{QStringLiteral("contain"), QStringLiteral("Fit")},
                        {QStringLiteral("cover"), QStringLiteral("Zoom / fill")},
                        {QStringLiteral("fill"), QStringLiteral("Stretch")},
                        {QStringLiteral("16:9"), QStringLiteral("16:9")},
                        {QStringLiteral("4:3"), QStringLiteral("4:3")},
                        {QStringLiteral("21:9"), QStringLiteral("21:9 cinema")},
                        {QStringLiteral("14:9"), QStringLiteral("14:9")},
                        {QStringLiteral("16:10"), QStringLiteral("16:10")}},
                       QStringLiteral("Picture size"), playback.videoFit());
    // Without picture-in-picture support the row is left out rather than disabled, so the rows
    // after it move up by one; don't rely on fixed positions in the list.
    if (screen.pipSupported())
        rows << kit.switchRow(QStringLiteral("picture_in_picture"),
                              [&playback](bool on) { return keepSetting(playback.setPipOnLeave(on)); },
                              QStringLiteral("Picture-in-picture"), playback.pipOnLeave(),
                              QStringLiteral("Keep watching in a small window when you leave Luro"));
    rows << kit.switchRow(QStringLiteral("memory"),
                          [&playback](bool on) { return keepSetting(playback.setHardwareDecoding(on)); },
                          QStringLiteral("Hardware decoding"), playback.hardwareDecoding(),
                          QStringLiteral("Picture green, black or frozen? Turn this off"));
    // Goes through writeInvalidCertificates and not straight to the setting, so that switching it
    // on always meets the question first.
    rows << kit.switchRow(QStringLiteral("gpp_maybe"),
                          [self](bool on) { return PlayerLiveSections::writeInvalidCertificates(self, on); },
                          QStringLiteral("Allow invalid home certificates"), playback.allowInvalidHomeCertificates(),
                          QStringLiteral("Only for a trusted home server. This weakens certificate checks for provider "
                                         "video and guide connections"));
    rows << kit.switchRow(QStringLiteral("swap_horiz"), [&playback](bool on) { return keepSetting(playback.setAutoBackup(on)); },
                          QStringLiteral("Auto-switch to a backup stream"), playback.autoBackup(),
                          QStringLiteral("If a channel stops, jump to another copy of it (FHD / HD / SD)"));
    // Choices work with text ids while the setting is a number, so it is converted both ways: "30"
    // is stored as 30 and shown again through QString::number. A stored value outside these four
    // matches none of the options.
    rows << kit.choice(QStringLiteral("hourglass_top"),
                       [&playback](QString seconds) { return keepSetting(playback.setBufferSeconds(seconds.toInt())); },
                       {{QStringLiteral("15"), QStringLiteral("15 s")},
                        {QStringLiteral("30"), QStringLiteral("30 s")},
                        {QStringLiteral("60"), QStringLiteral("60 s")},
                        {QStringLiteral("120"), QStringLiteral("120 s")}},
                       QStringLiteral("Buffer ahead"), QString::number(playback.bufferSeconds()),
                       QStringLiteral("More buffer = fewer stalls on slow Wi-Fi"));
    rows << kit.choice(QStringLiteral("settings_input_antenna"),
                       [&state](QString format) -> QCoro::Task<void> {
                           // Stored first and applied second, as in editUserAgent, because
                           // applyPlaybackSettings gets no format passed to it.
                           auto storing = keepSetting(state.settings().playback().setLiveFormat(format));
                           co_await std::move(storing);
                           auto applying = state.sources().applyPlaybackSettings();
                           co_await std::move(applying);
                       },
                       {{QStringLiteral("ts"), QStringLiteral("MPEG-TS")}, {QStringLiteral("m3u8"), QStringLiteral("HLS (m3u8)")}},
                       QStringLiteral("Live stream format"), playback.liveFormat(),
                       QStringLiteral("Channels will not start, or keep stopping? Try the other one"));
    SettingsListRow *agent = kit.plain(QStringLiteral("badge"), QStringLiteral("User agent"), {},
                                       [self] { detach(PlayerLiveSections::editUserAgent(self), QStringLiteral("User agent")); });
    // simplified turns line breaks and runs of spaces into single spaces for display; the stored
    // agent stays as it is.
    agent->setSubtitle(playback.userAgent().simplified());
    rows << kit.adv(QStringLiteral("User agent"), agent);
    return rows;
}

QList<QWidget *> liveTvSectionRows(SettingsScreen &screen)
{
    SettingsRowKit &kit = screen.rows();
    AppState &state = screen.state();
    SettingsStore &settings = state.settings();
    const QPointer<SettingsScreen> self = &screen;
    QList<QWidget *> rows;

    // This switch and the guide time correction below are written through guideAccess, not with
    // keepSetting, though both show the value read from the guide settings. Keep to that path when
    // changing either.
    rows << kit.switchRow(QStringLiteral("visibility_off"), [&state](bool on) { return state.guideAccess().setNoSpoilers(on); },
                          QStringLiteral("No-spoiler mode"), settings.guide().noSpoilers(),
                          QStringLiteral("Hide scores and results for sport in the guide, search and catch-up"));
    rows << kit.choice(QStringLiteral("start"), [&settings](QString startup) { return keepSetting(settings.playback().setStartup(startup)); },
                       {{QStringLiteral("home"), QStringLiteral("Home dashboard")},
                        {QStringLiteral("live"), QStringLiteral("Live TV")},
                        {QStringLiteral("last"), QStringLiteral("Last channel watched")}},
                       QStringLiteral("When the app opens"), settings.playback().startup());
    // The helper is looked for among the screen's direct children first, so building the section
    // again reuses it instead of adding another each time.
    auto *picks = screen.findChild<TopPicksSettings *>(QString(), Qt::FindDirectChildrenOnly);
    if (!picks)
        picks = new TopPicksSettings(&screen, state);
    // Refreshed whether it is new or reused, before its rows are taken, so that they show the
    // present state.
    picks->refresh();
    rows << picks->rows();
    // Ids are minutes as text, so choosing "+2 h" passes 120, and the current offset is turned
    // into text to find its option.
    rows << kit.choice(QStringLiteral("more_time"),
                       [&state](QString minutes) { return state.guideAccess().setEpgOffset(minutes.toInt()); },
                       PlayerLiveSections::guideCorrectionOptions(), QStringLiteral("Guide time correction"),
                       QString::number(settings.guide().epgOffsetMins()),
                       QStringLiteral("Luro offers this by itself when it can tell. Use it if programme times are still "
                                      "out by hours"));
    // The row only starts the coroutine and doesn't wait for it; the PIN question, the load and
    // the page all follow on their own.
    rows << kit.plain(QStringLiteral("folder_managed"), QStringLiteral("Manage groups"),
                      QStringLiteral("Hide groups you never watch, lock adult groups"),
                      [self] { detach(PlayerLiveSections::openGroupManager(self), QStringLiteral("Manage groups")); });
    rows << kit.plain(QStringLiteral("refresh"), QStringLiteral("Refresh channels & guide"), {},
                      [self] { detach(PlayerLiveSections::refreshChannels(self), QStringLiteral("Refresh channels")); });
    rows << kit.plain(QStringLiteral("history_toggle_off"), QStringLiteral("Clear recently watched"), {}, [self] {
        // The screen is checked here before the call, whereas the two rows above leave that check
        // to the start of their own coroutines.
        if (self)
            detach(GeneralSections::clearLibrary(self), QStringLiteral("Clear recently watched"));
    });
    // The count is taken once and decides three things together: the action, the subtitle and
    // whether the row is enabled. With 0 the row has an empty action and tells how to hide a
    // channel; with 3 it says that 3 are hidden and a tap brings them back.
    const qsizetype hidden = settings.browse().hiddenChannels().size();
    SettingsListRow *unhide = kit.plain(
        QStringLiteral("visibility"), QStringLiteral("Show hidden channels"), {},
        hidden == 0 ? std::function<void()>() : [self] {
            detach(PlayerLiveSections::unhideAllChannels(self), QStringLiteral("Show hidden channels"));
        });
    unhide->setSubtitle(hidden == 0
                            ? Luro::tr(QStringLiteral("No channels hidden (hold OK on a channel to hide it)"))
                            : Luro::tr(QStringLiteral("{0} channel(s) hidden - tap to bring them back"), {QString::number(hidden)}));
    // Matches the empty action given above for a count of 0, so a row with nothing to do can't be
    // pressed.
    unhide->setEnabled(hidden != 0);
    rows << kit.adv(QStringLiteral("Show hidden channels"), unhide);
    return rows;
}
