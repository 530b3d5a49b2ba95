#pragma once

#include <QString>

#include <optional>

// The kinds of channel a badge stands for when there is no logo, in table order; general when
// no keyword matches.
enum class ChannelCategory : quint8 {
    news,
    sport,
    movies,
    series,
    entertainment,
    kids,
    music,
    documentary,
    nature,
    comedy,
    food,
    lifestyle,
    faith,
    shopping,
    international,
    general,
};

// A name lower-cased, without bracketed parts, quality words and a leading country prefix, its
// white space collapsed, and one blank added at each end (" sports "). Any thread.
QString normaliseChannelName(const std::optional<QString> &name);

// The kind of a channel: its group name decides when it holds a keyword, else its own name.
// Any thread.
ChannelCategory classifyChannel(const std::optional<QString> &groupName, const std::optional<QString> &channelName);

// The kind's name as written in code ("news", "general").
QString channelCategoryName(ChannelCategory category);
