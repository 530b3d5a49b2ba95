#pragma once

#include <QString>

class QWidget;

// A short message at the foot of the screen for three seconds; the one already shown goes
// first. Through the page host above the view when there is one, else on the view's window.
// Nothing is shown for a view that is gone (null). UI thread only.
void showLiveNotice(QWidget *context, const QString &text);
