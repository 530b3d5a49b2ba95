#pragma once

#include <QList>
#include <QString>

// The order in which a channel view lists the built-in groups before the provider's own.
enum class LiveGroupOrder {
    cascade, // "fav", "recent", "catchup", "*"
    list,    // "*", "fav", "recent", "catchup"
    simple,  // "fav", "recent", "*", "catchup"
};

// One row of a channel view's group list. A value.
struct LiveGroup
{
    QString id;        // "fav", "recent", "catchup", "*" or a live category id
    QString label;     // the English label of a built-in group, else the category's name as sent
    int count = 0;     // the channels shown for it (provider groups: of the visible channels)
    bool builtIn = false;
    bool locked = false; // a provider group the parent has locked, while the groups are locked

    bool operator==(const LiveGroup &) const = default;
};
