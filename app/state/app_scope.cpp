/*
 * Finds the program's state by walking up from a widget, itself included, to the nearest scope;
 * of() also subscribes the widget to changes, once.
 */
#include "state/app_scope.h"

#include "state/app_state.h"

#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const char *const kSubscribed = "luroAppScopeSubscribed";

} // namespace

AppScope::AppScope(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

AppScope *AppScope::nearest(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *scope = qobject_cast<AppScope *>(const_cast<QWidget *>(w)))
            return scope;
    }
    throw NoAppScopeError();
}

AppState &AppScope::of(QWidget *widget)
{
    AppScope *scope = nearest(widget);
    // The mark sits on the widget, not the scope: a widget later moved below another scope still
    // follows the first state.
    if (!widget->property(kSubscribed).toBool()) {
        widget->setProperty(kSubscribed, true);
        // The widget is the connection's context, so the connection ends with it and the captured
        // pointer stays valid.
        QObject::connect(&scope->m_state, &AppState::changed, widget,
                         [widget] { QMetaObject::invokeMethod(widget, "refresh", Qt::DirectConnection); });
    }
    return scope->m_state;
}

AppState *AppScope::tryOf(QWidget *widget)
{
    try {
        return &of(widget);
    } catch (const NoAppScopeError &) {
        return nullptr;
    }
}

AppState &AppScope::read(const QWidget *widget)
{
    return nearest(widget)->m_state;
}
