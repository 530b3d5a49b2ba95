/*
 * Drops live categories whose id equals a built-in group's; the comparison is exact, so a category
 * "Fav" stays.
 */
#include "services/sources/reserved_live_groups.h"

namespace ReservedLiveGroups {

bool isReserved(QStringView categoryId)
{
    return categoryId == u"*" || categoryId == u"fav" || categoryId == u"recent" || categoryId == u"catchup";
}

QList<Category> withoutReserved(QList<Category> categories)
{
    categories.removeIf([](const Category &c) { return isReserved(c.id); });
    return categories;
}

} // namespace ReservedLiveGroups
