/*
 * Holds one process-wide scene list that setReady() replaces whole and pick() searches by room
 * key, then skin, then position.
 */
#include "ui/screens/home/cabinet_scenes.h"

namespace {

QList<CabinetScene> &table()
{
    // Built on the first call, so a caller during static start-up still finds a constructed list.
    static QList<CabinetScene> scenes;
    return scenes;
}

} // namespace

const QList<CabinetScene> &CabinetScenes::ready()
{
    return table();
}

void CabinetScenes::setReady(QList<CabinetScene> scenes)
{
    table() = std::move(scenes);
}

std::optional<CabinetScene> CabinetScenes::pick(const QString &skin, const QString &room)
{
    const QList<CabinetScene> &scenes = table();
    if (!room.isEmpty()) {
        for (const CabinetScene &s : scenes) {
            if (s.key == room)
                return s;
        }
    }
    for (const CabinetScene &s : scenes) {
        if (s.skin == skin)
            return s;
    }
    // first() needs a non-empty list, so the empty case leaves here.
    if (scenes.isEmpty())
        return std::nullopt;
    return scenes.first();
}
