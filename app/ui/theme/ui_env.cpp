#include "ui/theme/ui_env.h"

namespace {

struct State
{
    UiEnv::Form form = UiEnv::Form::desktop;
    double scale = 1.0;
    QSizeF screen{1280, 800};
};

State &state()
{
    static State s;
    return s;
}

} // namespace

namespace UiEnv {

Form form() { return state().form; }
double scale() { return state().scale; }
QSizeF screen() { return state().screen; }

void set(Form form, double scale, QSizeF screen)
{
    state() = State{form, scale, screen};
}

void reset()
{
    state() = State{};
}

QMarginsF tvSafe()
{
    if (!isTv())
        return {};
    const QSizeF s = screen();
    return QMarginsF(s.width() * 0.025, s.height() * 0.025, s.width() * 0.025, s.height() * 0.025);
}

} // namespace UiEnv
