#pragma once

// Small drawing helpers of the hologram room's painter files.
#include "ui/kit/theme/n3.h"

#include <QColor>
#include <QRectF>
#include <QRgb>

#include <algorithm>
#include <cmath>

// The colour with its alpha replaced (0 to 1).
inline QColor holoAlpha(QRgb c, double alpha)
{
    return N3::withOpacity(QColor::fromRgba(c), std::clamp(alpha, 0.0, 1.0));
}

// The rectangle of an oval of width w and height h centred at (x, y).
inline QRectF holoOval(double x, double y, double w, double h)
{
    return QRectF(x - w / 2, y - h / 2, w, h);
}

inline double holoFrac(double x)
{
    return x - std::floor(x);
}
