/*
 * Judges an item for Kids mode: a picked title passes by its own key, otherwise the "kind:id"
 * entry of its group decides.
 */
#include "state/kids_rule.h"

bool KidsRule::allows(const MediaItem &item) const
{
    if (!m_on || item.kind() == MediaKind::live)
        return true;
    if (!m_picks.isEmpty() && m_picks.contains(item.key()))
        return true;
    // A film without a group passes only when picked itself.
    const std::optional<QString> category = item.categoryId();
    return category && allowsGroup(item.kind(), *category);
}

bool KidsRule::allowsGroup(MediaKind kind, const QString &categoryId) const
{
    return !m_on || m_groups.contains(mediaKindName(kind) + u':' + categoryId);
}
