/*
 * Builds the rows of two settings groups, display and accessibility, along with the option lists
 * their choices offer. Each row is filled with the value stored at the moment it is built and,
 * where it can be changed, gets a callback that writes the new value. Appearance settings such as
 * the look, highlight and contrast go through state.appearance(), while others go to a store
 * setter wrapped in keepSetting(). Interface size appears in both groups and is written by the
 * same helper. Callbacks hold references to the app state and its stores, which must therefore
 * outlive the rows.
 */
#include "ui/screens/settings/display_section.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/playback/subtitle_choice.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/appearance.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/multiview/sound_check_screen.h"
#include "ui/screens/settings/palette_picker.h"
#include "ui/screens/settings/setting_writes.h"
#include "ui/screens/settings/settings_screen.h"

namespace {

// Replaces one home card and stores the whole list. The list is read again here and not taken from
// the row, so a change made to another slot since the rows were built is kept. For example, slot 1
// with "teams" turns up_next, continue, recent into up_next, teams, recent. A slot outside the
// stored list ends the task without writing.
QCoro::Task<void> storeHomeCard(AppState &state, int slot, QString card)
{
    QStringList cards = state.settings().browse().cascadeHomeCards();
    if (slot < 0 || slot >= cards.size())
        co_return;
    cards[slot] = card;
    auto storing = keepSetting(state.settings().browse().setCascadeHomeCards(cards), &state);
    co_await std::move(storing);
}

// The pointer is taken by value so that the coroutine keeps its own copy, which turns null if the
// settings screen is destroyed while the sound page is open. It is tested before the push and
// again after the wait, ahead of refresh().
QCoro::Task<void> openSoundTiming(QPointer<SettingsScreen> screen)
{
    Navigator *nav = screen ? Navigator::of(screen) : nullptr;
    if (!nav)
        co_return;
    auto pushing = nav->push(new SoundCheckScreen(screen->state()), fadeRoute(QStringLiteral("SoundCheckScreen")));
    co_await std::move(pushing);
    // The page stores the delay itself; the row shows the new one.
    if (screen)
        screen->refresh();
}

// Turns the option key picked in a row back into the size value the store takes. Both size rows
// use it, so every key in interfaceSizes() and textAndMenuSizes() must be a name that
// interfaceSizeFromName() understands.
QCoro::Task<void> storeInterfaceSize(AppState &state, QString name)
{
    auto storing = keepSetting(state.settings().looks().setInterfaceSize(interfaceSizeFromName(name)), &state);
    co_await std::move(storing);
}

} // namespace

// Negative balances lean left and positive ones right, in steps of a quarter. Quarters are exact
// in binary, so a value turned into text and back compares equal. The list is built on the first
// call and lives until the program ends, which makes the returned reference fine to keep.
const QList<std::pair<double, QString>> &soundBalanceNames()
{
    static const QList<std::pair<double, QString>> names{
        {-0.75, QStringLiteral("Mostly left")},    {-0.5, QStringLiteral("More left")},
        {-0.25, QStringLiteral("A little left")},  {0.0, QStringLiteral("Even")},
        {0.25, QStringLiteral("A little right")},  {0.5, QStringLiteral("More right")},
        {0.75, QStringLiteral("Mostly right")},
    };
    return names;
}

namespace DisplaySection {

// The first string of each pair is the key written to the settings, the second the English label.
// Changing a key would leave profiles that stored the old one without a matching option; changing
// a label does not touch stored data.
const QList<ChoiceOption> &homeCards()
{
    static const QList<ChoiceOption> cards{
        {QStringLiteral("up_next"), QStringLiteral("Up next")},
        {QStringLiteral("continue"), QStringLiteral("Continue watching")},
        {QStringLiteral("teams"), QStringLiteral("My teams")},
        {QStringLiteral("recent"), QStringLiteral("Recently watched")},
        {QStringLiteral("recordings"), QStringLiteral("Recordings")},
        {QStringLiteral("reminders"), QStringLiteral("Reminders")},
        {QStringLiteral("my_list"), QStringLiteral("My List")},
        {QStringLiteral("hidden"), QStringLiteral("Hidden")},
    };
    return cards;
}

// Runs from smallest to largest. The keys must match what interfaceSizeName() returns, as that is
// how the row finds the current size.
const QList<ChoiceOption> &interfaceSizes()
{
    static const QList<ChoiceOption> sizes{
        {QStringLiteral("verySmall"), QStringLiteral("Very small")}, {QStringLiteral("compact"), QStringLiteral("Compact")},
        {QStringLiteral("standard"), QStringLiteral("Standard")},    {QStringLiteral("large"), QStringLiteral("Large")},
        {QStringLiteral("extraLarge"), QStringLiteral("Extra large")},
    };
    return sizes;
}

// Offers the same five keys as interfaceSizes(), but starts at the standard size, goes up, and
// puts the smaller sizes last. Both lists describe one stored setting, so a size added to one
// belongs in the other too, or that row could not show it as current.
const QList<ChoiceOption> &textAndMenuSizes()
{
    static const QList<ChoiceOption> sizes{
        {QStringLiteral("standard"), QStringLiteral("Standard")},    {QStringLiteral("large"), QStringLiteral("Large")},
        {QStringLiteral("extraLarge"), QStringLiteral("Extra large")}, {QStringLiteral("compact"), QStringLiteral("Compact")},
        {QStringLiteral("verySmall"), QStringLiteral("Very small")},
    };
    return sizes;
}

QList<ChoiceOption> highlightOptions()
{
    QList<ChoiceOption> options;
    for (const Highlight &highlight : N3::highlights())
        options << ChoiceOption{highlight.key, highlight.name};
    return options;
}

// Returns the stored key only when N3::highlights() still has it. A key that is no longer offered
// gives an empty string, so the row is not handed a value that none of its options carries.
QString highlightInUse(const AppState &state)
{
    const QString stored = state.settings().looks().highlight();
    for (const Highlight &highlight : N3::highlights()) {
        if (highlight.key == stored)
            return stored;
    }
    return {};
}

QList<ChoiceOption> soundBalanceOptions()
{
    QList<ChoiceOption> options;
    for (const auto &[balance, label] : soundBalanceNames())
        options << ChoiceOption{QString::number(balance), label};
    return options;
}

} // namespace DisplaySection

QList<QWidget *> displaySectionRows(SettingsScreen &screen)
{
    SettingsRowKit &kit = screen.rows();
    AppState &state = screen.state();
    SettingsStore &settings = state.settings();
    // The actions that open another page hold this guarded pointer, not the reference, since a
    // reference could not tell them that the screen has gone.
    const QPointer<SettingsScreen> self = &screen;
    QList<QWidget *> rows;

    // The click handler returns nothing, so detach() takes over the picker's task and lets it run
    // without anyone awaiting it.
    SettingsListRow *colours = kit.plain(QStringLiteral("palette"), QStringLiteral("Colours"), {},
                                         [self] { detach(PalettePicker::pick(self), QStringLiteral("Colours")); },
                                         SettingsListRow::Trailing::swatch);
    colours->setSubtitle(Luro::tr(N3::palette().name));
    rows << colours;
    rows << kit.choice(
        QStringLiteral("format_color_fill"), [&state](QString key) { return state.appearance().setHighlight(key); },
        DisplaySection::highlightOptions(), QStringLiteral("Highlight colour"), DisplaySection::highlightInUse(state),
        QStringLiteral("The glow, buttons and highlights. Signature keeps the theme's own"));
    // This copy only supplies the values shown below; storeHomeCard() reads the list again before
    // it writes.
    const QStringList cards = settings.browse().cascadeHomeCards();
    // The slot is captured by value because the callback runs long after the loop has ended. Slots
    // count from 0 while titles count from 1, so slot 2 is "Home card 3". cards.value() gives an
    // empty string when the stored list is shorter than three, where at() would be out of range.
    for (int slot = 0; slot < 3; ++slot) {
        rows << kit.choice(
            QStringLiteral("view_agenda"), [&state, slot](QString card) { return storeHomeCard(state, slot, card); },
            DisplaySection::homeCards(), QStringLiteral("Home card %1").arg(slot + 1), cards.value(slot),
            QStringLiteral("Zodovad Basic · saved for the current profile"));
    }
    rows << kit.choice(QStringLiteral("style"), [&state](QString look) { return state.appearance().setLook(look); },
                       {{QStringLiteral("classic"), QStringLiteral("Classic")},
                        {QStringLiteral("glass"), QStringLiteral("Glass")},
                        {QStringLiteral("flat"), QStringLiteral("Flat")}},
                       QStringLiteral("Style"), settings.looks().look(),
                       QStringLiteral("Changes the whole of Luro at once. Glass: frosted panels and tiles that lift when "
                                      "chosen. Flat: no glass or movement, best for slower devices"));
    // The current value is passed as a name and not as the stored size, so that it can be compared
    // with the option keys.
    rows << kit.choice(QStringLiteral("format_size"), [&state](QString size) { return storeInterfaceSize(state, size); },
                       DisplaySection::interfaceSizes(), QStringLiteral("Interface size"),
                       interfaceSizeName(settings.looks().interfaceSize()),
                       QStringLiteral("How big menus, tiles and text are on this screen"));
    // Read once so that the switch and its example time agree: on goes with 19:30, off with
    // 7:30pm.
    const bool clock24 = settings.looks().clock24();
    rows << kit.switchRow(QStringLiteral("schedule"), [&state](bool on) { return state.appearance().setClock24(on); },
                          QStringLiteral("24-hour clock"), clock24,
                          clock24 ? QStringLiteral("e.g. 19:30") : QStringLiteral("e.g. 7:30pm"));
    // Capturing settings by reference is sound although it is a local name: it is itself a
    // reference, so the callback refers to the store and not to this function's stack.
    rows << kit.switchRow(
        QStringLiteral("tag"), [&settings](bool on) { return keepSetting(settings.browse().setShowChannelNumbers(on)); },
        QStringLiteral("Show channel numbers"), settings.browse().showChannelNumbers());
    return rows;
}

QList<QWidget *> accessibilitySectionRows(SettingsScreen &screen)
{
    SettingsRowKit &kit = screen.rows();
    AppState &state = screen.state();
    SettingsStore &settings = state.settings();
    PlaybackPreferences &playback = settings.playback();
    const QPointer<SettingsScreen> self = &screen;
    QList<QWidget *> rows;

    // This row exists on phones and tablets only, so the positions of all the rows after it differ
    // by one between devices. Code that looks for a row should not count on a fixed index.
    if (Ui::isPhone() || Ui::isTablet())
        rows << kit.switchRow(
            QStringLiteral("touch_app"), [&settings](bool on) { return keepSetting(settings.looks().setEasyRemote(on)); },
            QStringLiteral("Easy remote"), settings.looks().easyRemote(),
            QStringLiteral("Bigger buttons and a simpler phone remote. Change it on the remote too."));
    // Shows and writes the same stored size as "Interface size" in displaySectionRows(); only the
    // wording and the order of the options differ.
    rows << kit.choice(QStringLiteral("text_increase"), [&state](QString size) { return storeInterfaceSize(state, size); },
                       DisplaySection::textAndMenuSizes(), QStringLiteral("Text and menu size"),
                       interfaceSizeName(settings.looks().interfaceSize()),
                       QStringLiteral("Bigger menus, tiles and text everywhere in Luro"));
    // This switch and the two after it read their state from looks() but write through
    // state.appearance(), unlike the playback rows below, which write straight to their store.
    rows << kit.switchRow(QStringLiteral("contrast"), [&state](bool on) { return state.appearance().setHighContrast(on); },
                          QStringLiteral("High contrast"), settings.looks().highContrast(),
                          QStringLiteral("Brighter secondary text and clearer edges, for low vision"));
    rows << kit.switchRow(QStringLiteral("palette"), [&state](bool on) { return state.appearance().setColourSafe(on); },
                          QStringLiteral("Colour-blind friendly colours"), settings.looks().colourSafe(),
                          QStringLiteral("Warnings in orange and reminders in blue instead of red and gold, and Kids "
                                         "buttons in colours that stay apart. Nothing in Luro relies on colour alone"));
    rows << kit.switchRow(QStringLiteral("animation"), [&state](bool on) { return state.appearance().setFlatMode(on); },
                          QStringLiteral("Reduce motion"), settings.looks().flatMode(),
                          QStringLiteral("No menu animations or sliding banners. Live TV previews still play (the same "
                                         "as the Flat look)"));
    rows << kit.switchRow(QStringLiteral("subtitles"), [&playback](bool on) { return keepSetting(playback.setSubtitlesAuto(on)); },
                          QStringLiteral("Subtitles on by themselves"), playback.subtitlesAuto(),
                          QStringLiteral("When a programme has subtitles, turn them on, in your language where there is "
                                         "a choice"));
    // The keys are stored as they stand, so they have to remain the texts that
    // playback.subtitleSize() returns.
    rows << kit.choice(QStringLiteral("format_size"), [&playback](QString size) { return keepSetting(playback.setSubtitleSize(size)); },
                       {{QStringLiteral("normal"), QStringLiteral("Normal")},
                        {QStringLiteral("large"), QStringLiteral("Large")},
                        {QStringLiteral("larger"), QStringLiteral("Larger")}},
                       QStringLiteral("Subtitle size"), playback.subtitleSize());
    rows << kit.switchRow(QStringLiteral("closed_caption"), [&playback](bool on) { return keepSetting(playback.setSubtitleBox(on)); },
                          QStringLiteral("Subtitles on a dark box"), playback.subtitleBox(),
                          QStringLiteral("Easier to read over bright or busy pictures"));
    rows << kit.switchRow(QStringLiteral("format_color_text"),
                          [&playback](bool on) { return keepSetting(playback.setSubtitleYellow(on)); },
                          QStringLiteral("Yellow subtitles"), playback.subtitleYellow());
    rows << kit.switchRow(QStringLiteral("hearing"), [&playback](bool on) { return keepSetting(playback.setMonoAudio(on)); },
                          QStringLiteral("Mono sound"), playback.monoAudio(),
                          QStringLiteral("Both speakers play everything, for hearing in one ear. Turns off surround sound "
                                         "to a soundbar while on"));
    rows << kit.switchRow(QStringLiteral("record_voice_over"),
                          [&playback](bool on) { return keepSetting(playback.setClearSpeech(on)); },
                          QStringLiteral("Clearer speech"), playback.clearSpeech(),
                          QStringLiteral("Lifts voices above music and background noise. Turns off surround sound to a "
                                         "soundbar while on"));
    rows << kit.choice(QStringLiteral("balance"),
                       [&playback](QString balance) { return keepSetting(playback.setAudioBalance(balance.toDouble())); },
                       DisplaySection::soundBalanceOptions(), QStringLiteral("Sound balance"),
                       QString::number(playback.audioBalance()),
                       playback.monoAudio() ? QStringLiteral("Not used while Mono sound is on")
                                            : QStringLiteral("More sound to the ear that hears less. Turns off surround "
                                                             "sound to a soundbar while set"));
    // The row is made without a subtitle, because its text is put together afterwards from two
    // parts. The click passes the guarded pointer on, and openSoundTiming() refreshes the screen
    // once the sound page is done, which brings the new delay into view.
    SettingsListRow *timing = kit.plain(QStringLiteral("av_timer"), QStringLiteral("Match sound to picture"), {},
                                        [self] { detach(openSoundTiming(self), QStringLiteral("Sound timing")); });
    // The current delay in words comes first, then a full stop and the fixed advice. Only the
    // advice is translated here, as a sentence of its own; translating the joined text would need
    // an entry for every possible delay.
    timing->setSubtitle(soundTimingWords(playback.audioDelay()) + QStringLiteral(". ") +
                        Luro::tr(QStringLiteral("For Bluetooth speakers, headphones and hearing aids, where the sound "
                                                "arrives late")));
    rows << timing;
    // Information only: it has an empty action and nothing at its trailing edge, so it changes no
    // setting.
    rows << kit.plain(QStringLiteral("hearing_disabled"), QStringLiteral("Using hearing aids"),
                      QStringLiteral("Connect your hearing aids to this device in its own Bluetooth settings, not in "
                                     "Luro. Luro then plays through them like any other sound. Quick set-up has a "
                                     "one-tap set-up for hearing."),
                      {}, SettingsListRow::Trailing::none);
    return rows;
}
