/*
 * Supplies the form, scale and screen size from an override when one is set, and otherwise from Ui
 * at the moment of the call. The override replaces all three values together, so they cannot come
 * from different sources. The time factor is separate state, which reset() leaves alone.
 */
#include "ui/theme/ui_env.h"

#include "ui/ui_scale.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

struct Override
{
    UiEnv::Form form;
    double scale;
    QSizeF screen;
};

double &timeFactor()
{
    static double factor = 1.0;
    return factor;
}

std::optional<Override> &override_()
{
    static std::optional<Override> o;
    return o;
}

UiEnv::Form fromUi(FormFactor f)
{
    switch (f) {
    case FormFactor::phone: return UiEnv::Form::phone;
    case FormFactor::desktop: return UiEnv::Form::desktop;
    case FormFactor::tablet: return UiEnv::Form::tablet;
    case FormFactor::tv: return UiEnv::Form::tv;
    }
    return UiEnv::Form::desktop;
}

} // namespace

namespace UiEnv {

Form form() { return override_() ? override_()->form : fromUi(Ui::form()); }
double scale() { return override_() ? override_()->scale : Ui::scale(); }
QSizeF screen() { return override_() ? override_()->screen : Ui::screen(); }

void set(Form form, double scale, QSizeF screen)
{
    override_() = Override{form, scale, screen};
}

void reset()
{
    override_().reset();
}

void setTimeScale(double factor)
{
    // Negative factors become 0, and so does a value that is not a number, because 0.0 is the
    // first argument of max.
    timeFactor() = std::max(0.0, factor);
}

double timeScale()
{
    return timeFactor();
}

std::chrono::milliseconds scaled(std::chrono::milliseconds d)
{
    if (d.count() <= 0 || timeFactor() == 0)
        return std::chrono::milliseconds(0);
    // A 200 ms duration at factor 0.001 rounds to 0 and is raised to 1 ms; at 0.25 it is 50 ms.
    const auto ms = std::llround(double(d.count()) * timeFactor());
    return std::chrono::milliseconds(std::max<long long>(1, ms));
}

QMarginsF tvSafe()
{
    if (!isTv())
        return {};
    const QSizeF s = screen();
    return QMarginsF(s.width() * 0.025, s.height() * 0.025, s.width() * 0.025, s.height() * 0.025);
}

} // namespace UiEnv
