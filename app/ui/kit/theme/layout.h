#pragma once

#include <QFont>

class QWidget;

// The size questions every screen asks while building, from the window's width and the interface
// scale. Widths are logical pixels divided by the interface scale. UI thread only.
class Layout
{
public:
    // The window width of the context divided by the interface scale.
    static double logicalWidth(const QWidget *context);

    static bool compact(const QWidget *context) { return compactAt(logicalWidth(context)); }
    static bool wide(const QWidget *context) { return wideAt(logicalWidth(context)); }
    static double gutter(const QWidget *context) { return gutterAt(logicalWidth(context)); }
    static double posterWidth(const QWidget *context) { return posterWidthAt(logicalWidth(context)); }

    // The same rules for a given logical width; a width that is not a number is neither compact
    // nor wide.
    static bool compactAt(double logicalWidth);
    static bool wideAt(double logicalWidth);
    static double gutterAt(double logicalWidth);
    static double posterWidthAt(double logicalWidth);

    // A font of px design units, grown by the text scale, at least 1 pixel.
    static QFont textFont(double px, int weight = QFont::Normal);

    // 3 on a TV, 1.25 elsewhere; not scaled.
    static double focusRing();
};
