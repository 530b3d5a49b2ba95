#pragma once

#include <QWidget>

#include <stdexcept>

class AppState;

// Asked for the state where no AppScope is above the widget.
class NoAppScopeError : public std::logic_error
{
public:
    NoAppScopeError() : std::logic_error("No AppScope above this widget") {}
};

// The scope above the whole view tree: it holds the one AppState and hands it to every widget
// below it. UI thread only.
class AppScope final : public QWidget
{
    Q_OBJECT
public:
    // The state must outlive the scope.
    explicit AppScope(AppState &state, QWidget *parent = nullptr);

    AppState &state() const { return m_state; }

    // The state of the nearest scope above the widget; the widget's refresh() slot is called on
    // every change of the state from now on (once per change, however often it asks). Throws
    // NoAppScopeError when there is no scope above it.
    static AppState &of(QWidget *widget);
    // The same as of(), or null while no scope is above the widget (a page not yet placed).
    static AppState *tryOf(QWidget *widget);
    // The same state without following its changes.
    static AppState &read(const QWidget *widget);

private:
    static AppScope *nearest(const QWidget *widget);

    AppState &m_state;
};
