#pragma once

#include <QStringList>

class QWidget;

// The check the language screenshot tests make: which one-line texts do not fit.
namespace TextFit {

// The visible one-line, plain-text labels inside the window whose text needs more room than
// they have, each as "text (needed > width)".
QStringList cutLabels(QWidget *window);

} // namespace TextFit
