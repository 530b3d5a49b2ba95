/*
 * Keeps one set of interface values and lets screens read it through the static Ui functions.
 * Every setter copies m_values, changes its own fields and hands the copy to update(), which
 * stores it and emits changed() if it differs. Ui::values() looks up the newest registered UiScale
 * on each call, so a reader follows a change of owner without being told. applyFocusStyle()
 * derives the highlight from the form already stored, so it has to run after resolve() or
 * pretend().
 */
#include "ui/kit/ui_scale.h"

#include "platform/owner_stack.h"
#include "services/device.h"
#include "services/settings/settings_store.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace {

OwnerStack<UiScale> &scaleOwners()
{
    static OwnerStack<UiScale> stack;
    return stack;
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
        // Tested after 3600, so a 2560 wide window gets 1.1 while a 1920 wide one falls through to
        // 0.88.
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

// ---- UiScale -------------------------------------------------------------------------------------

UiScale::UiScale(QObject *parent) : QObject(parent)
{
    scaleOwners().add(this);
}

UiScale::~UiScale()
{
    scaleOwners().remove(this);
}

UiScale *UiScale::current()
{
    return scaleOwners().newest();
}

void UiScale::followSettings(const SettingsStore *settings)
{
    // Without this, a store followed earlier would still trigger resolves, and following the same
    // store twice would connect it twice.
    if (m_settings)
        disconnect(m_settings, nullptr, this, nullptr);
    m_settings = settings;
    if (!settings)
        return;
    // Connecting resolves nothing by itself: the values stay until the next resolve() or the next
    // size change.
    connect(settings, &SettingsStore::interfaceSizeChanged, this,
            [this](InterfaceSize size) { resolve(m_values.screen, size); });
}

InterfaceSize UiScale::storedInterfaceSize() const
{
    if (!m_settings || !m_settings->ready())
        return InterfaceSize::standard;
    return m_settings->looks().interfaceSize();
}

void UiScale::resolve(QSizeF size, InterfaceSize interfaceSize)
{
    UiValues next = m_values;
    next.screen = size;
    next.form = Ui::detect();
    const double f = screenClassFactor(next.form, size.width());
    // Rounded to three decimals: a 1920 wide desktop window at the large size gives 0.88 * 1.14 =
    // 1.0032, stored as 1.003.
    next.scale = std::round(f * sizeFactor(interfaceSize) * 1000.0) / 1000.0;
    update(next);
}

void UiScale::resolve(QSizeF size)
{
    resolve(size, storedInterfaceSize());
}

void UiScale::setTextScale(double systemFactor)
{
    UiValues next = m_values;
    // clamp would let NaN through, and NaN is unequal to itself, so every later update would count
    // as a change.
    next.textScale = std::isnan(systemFactor) ? 1.0 : std::clamp(systemFactor, 1.0, 2.0);
    update(next);
}

void UiScale::applyFocusStyle()
{
    UiValues next = m_values;
    next.focus = next.form == FormFactor::tv ? FocusHighlight::always : FocusHighlight::automatic;
    update(next);
}

void UiScale::pretend(FormFactor form, double scale, QSizeF screen)
{
    UiValues next = m_values;
    next.form = form;
    next.scale = scale;
    next.screen = screen;
    update(next);
}

void UiScale::setTimeScale(double factor)
{
    UiValues next = m_values;
    // The argument order matters: 0.0 < NaN is false, so max returns its first argument and a NaN
    // factor becomes 0.
    next.timeScale = std::max(0.0, factor);
    update(next);
}

void UiScale::update(const UiValues &values)
{
    // A NaN width makes the values unequal to themselves; that still counts as a change.
    if (values == m_values)
        return;
    // Stored before the signal, so slots that read through Ui already see the new values.
    m_values = values;
    Q_EMIT changed();
}

// ---- Ui --------------------------------------------------------------------------------------------

const UiValues &Ui::values()
{
    static const UiValues start;
    const UiScale *owner = UiScale::current();
    return owner ? owner->values() : start;
}

double Ui::classFactor(FormFactor form, double width)
{
    return screenClassFactor(form, width);
}

FormFactor Ui::detect()
{
    return Device::isTv() ? FormFactor::tv : FormFactor::desktop;
}

QSizeF Ui::design()
{
    const UiValues &v = values();
    return v.screen / v.scale;
}

QMarginsF Ui::tvSafe()
{
    const UiValues &v = values();
    if (v.form != FormFactor::tv)
        return {};
    // A 1920 x 1080 television gets 48 left and right and 27 top and bottom.
    const double x = v.screen.width() * 0.025;
    const double y = v.screen.height() * 0.025;
    return {x, y, x, y};
}

double Ui::bigTextRoom(double length)
{
    return std::clamp(scale() - 1.35, 0.0, 2.0) * length;
}

std::chrono::milliseconds Ui::scaled(std::chrono::milliseconds d)
{
    const double factor = timeScale();
    if (d.count() <= 0 || factor == 0)
        return std::chrono::milliseconds(0);
    // 250 ms at 0.5 gives 125 ms; 200 ms at 0.001 rounds to 0 and is raised to 1 ms.
    const auto ms = std::llround(double(d.count()) * factor);
    return std::chrono::milliseconds(std::max<long long>(1, ms));
}
