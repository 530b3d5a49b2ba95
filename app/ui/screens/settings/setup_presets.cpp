/*
 * Holds the table of settings that quick set-up can change and the table of presets, and works out
 * what a preset sets, which preset the present settings match and what a first run writes. The two
 * tables are joined only by key text: a preset names a knob by its key, and setupKnob finds it.
 * presetTargets turns a preset into values in knob order; currentPreset compares those with a
 * KnobReadings snapshot, while applyFirstRunBasic passes them to each knob's write. Both tables
 * are built on first use and then stay unchanged, so pointers into them stay valid.
 */
#include "ui/screens/settings/setup_presets.h"

#include "i18n.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "state/appearance.h"
#include "ui/screens/settings/setting_writes.h"

#include <utility>

namespace {

using KnobWords = QList<std::pair<QString, QString>>;

// Only a real bool counts as on. A text "true" or the number 1 gives false here, although
// QVariant::toBool would give true for both, so the on/off words depend on the knob being read as
// a bool.
bool knobIsOn(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QString knobOnOff(const QVariant &value)
{
    return Luro::tr(knobIsOn(value) ? QStringLiteral("On") : QStringLiteral("Off"));
}

// The words of the table for a value; a value outside it as it is.
std::function<QString(const QVariant &)> knobWords(KnobWords table)
{
    return [table = std::move(table)](const QVariant &value) {
        // Keys are compared as text, so one table serves whole numbers too: a live rewind of 30
        // becomes "30" and finds "Up to 30 min", while 45 has no entry and comes back as "45",
        // untranslated.
        const QString text = value.toString();
        for (const auto &[key, words] : table) {
            if (key == text)
                return Luro::tr(words);
        }
        return text;
    };
}

QString knobCapitalised(const QVariant &value)
{
    QString text = value.toString();
    // An empty text has no first character to change. Otherwise the capitalised form is what gets
    // translated: "cabinet" is looked up as "Cabinet".
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return Luro::tr(text);
}

// Takes the parts by position; the last two may be left out. An empty available makes usable()
// true, so a knob that is personal but always available passes {} to reach the last argument, as
// "colourSafe" does.
SetupKnob makeKnob(QString key, QString label, std::function<QVariant(const AppState &)> read,
                   std::function<QCoro::Task<void>(AppState &, QVariant)> write,
                   std::function<QString(const QVariant &)> describe, QVariant fallback,
                   std::function<bool(const AppState &)> available = {}, bool personal = false)
{
    SetupKnob knob;
    knob.key = std::move(key);
    knob.label = std::move(label);
    knob.read = std::move(read);
    knob.write = std::move(write);
    knob.describe = std::move(describe);
    knob.fallback = std::move(fallback);
    knob.available = std::move(available);
    knob.personal = personal;
    return knob;
}

// Keeps a knob in the table while usable() is false for it. KnobReadings then leaves it out and
// applyFirstRunBasic does not write it, yet presetTargets still lists it.
bool knobNeverAvailable(const AppState &)
{
    return false;
}

// Each read must return what write stored, in a form that sameKnobValue finds equal to the
// fallback or preset value; otherwise a preset would not be recognised after it has been applied.
// The keys are repeated in makeSetupPresets, so a renamed key has to change in both places.
QList<SetupKnob> makeSetupKnobs()
{
    const QVariant yes(true);
    const QVariant no(false);
    QList<SetupKnob> knobs;
    // The fallback is "pathway", so for currentPreset "simple", which names "basic", and
    // "recommended", which names nothing, differ in this knob alone.
    knobs << makeKnob(
        QStringLiteral("dashboard"), QStringLiteral("Home screen"),
        [](const AppState &s) -> QVariant { return s.settings().browse().dashboardLayout(); },
        [](AppState &s, QVariant v) { return keepSetting(s.settings().browse().setDashboardLayout(v.toString()), &s); },
        knobWords({{QStringLiteral("grid"), QStringLiteral("Zodovad Tiles — all shortcuts")},
                   {QStringLiteral("hero"), QStringLiteral("Zodovad Spotlight — three big pictures")},
                   {QStringLiteral("classic"), QStringLiteral("Zodovad Live Focus — Now and Next")},
                   {QStringLiteral("split"), QStringLiteral("Zodovad Split View — Live beside Movies & Shows")},
                   {QStringLiteral("basic"), QStringLiteral("Zodovad Basic — simplest to use")},
                   {QStringLiteral("pathway"), QStringLiteral("Zodovad Pathway — pick up where you left off")}}),
        QStringLiteral("pathway"));
    knobs << makeKnob(
        QStringLiteral("liveView"), QStringLiteral("Live TV view"),
        [](const AppState &s) -> QVariant { return s.settings().browse().liveView(); },
        [](AppState &s, QVariant v) { return keepSetting(s.settings().browse().setLiveView(v.toString())); },
        knobWords({{QStringLiteral("big"), QStringLiteral("Big buttons")},
                   {QStringLiteral("list"), QStringLiteral("Now and Next")},
                   {QStringLiteral("cards"), QStringLiteral("On now")},
                   {QStringLiteral("showcase"), QStringLiteral("Showcase")},
                   {QStringLiteral("columns"), QStringLiteral("Columns")},
                   {QStringLiteral("guide"), QStringLiteral("TV Guide")}}),
        QStringLiteral("list"));
    knobs << makeKnob(
        QStringLiteral("liveCascade"), QStringLiteral("Live TV experience"),
        [](const AppState &s) -> QVariant { return s.settings().browse().liveCascade(); },
        [](AppState &s, QVariant v) { return keepSetting(s.settings().browse().setLiveCascade(v.toBool()), &s); },
        [](const QVariant &v) { return Luro::tr(knobIsOn(v) ? QStringLiteral("Zodovad") : QStringLiteral("Classic channels")); },
        yes);
    knobs << makeKnob(
        QStringLiteral("movieView"), QStringLiteral("Movies view"),
        [](const AppState &s) -> QVariant { return s.settings().browse().movieBrowseView(); },
        [](AppState &s, QVariant v) { return keepSetting(s.settings().browse().setMovieBrowseView(v.toString())); },
        knobCapitalised, QStringLiteral("cabinet"));
    knobs << makeKnob(
        QStringLiteral("seriesView"), QStringLiteral("TV Shows view"),
        [](const AppState &s) -> QVariant { return s.settings().browse().seriesBrowseView(); },
        [](AppState &s, QVariant v) { return keepSetting(s.settings().browse().setSeriesBrowseView(v.toString())); },
        knobCapitalised, QStringLiteral("cabinet"));
    // The stored switch says whether advanced settings show, so false, the fallback, reads
    // "Everyday settings".
    knobs << makeKnob(
        QStringLiteral("settings"), QStringLiteral("Settings detail"),
        [](const AppState &s) -> QVariant { return s.settings().looks().showAdvanced(); },
        [](AppState &s, QVariant v) { return keepSetting(s.settings().looks().setShowAdvanced(v.toBool())); },
        [](const QVariant &v) { return Luro::tr(knobIsOn(v) ? QStringLiteral("All settings") : QStringLiteral("Everyday settings")); },
        no);
    // The palette is read from the settings but set through appearance(); contrast, motion and
    // colour-safe colours below do the same. What appearance() stores has to be the value read
    // here, or the knob would not match the preset that set it.
    knobs << makeKnob(
        QStringLiteral("theme"), QStringLiteral("Theme"),
        [](const AppState &s) -> QVariant { return s.settings().looks().palette(); },
        [](AppState &s, QVariant v) { return s.appearance().setPalette(v.toString()); },
        knobWords({{QStringLiteral("luro_onyx"), QStringLiteral("Luro Onyx")}}), QStringLiteral("luro_onyx"));
    // The size is turned into its name for reading and back for writing, so a preset can give
    // "large" as plain text and have it compared with the reading.
    knobs << makeKnob(
        QStringLiteral("text"), QStringLiteral("Text and menu size"),
        [](const AppState &s) -> QVariant { return interfaceSizeName(s.settings().looks().interfaceSize()); },
        [](AppState &s, QVariant v) {
            return keepSetting(s.settings().looks().setInterfaceSize(interfaceSizeFromName(v.toString())), &s);
        },
        knobWords({{QStringLiteral("standard"), QStringLiteral("Standard")},
                   {QStringLiteral("large"), QStringLiteral("Large")},
                   {QStringLiteral("extraLarge"), QStringLiteral("Extra large")},
                   {QStringLiteral("compact"), QStringLiteral("Compact")},
                   {QStringLiteral("verySmall"), QStringLiteral("Very small")}}),
        QStringLiteral("standard"));
    knobs << makeKnob(
        QStringLiteral("contrast"), QStringLiteral("High contrast"),
        [](const AppState &s) -> QVariant { return s.settings().looks().highContrast(); },
        [](AppState &s, QVariant v) { return s.appearance().setHighContrast(v.toBool()); }, knobOnOff, no);
    knobs << makeKnob(
        QStringLiteral("motion"), QStringLiteral("Reduce motion"),
        [](const AppState &s) -> QVariant { return s.settings().looks().flatMode(); },
        [](AppState &s, QVariant v) { return s.appearance().setFlatMode(v.toBool()); }, knobOnOff, no);
    knobs << makeKnob(
        QStringLiteral("subsAuto"), QStringLiteral("Subtitles on by themselves"),
        [](const AppState &s) -> QVariant { return s.settings().playback().subtitlesAuto(); },
        [](AppState &s, QVariant v) { return keepSetting(s.settings().playback().setSubtitlesAuto(v.toBool())); },
        knobOnOff, no);
    knobs << makeKnob(
        QStringLiteral("subSize"), QStringLiteral("Subtitle size"),
        [](const AppState &s) -> QVariant { return s.settings().playback().subtitleSize(); },
        [](AppState &s, QVariant v) { return keepSetting(s.settings().playback().setSubtitleSize(v.toString())); },
        knobWords({{QStringLiteral("normal"), QStringLiteral("Normal")},
                   {QStringLiteral("large"), QStringLiteral("Large")},
                   {QStringLiteral("larger"), QStringLiteral("Larger")}}),
        QStringLiteral("normal"));
    knobs << makeKnob(
        QStringLiteral("subBox"), QStringLiteral("Subtitles on a dark box"),
        [](const AppState &s) -> QVariant { return s.settings().playback().subtitleBox(); },
        [](AppState &s, QVariant v) { return keepSetting(s.settings().playback().setSubtitleBox(v.toBool())); },
        knobOnOff, no);
    knobs << makeKnob(
        QStringLiteral("speech"), QStringLiteral("Clearer speech"),
        [](const AppState &s) -> QVariant { return s.settings().playback().clearSpeech(); },
        [](AppState &s, QVariant v) { return keepSetting(s.settings().playback().setClearSpeech(v.toBool())); },
        knobOnOff, no);
    // The one personal knob: "recommended" does not reset it, and currentPreset compares it only
    // for "colour", the preset that names it. It is therefore not among the targets of the other
    // presets.
    knobs << makeKnob(
        QStringLiteral("colourSafe"), QStringLiteral("Colour-blind friendly colours"),
        [](const AppState &s) -> QVariant { return s.settings().looks().colourSafe(); },
        [](AppState &s, QVariant v) { return s.appearance().setColourSafe(v.toBool()); }, knobOnOff, no, {}, true);
    knobs << makeKnob(
        QStringLiteral("hw"), QStringLiteral("Hardware decoding"),
        [](const AppState &s) -> QVariant { return s.settings().playback().hardwareDecoding(); },
        [](AppState &s, QVariant v) { return keepSetting(s.settings().playback().setHardwareDecoding(v.toBool())); },
        knobOnOff, yes);
    knobs << makeKnob(
        QStringLiteral("buffer"), QStringLiteral("Buffer ahead"),
        [](const AppState &s) -> QVariant { return s.settings().playback().bufferSeconds(); },
        [](AppState &s, QVariant v) { return keepSetting(s.settings().playback().setBufferSeconds(v.toInt())); },
        [](const QVariant &v) { return v.toString() + QStringLiteral(" s"); }, QVariant(30));
    knobs << makeKnob(
        QStringLiteral("rewind"), QStringLiteral("Live rewind"),
        [](const AppState &s) -> QVariant { return s.settings().playback().liveRewindMinutes(); },
        [](AppState &s, QVariant v) { return keepSetting(s.settings().playback().setLiveRewindMinutes(v.toInt())); },
        knobWords({{QStringLiteral("0"), QStringLiteral("About a minute")},
                   {QStringLiteral("30"), QStringLiteral("Up to 30 min")},
                   {QStringLiteral("60"), QStringLiteral("Up to 60 min")}}),
        QVariant(0));
    // Neither frame-rate matching nor pass-through to a soundbar exists on this platform.
    knobs << makeKnob(
        QStringLiteral("frame"), QStringLiteral("Match frame rate"),
        [](const AppState &s) -> QVariant { return s.settings().playback().matchFrameRate(); },
        [](AppState &s, QVariant v) { return keepSetting(s.settings().playback().setMatchFrameRate(v.toBool())); },
        knobOnOff, no, knobNeverAvailable);
    knobs << makeKnob(
        QStringLiteral("surround"), QStringLiteral("Surround sound to a soundbar"),
        [](const AppState &s) -> QVariant { return s.settings().playback().audioPassthrough(); },
        [](AppState &s, QVariant v) { return keepSetting(s.settings().playback().setAudioPassthrough(v.toBool())); },
        knobOnOff, no, knobNeverAvailable);
    return knobs;
}

// Lets the preset table write its keys as plain C texts. They are read as Latin-1, so keys must
// stay within it; the order given is kept.
QList<KnobSetting> presetValues(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QList<KnobSetting> list;
    for (const auto &[knob, value] : values)
        list << KnobSetting{QString::fromLatin1(knob), value};
    return list;
}

// Only "recommended" has no values and resets the others, so its targets are the fallbacks of
// every knob but the personal one. The other presets name their values one by one; a key that
// matches no knob would drop out silently in presetTargets.
QList<SetupPreset> makeSetupPresets()
{
    const QVariant yes(true);
    const QVariant no(false);
    return {
        {QStringLiteral("simple"), QStringLiteral("Zodovad Basic mode"),
         QStringLiteral("Large choices, one clear path and only everyday settings."), QStringLiteral("dashboard"),
         presetValues({{"dashboard", QStringLiteral("basic")},
                   {"liveCascade", yes},
                   {"movieView", QStringLiteral("cabinet")},
                   {"seriesView", QStringLiteral("cabinet")},
                   {"settings", no},
                   {"theme", QStringLiteral("luro_onyx")}}),
         false},
        {QStringLiteral("recommended"), QStringLiteral("Recommended"),
         QStringLiteral("Our own pick for most people, on any device."), QStringLiteral("auto_awesome"), {}, true},
        {QStringLiteral("older"), QStringLiteral("Older or slower device"),
         QStringLiteral("Lighter and steadier, for Fire Sticks and low-cost tablets."), QStringLiteral("speed"),
         presetValues({{"motion", yes}, {"hw", yes}, {"buffer", 60}, {"rewind", 0}}), false},
        {QStringLiteral("best"), QStringLiteral("Best picture and sound"),
         QStringLiteral("Smooth motion and surround sound, for a good TV and soundbar."), QStringLiteral("movie_filter"),
         presetValues({{"hw", yes}, {"buffer", 60}, {"rewind", 60}, {"frame", yes}, {"surround", yes}}), false},
        {QStringLiteral("easy"), QStringLiteral("Easy to see and hear"),
         QStringLiteral("Bigger text, clearer edges, subtitles and voices."), QStringLiteral("visibility"),
         presetValues({{"text", QStringLiteral("large")},
                   {"contrast", yes},
                   {"subsAuto", yes},
                   {"subSize", QStringLiteral("large")},
                   {"subBox", yes},
                   {"speech", yes}}),
         false},
        {QStringLiteral("hearing"), QStringLiteral("Hearing aids or hard of hearing"),
         QStringLiteral("Clearer voices and subtitles on. Then match the sound to the picture."), QStringLiteral("hearing"),
         presetValues({{"subsAuto", yes}, {"subBox", yes}, {"speech", yes}, {"surround", no}}), false},
        {QStringLiteral("colour"), QStringLiteral("I am colour-blind"),
         QStringLiteral("Colours that are easy to tell apart, in Kids mode too."), QStringLiteral("palette"),
         presetValues({{"colourSafe", yes}}), false},
    };
}

} // namespace

// An invalid result means that the preset does not name the knob. False and 0 are valid values, so
// naming a knob to turn it off, as "hearing" does with "surround", still counts as naming it. If a
// key were given twice, the first would win.
QVariant SetupPreset::valueOf(const QString &knob) const
{
    for (const KnobSetting &setting : values) {
        if (setting.knob == knob)
            return setting.value;
    }
    return {};
}

bool SetupPreset::namesPersonal() const
{
    for (const KnobSetting &setting : values) {
        const SetupKnob *knob = setupKnob(setting.knob);
        if (knob && knob->personal)
            return true;
    }
    return false;
}

const QList<SetupKnob> &setupKnobs()
{
    // Built at the first call and kept until the program ends; the language makes that build
    // happen once even with several threads. setupKnob hands out pointers into this list, so it
    // must not change afterwards.
    static const QList<SetupKnob> knobs = makeSetupKnobs();
    return knobs;
}

const SetupKnob *setupKnob(const QString &key)
{
    for (const SetupKnob &knob : setupKnobs()) {
        if (knob.key == key)
            return &knob;
    }
    return nullptr;
}

const QList<SetupPreset> &setupPresets()
{
    static const QList<SetupPreset> presets = makeSetupPresets();
    return presets;
}

const SetupPreset *setupPreset(const QString &id)
{
    for (const SetupPreset &preset : setupPresets()) {
        if (preset.id == id)
            return &preset;
    }
    return nullptr;
}

// Walks the knobs, not the preset's values, so the result is in knob order whatever order the
// preset uses. "older" gives four targets: motion, hw, buffer and rewind. "recommended" gives
// nineteen, one for each of the twenty knobs except "colourSafe".
QList<KnobSetting> presetTargets(const SetupPreset &preset)
{
    QList<KnobSetting> targets;
    for (const SetupKnob &knob : setupKnobs()) {
        const QVariant named = preset.valueOf(knob.key);
        // In a resetting preset a named value still comes before the fallback, which fills in only
        // the rest. A personal knob takes the second branch, so it is a target only when named.
        if (preset.resetOthers && !knob.personal)
            targets << KnobSetting{knob.key, named.isValid() ? named : knob.fallback};
        else if (named.isValid())
            targets << KnobSetting{knob.key, named};
    }
    return targets;
}

KnobReadings KnobReadings::of(const AppState &state)
{
    KnobReadings readings;
    for (const SetupKnob &knob : setupKnobs()) {
        // An unusable knob gets no entry at all, and that absence is what usable() of the readings
        // reports.
        if (knob.usable(state))
            readings.m_values.insert(knob.key, knob.read(state));
    }
    return readings;
}

bool sameKnobValue(const QVariant &a, const QVariant &b)
{
    // Values of one type are compared directly. For mixed types the texts decide: the number 60
    // equals the text "60", but the number 1 does not equal true, whose text is "true".
    if (a.typeId() == b.typeId())
        return a == b;
    return a.toString() == b.toString();
}

// A preset matches when each usable knob has the value it names or, for a knob it does not name,
// the fallback. One other change is enough to lose the match: with buffer at 60 and Reduce motion
// on, "older" no longer matches once subtitles are also turned on. Unusable knobs are left out, so
// "best" can match without "frame" and "surround".
const SetupPreset *currentPreset(const KnobReadings &readings)
{
    // Presets naming the personal knob go first because the others ignore it. With colourSafe on
    // and all else at its fallback, both "colour" and "recommended" match; trying "colour" first
    // gives the more exact answer.
    QList<const SetupPreset *> candidates;
    for (const SetupPreset &preset : setupPresets()) {
        if (preset.namesPersonal())
            candidates << &preset;
    }
    for (const SetupPreset &preset : setupPresets()) {
        if (!preset.namesPersonal())
            candidates << &preset;
    }
    for (const SetupPreset *candidate : std::as_const(candidates)) {
        const QList<KnobSetting> targets = presetTargets(*candidate);
        bool matches = true;
        for (const SetupKnob &knob : setupKnobs()) {
            if (!readings.usable(knob.key))
                continue;
            // Expect the fallback until a target replaces it. targeted is kept apart because a
            // named value may equal the fallback, and the personal knob is compared only when
            // named.
            QVariant expected = knob.fallback;
            bool targeted = false;
            for (const KnobSetting &target : targets) {
                if (target.knob == knob.key) {
                    expected = target.value;
                    targeted = true;
                }
            }
            if (knob.personal && !targeted)
                continue;
            if (!sameKnobValue(readings.value(knob.key), expected)) {
                matches = false;
                break;
            }
        }
        if (matches)
            return candidate;
    }
    return nullptr;
}

const SetupPreset *currentPreset(const AppState &state)
{
    return currentPreset(KnobReadings::of(state));
}

// Writes one knob after another and waits for each. If a write throws, the coroutine ends there:
// knobs already written stay written, later ones are not touched and the notice at the end is not
// sent. state is held by reference across the waits, so it must outlive the task.
QCoro::Task<void> applyFirstRunBasic(AppState &state)
{
    // "simple" must stay in makeSetupPresets, since the pointer is used directly. The knob looked
    // up in the loop is always found, because each target key comes from setupKnobs().
    const SetupPreset *simple = setupPreset(QStringLiteral("simple"));
    const QList<KnobSetting> targets = presetTargets(*simple);
    for (const KnobSetting &target : targets) {
        const SetupKnob *knob = setupKnob(target.knob);
        if (!knob->usable(state))
            continue;
        auto writing = knob->write(state, target.value);
        co_await std::move(writing);
    }
    // Comes after the loop, so listeners that read the settings now find all the values in place.
    state.notifyListeners();
}

// The order matters: "simple" writes the layout "basic", and the second write replaces it with
// "pathway". The other five values of "simple" equal the fallbacks, so with the remaining knobs at
// their fallbacks currentPreset gives "recommended", not "simple".
QCoro::Task<void> applyFirstRunHome(AppState &state)
{
    auto basic = applyFirstRunBasic(state);
    co_await std::move(basic);
    auto home = keepSetting(state.settings().browse().setDashboardLayout(QStringLiteral("pathway")), &state);
    co_await std::move(home);
}
