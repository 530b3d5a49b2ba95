#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class AppState;

// One setting the quick set-up presets may change. Its value is a text, a switch or a whole
// number (a QVariant of QString, bool or int); the interface size is held by its stored name.
struct SetupKnob
{
    QString key;
    // English; shown in the confirmation list.
    QString label;
    std::function<QVariant(const AppState &state)> read;
    // Throws when the value could not be stored.
    std::function<QCoro::Task<void>(AppState &state, QVariant value)> write;
    // The words for a value, translated.
    std::function<QString(const QVariant &value)> describe;
    // What a preset that resets the others sets, and what a preset that does not name the knob
    // expects.
    QVariant fallback;
    // None: always available.
    std::function<bool(const AppState &state)> available;
    // Left alone by a preset that resets the others, and compared only for presets naming it.
    bool personal = false;

    bool usable(const AppState &state) const { return !available || available(state); }
};

// A knob and the value it is to take.
struct KnobSetting
{
    QString knob;
    QVariant value;
};

// One quick set-up preset: what it is called, its icon and the values it sets, in knob order.
struct SetupPreset
{
    QString id;
    QString title; // English
    QString text;  // English
    QString icon;
    QList<KnobSetting> values;
    bool resetOthers = false;

    // The value the preset names for a knob, or an invalid QVariant.
    QVariant valueOf(const QString &knob) const;
    bool names(const QString &knob) const { return valueOf(knob).isValid(); }
    bool namesPersonal() const;
};

// The twenty knobs in their fixed order: the order of targets, of the confirmation list and of
// writing.
const QList<SetupKnob> &setupKnobs();
// The knob of a key, or null.
const SetupKnob *setupKnob(const QString &key);
// The seven presets in their fixed order.
const QList<SetupPreset> &setupPresets();
// The preset of an id, or null.
const SetupPreset *setupPreset(const QString &id);

// What a preset sets, knob by knob in knob order (unavailable knobs included).
QList<KnobSetting> presetTargets(const SetupPreset &preset);

// The present value of every usable knob, each read once.
class KnobReadings
{
public:
    static KnobReadings of(const AppState &state);

    bool usable(const QString &knob) const { return m_values.contains(knob); }
    QVariant value(const QString &knob) const { return m_values.value(knob); }

private:
    QHash<QString, QVariant> m_values;
};

// The preset the present settings match, or null: presets naming a personal knob are tried
// first, then the others, each in list order.
const SetupPreset *currentPreset(const KnobReadings &readings);
const SetupPreset *currentPreset(const AppState &state);

// Whether two knob values are the same value.
bool sameKnobValue(const QVariant &a, const QVariant &b);

// The targets of "simple" for every available knob, written without comparing, then a notice.
QCoro::Task<void> applyFirstRunBasic(AppState &state);
// applyFirstRunBasic, then the home layout "pathway" and a notice.
QCoro::Task<void> applyFirstRunHome(AppState &state);
