#pragma once

#include <QList>
#include <QString>

#include <optional>

// One hologram room scene of the cabinet: its key (stored as "cabinetRoom"), its name and the
// skin it belongs to.
struct CabinetScene
{
    QString key;
    QString name;
    QString skin;
};

// The scenes of the cabinet's scene catalogue loaded so far, in catalogue order; the one
// process-wide table of them. The catalogue's reader comes with the cabinet; until then the
// table holds what is set (nothing in the program). UI thread only.
class CabinetScenes
{
public:
    CabinetScenes() = delete;

    static const QList<CabinetScene> &ready();
    static void setReady(QList<CabinetScene> scenes);
    // The scene of the room when one is given and loaded, else the skin's first scene, else the
    // first scene; none only while no scene is loaded.
    static std::optional<CabinetScene> pick(const QString &skin, const QString &room);
};
