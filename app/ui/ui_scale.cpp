/*
 * Keeps one process-wide record of the window size, screen class, scales and focus style, which
 * the Ui getters read. resolve() fills in the size, class and scale together, and
 * applyFocusStyle() then derives the focus style from the class, so it has to run after resolve().
 * The text scale is set on its own and does not enter the interface scale.
 */
#include "ui/ui_scale.h"

#include "services/device.h"

#include <algorithm>
#include <cmath>

namespace {

// These defaults are what the getters return before the first resolve(): a 1280 by 800 tablet at
// scale 1.
struct UiState
{
    QSizeF screen{1280, 800};
    FormFactor form = FormFactor::tablet;
    double scale = 1.0;
    double textScale = 1.0;
    FocusHighlight focus = FocusHighlight::automatic;
    std::function<InterfaceSize()> sizeSource;
};

UiState &state()
{
    static UiState s;
    return s;
}

double screenClassFactor(FormFactor form, double width)
{
    switch (form) {
    case FormFactor::phone:
        return 0.8;
    case FormFactor::desktop:
        // A width that is not a number fails every comparison: 0.88.
        if (width >= 3600)
            return 1.45;
        if (width >= 2400)
            return 1.1;
        return 0.88;
    case FormFactor::tablet:
        return 1.0;
    case FormFactor::tv:
        // ...and here it counts as reaching the threshold: 0.95.
        return width < 350 ? 0.88 : 0.95;
    }
    return 1.0;
}

double sizeFactor(InterfaceSize size)
{
    switch (size) {
    case InterfaceSize::verySmall:
        return 0.76;
    case InterfaceSize::compact:
        return 0.88;
    case InterfaceSize::standard:
        return 1.0;
    case InterfaceSize::large:
        return 1.14;
    case InterfaceSize::extraLarge:
        return 1.3;
    }
    return 1.0;
}

} // namespace

void Ui::resolve(QSizeF size, InterfaceSize interfaceSize)
{
    UiState &s = state();
    s.screen = size;
    s.form = detect();
    const double f = screenClassFactor(s.form, size.width());
    // Rounded to three decimals: a desktop 1920 wide at compact size gives 0.88 * 0.88 = 0.7744,
    // kept as 0.774.
    s.scale = std::round(f * sizeFactor(interfaceSize) * 1000.0) / 1000.0;
}

double Ui::classFactor(FormFactor form, double width)
{
    return screenClassFactor(form, width);
}

void Ui::resolve(QSizeF size)
{
    resolve(size, storedInterfaceSize());
}

void Ui::setInterfaceSizeSource(std::function<InterfaceSize()> source)
{
    state().sizeSource = std::move(source);
}

InterfaceSize Ui::storedInterfaceSize()
{
    const auto &source = state().sizeSource;
    // Calling an empty std::function would throw, hence the test. The source is asked anew on each
    // call, so a changed setting takes effect at the next resolve().
    return source ? source() : InterfaceSize::standard;
}

FormFactor Ui::detect()
{
    // Gives only tv or desktop, so after resolve() the form is never phone or tablet.
    return Device::isTv() ? FormFactor::tv : FormFactor::desktop;
}

QSizeF Ui::screen()
{
    return state().screen;
}

FormFactor Ui::form()
{
    return state().form;
}

double Ui::scale()
{
    return state().scale;
}

double Ui::textScale()
{
    return state().textScale;
}

void Ui::setTextScale(double systemFactor)
{
    // The check for not-a-number comes first because clamp would let such a value through.
    state().textScale = std::isnan(systemFactor) ? 1.0 : std::clamp(systemFactor, 1.0, 2.0);
}

QSizeF Ui::design()
{
    const UiState &s = state();
    // A window 1920 wide at scale 0.88 is about 2182 design units wide.
    return s.screen / s.scale;
}

QMarginsF Ui::tvSafe()
{
    const UiState &s = state();
    if (s.form != FormFactor::tv)
        return {};
    const double x = s.screen.width() * 0.025;
    const double y = s.screen.height() * 0.025;
    return {x, y, x, y};
}

double Ui::bigTextRoom(double length)
{
    // Zero up to scale 1.35. At 1.885 (a desktop 3840 wide, extra large) a length of 100 gives
    // 53.5.
    return std::clamp(state().scale - 1.35, 0.0, 2.0) * length;
}

void Ui::applyFocusStyle()
{
    state().focus = isTv() ? FocusHighlight::always : FocusHighlight::automatic;
}

FocusHighlight Ui::focusHighlight()
{
    return state().focus;
}
