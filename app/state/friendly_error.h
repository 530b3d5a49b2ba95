#pragma once

#include <QString>

#include <exception>

// One short sentence for the user from any error that has no message of its own for the
// user. No address, login value, token or device address reaches the screen. Any thread.
QString friendlyError(const std::exception &error);
QString friendlyError(const std::exception_ptr &error);
// The same for an error known only by its text (an engine's message).
QString friendlyError(const QString &errorText);
