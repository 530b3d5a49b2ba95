#pragma once

#include <QFont>
#include <QStringList>

// The lines of a kids title or label as its dark plate shows them: wrapped to the width, at most
// maxLines, the last cut with an ellipsis when more would follow; one empty line for no text.
QStringList kidsPlateLines(const QString &text, const QFont &font, qreal width, int maxLines = 2);
