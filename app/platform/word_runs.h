#pragma once

#include <QString>
#include <QStringView>

// The runs of characters that `keep` accepts, joined by one `separator`; every other character
// only separates runs, so leading, trailing and repeated separators never appear.
template <typename Keep>
QString joinWordRuns(QStringView text, Keep keep, QChar separator)
{
    QString out;
    out.reserve(text.size());
    bool gap = false;
    for (const QChar c : text) {
        if (keep(c)) {
            if (gap && !out.isEmpty())
                out += separator;
            out += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return out;
}
