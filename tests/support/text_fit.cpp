/*
 * Finds labels whose text is wider than their contents area, skipping those that are hidden,
 * wrapped, empty, rich text or multi-line.
 */
#include "support/text_fit.h"

#include <QLabel>

QStringList TextFit::cutLabels(QWidget *window)
{
    QStringList out;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(window) || label->wordWrap() || label->text().isEmpty()
            || Qt::mightBeRichText(label->text()) || label->text().contains(u'\n'))
            continue;
        const int needs = label->fontMetrics().horizontalAdvance(label->text());
        // Two pixels of excess are tolerated: at a width of 100, 102 passes and 103 is reported.
        if (needs > label->contentsRect().width() + 2)
            out << QStringLiteral("%1 (%2 > %3)").arg(label->text()).arg(needs).arg(label->contentsRect().width());
    }
    return out;
}
