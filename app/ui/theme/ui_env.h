#pragma once

#include <QMarginsF>
#include <QSizeF>

#include <chrono>

// What the TV control kit reads of the screen: its class, the interface scale and the window
// size. It follows Ui (the root view's interface-scale state); tests, and anything that must
// pretend to be another device, put an override in place with set(). UI thread only.
namespace UiEnv {

enum class Form { phone, desktop, tablet, tv };

Form form();
double scale();
QSizeF screen();

// Overrides Ui until reset().
void set(Form form, double scale, QSizeF screen);
void reset();

inline bool isTv() { return form() == Form::tv; }
inline bool isTouch() { return form() == Form::phone || form() == Form::tablet; }
inline double u(double length) { return length * scale(); }

// Every duration of the kit (the theme's animation times, the tile's hold, flash and sheen, the
// gentle reveal, the picture fade) is multiplied by this factor: 1 unless tests shorten them.
void setTimeScale(double factor);
double timeScale();
// d times the time scale, rounded; a non-zero duration stays at least 1 ms, unless the scale is 0
// (everything at once).
std::chrono::milliseconds scaled(std::chrono::milliseconds d);

// The TV-safe insets: 2.5 % of the screen width left and right and of its height top and bottom
// on a TV; none elsewhere.
QMarginsF tvSafe();

} // namespace UiEnv
