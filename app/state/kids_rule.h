#pragma once

#include "models/media.h"
#include "services/settings/text_set.h"

// The Kids rule for films and series over the groups and picks read when it was made, for going
// over many titles in one pass. A plain value: a later change of the groups or picks is seen by
// the next rule made, never by this one. Any thread.
class KidsRule
{
public:
    // The rule outside Kids mode: everything allowed.
    KidsRule() = default;
    // In Kids mode: the kind name, ":" and group id of each allowed group (the Kids groups and
    // the remote category picks), and the item keys of the remote title picks.
    KidsRule(TextSet groups, TextSet picks) : m_on(true), m_groups(std::move(groups)), m_picks(std::move(picks)) {}

    // Channels always; outside Kids mode everything.
    bool allows(const MediaItem &item) const;
    // Whether a group of films or series is allowed as a whole (always outside Kids mode).
    bool allowsGroup(MediaKind kind, const QString &categoryId) const;
    // The item keys of the remote title picks.
    const TextSet &picks() const { return m_picks; }

    friend bool operator==(const KidsRule &a, const KidsRule &b)
    {
        return a.m_on == b.m_on && a.m_groups == b.m_groups && a.m_picks == b.m_picks;
    }

private:
    bool m_on = false;
    TextSet m_groups;
    TextSet m_picks;
};
