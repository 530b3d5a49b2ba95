/*
 * Wraps a text with QTextLayout and returns its lines as strings.
 */
#include "ui/screens/kids/kids_plate_text.h"

#include <QFontMetricsF>
#include <QTextLayout>

QStringList kidsPlateLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With maxLines 2 this holds at the second line: all the text from its start is elided to
        // the width, so a remainder that fits keeps its full wording.
        if (lines.size() == maxLines - 1) {
            lines << QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines << QString();
    return lines;
}
