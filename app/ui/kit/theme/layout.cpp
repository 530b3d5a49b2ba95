/*
 * Turns the window's width into layout decisions: breakpoints at 600 and 840, gutters, poster
 * widths and fonts. Without a context the width is NaN, which fails both comparisons and so lands
 * on the middle rules.
 */
#include "ui/kit/theme/layout.h"

#include "ui/kit/ui_scale.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

double Layout::logicalWidth(const QWidget *context)
{
    if (!context)
        return std::numeric_limits<double>::quiet_NaN();
    const QWidget *window = context->window();
    return window->width() / Ui::scale();
}

bool Layout::compactAt(double w)
{
    return w < 600; // false for NaN
}

bool Layout::wideAt(double w)
{
    return w >= 840; // false for NaN
}

double Layout::gutterAt(double w)
{
    return (compactAt(w) ? 16 : 32) * Ui::scale();
}

double Layout::posterWidthAt(double w)
{
    const double raw = w / (wideAt(w) ? 8.4 : 3.9);
    // NaN must be caught before the clamp. Width 300 gives 76.9, raised to 90; 1000 gives 119.
    const double clamped = std::isnan(raw) ? 90.0 : std::clamp(raw, 90.0, 168.0);
    return clamped * Ui::scale();
}

double Layout::focusRing()
{
    return Ui::isTv() ? 3.0 : 1.25;
}

QFont Layout::textFont(double px, int weight)
{
    QFont font;
    font.setPixelSize(qMax(1, qRound(Ui::u(px) * Ui::textScale())));
    font.setWeight(QFont::Weight(weight));
    return font;
}
