#pragma once

#include "models/media.h"

#include <QList>
#include <QStringView>

// The ids of the built-in live groups: "fav" (favourites), "recent", "catchup" and "*" (all
// channels). A source's own live category with one of these ids would merge with the built-in
// group (the same key, the same lock), so sources drop such categories; their channels still
// show under the built-in groups. Any thread.
namespace ReservedLiveGroups {

[[nodiscard]] bool isReserved(QStringView categoryId);

// The categories without those whose id is reserved, in their order.
[[nodiscard]] QList<Category> withoutReserved(QList<Category> categories);

} // namespace ReservedLiveGroups
