#pragma once

#include "services/settings/interface_size.h"

#include <QMarginsF>
#include <QObject>
#include <QPointer>
#include <QSizeF>

#include <chrono>

class SettingsStore;

// The class of screen the program runs on. The order is fixed.
enum class FormFactor { phone, desktop, tablet, tv };

// How the focus highlight is shown: always (television) or while keys are in use.
enum class FocusHighlight { automatic, always };

// The screen class and interface scale at one moment, with the factor of every duration of the
// TV control kit (1 unless tests shorten them).
struct UiValues
{
    QSizeF screen{1280, 800};
    FormFactor form = FormFactor::tablet;
    double scale = 1.0;
    double textScale = 1.0;
    FocusHighlight focus = FocusHighlight::automatic;
    double timeScale = 1.0;

    bool operator==(const UiValues &) const = default;
};

// The one owner of the screen class and the interface scale. The root view calls resolve() and
// applyFocusStyle() before each build; screens read the values through Ui while building and
// never keep them. While an owner lives, Ui reads the newest one; when it goes, the one made
// before it again, or the start values. changed() follows every change of the values.
// UI thread only.
class UiScale final : public QObject
{
    Q_OBJECT
public:
    explicit UiScale(QObject *parent = nullptr);
    ~UiScale() override;

    // The owner Ui reads, or null.
    static UiScale *current();

    // The stored interface size comes from these settings from now on (the standard size until
    // they are ready), and a change of it resolves again at the last window size.
    void followSettings(const SettingsStore *settings);
    InterfaceSize storedInterfaceSize() const;

    // Sets screen, form and scale from the window size in logical pixels and the size setting.
    void resolve(QSizeF size, InterfaceSize interfaceSize);
    // The same with the stored interface size.
    void resolve(QSizeF size);
    // The system's text factor, clamped to 1.0..2.0; the page wrapper sets it.
    void setTextScale(double systemFactor);
    void applyFocusStyle();
    // Fixed values in place of resolve's, for tests and anything that must pretend to be another
    // device.
    void pretend(FormFactor form, double scale, QSizeF screen);
    // Every duration of the kit (the theme's animation times, the tile's hold, flash and sheen,
    // the gentle reveal, the picture fade) is multiplied by this factor; below 0 counts as 0.
    void setTimeScale(double factor);

    const UiValues &values() const { return m_values; }

Q_SIGNALS:
    void changed();

private:
    void update(const UiValues &values);

    UiValues m_values;
    QPointer<const SettingsStore> m_settings;
};

// The read view of the screen class and interface scale: the values of the current UiScale, or
// the start values while there is none. UI thread only.
class Ui
{
public:
    Ui() = delete;

    static const UiValues &values();

    static FormFactor detect();
    // The screen-class factor of the scale for a window width in logical pixels.
    static double classFactor(FormFactor form, double width);

    static QSizeF screen() { return values().screen; }
    static FormFactor form() { return values().form; }
    static double scale() { return values().scale; }
    static double textScale() { return values().textScale; }
    static FocusHighlight focusHighlight() { return values().focus; }

    static bool isPhone() { return form() == FormFactor::phone; }
    static bool isTablet() { return form() == FormFactor::tablet; }
    static bool isTv() { return form() == FormFactor::tv; }
    static bool isDesktop() { return form() == FormFactor::desktop; }
    static bool isTouch() { return isPhone() || isTablet(); }

    // A length in design units as logical pixels.
    static double u(double designUnits) { return designUnits * scale(); }
    // The window in design units.
    static QSizeF design();
    static double designWidth() { return design().width(); }
    // Margin that keeps content off the edges of a television picture: 2.5 % of the screen
    // width left and right and of its height top and bottom on a TV; none elsewhere.
    static QMarginsF tvSafe();
    // Extra room for very large scales: clamp(scale - 1.35, 0, 2) times the length.
    static double bigTextRoom(double length);

    static double timeScale() { return values().timeScale; }
    // d times the time scale, rounded; a non-zero duration stays at least 1 ms, unless the scale
    // is 0 (everything at once).
    static std::chrono::milliseconds scaled(std::chrono::milliseconds d);
};

// 16_u is 16 design units in logical pixels.
inline double operator""_u(long double designUnits)
{
    return Ui::u(double(designUnits));
}
inline double operator""_u(unsigned long long designUnits)
{
    return Ui::u(double(designUnits));
}
