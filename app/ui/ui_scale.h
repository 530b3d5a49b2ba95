#pragma once

#include "services/settings/interface_size.h"

#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <functional>

// The class of screen the program runs on. The order is fixed.
enum class FormFactor { phone, desktop, tablet, tv };

// How the focus highlight is shown: always (television) or while keys are in use.
enum class FocusHighlight { automatic, always };

// The process-wide screen class and interface scale. The root view calls resolve() and
// applyFocusStyle() before each build; screens read the values while building and never keep
// them. UI thread only.
class Ui
{
public:
    Ui() = delete;

    // Sets screen, form and scale from the window size in logical pixels and the size setting.
    static void resolve(QSizeF size, InterfaceSize interfaceSize);
    // The same with the stored interface size (see setInterfaceSizeSource).
    static void resolve(QSizeF size);

    // Where the stored interface size comes from. Without one (or with an empty one) the
    // standard size applies.
    static void setInterfaceSizeSource(std::function<InterfaceSize()> source);
    static InterfaceSize storedInterfaceSize();

    static FormFactor detect();
    // The screen-class factor of the scale for a window width in logical pixels.
    static double classFactor(FormFactor form, double width);

    static QSizeF screen();
    static FormFactor form();
    static double scale();
    static double textScale();
    // The system's text factor, clamped to 1.0..2.0; the page wrapper sets it.
    static void setTextScale(double systemFactor);

    static bool isPhone() { return form() == FormFactor::phone; }
    static bool isTablet() { return form() == FormFactor::tablet; }
    static bool isTv() { return form() == FormFactor::tv; }
    static bool isDesktop() { return form() == FormFactor::desktop; }

    // A length in design units as logical pixels.
    static double u(double designUnits) { return designUnits * scale(); }
    // The window in design units.
    static QSizeF design();
    static double designWidth() { return design().width(); }
    // Margin that keeps content off the edges of a television picture; none elsewhere.
    static QMarginsF tvSafe();
    // Extra room for very large scales: clamp(scale - 1.35, 0, 2) times the length.
    static double bigTextRoom(double length);

    static void applyFocusStyle();
    static FocusHighlight focusHighlight();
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
