#pragma once

#include <QStringList>

class QWidget;

// Entry of the application library. The program calls it once with its main window and the
// command-line arguments (without the program name, unused) after registering the platform
// services. Returns the root view placed inside the window, or nullptr when it cannot be made.
QWidget *luroMain(QWidget *window, const QStringList &arguments);
