#pragma once

#include <QMarginsF>
#include <QSizeF>

// What the TV control kit reads of the screen: its class, the interface scale and the window size.
// The interface-scale state of the root view feeds it on every build (UiEnv::set); until that
// exists it keeps a desktop at scale 1. UI thread only.
namespace UiEnv {

enum class Form { phone, desktop, tablet, tv };

Form form();
double scale();
QSizeF screen();

void set(Form form, double scale, QSizeF screen);
void reset(); // desktop, scale 1, 1280 × 800

inline bool isTv() { return form() == Form::tv; }
inline bool isTouch() { return form() == Form::phone || form() == Form::tablet; }
inline double u(double length) { return length * scale(); }

// The TV-safe insets: 2.5 % of the screen width left and right and of its height top and bottom
// on a TV; none elsewhere.
QMarginsF tvSafe();

} // namespace UiEnv
