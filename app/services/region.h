#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// One region the player can be tuned to: channel-group words, top-picks interests, default
// sport, big-match pattern, clock and offered language. Immutable values; any thread.
struct Region
{
    QString code;
    QString name;
    QString language;
    QStringList ownWords;
    QStringList nearbyWords;
    QStringList interests;
    QString sport;
    QRegularExpression bigMatch; // case-insensitive
    bool clock24 = true;

    // The thirteen regions in their fixed order; "OTHER" is last.
    static const QList<Region> &all();
    // The region of exactly this code, else "OTHER".
    static const Region &of(const QString &code);
    // The region whose code is the country in upper case, else "OTHER".
    static const Region &guess(const QString &country);
    // Whether the group name carries one of the words as a token at its start or its end.
    static bool groupMatches(const QString &groupName, const QStringList &words);
};
