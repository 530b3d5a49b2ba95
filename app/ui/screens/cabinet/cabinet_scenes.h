#pragma once

#include "platform/async_wait.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// One hologram room of the cabinet: a picture with a projector pad on its floor. Unchanged after
// the load. Fractions are of the picture's width or height (padWidth: of the drawn width).
struct CabinetScene
{
    enum class Projector { pad, bar, cube };

    QString key;
    QString name;
    QString image; // "assets/cabinet/" and the file name
    double width = 1920;
    double height = 1080;
    double padX = 0.5;
    double centreX = 0.5;
    double padY = 0.84;
    double padWidth = 0.34;
    double padSquash = 0.3;
    bool ownPad = true;
    bool emitterInPlate = false;
    bool plinth = false;
    std::optional<QString> skin;
    std::optional<QRgb> accent;
    Projector projector = Projector::pad;

    // The picture as a NetImage address ("asset:cabinet/...").
    QString imageAddress() const;
    // Where the whole picture is drawn on a stage of that size: it covers the stage, its centre
    // point in the middle, its pad at 82 % of the height where the picture allows.
    QRectF plateOn(QSizeF stage) const;
    // The pad's centre and horizontal radius on that stage (the vertical one is radius × padSquash).
    struct Pad
    {
        QPointF centre;
        double radius = 0;
    };
    Pad padOn(QSizeF stage) const;
};

// A scene list read from one JSON file the first time it is asked for, and then held for the
// life of the object: a missing or broken file gives an empty list, also held. UI thread only
// (the file is read on a background worker).
class CabinetSceneCatalogue
{
public:
    // An empty file name stands for the program's asset "cabinet/scenes.json".
    explicit CabinetSceneCatalogue(QString file);

    // The list, read the first time (callers during that read wait for the same one).
    QCoro::Task<QList<CabinetScene>> load();
    const QList<CabinetScene> &ready() const { return m_scenes; }
    bool loaded() const { return m_loaded; }
    // How many times the file was read.
    int reads() const { return m_reads; }
    // Holds the list as a finished load would.
    void setReady(QList<CabinetScene> scenes);

    std::optional<CabinetScene> pick(const QString &skin, const QString &room) const;
    std::optional<CabinetScene> forSkin(const QString &skin) const;

    // The scenes of a catalogue file; none when the file is broken.
    static std::optional<QList<CabinetScene>> parse(const QByteArray &json);

private:
    QString file() const;
    void finishLoad(const QByteArray &bytes);

    QString m_file;
    QList<CabinetScene> m_scenes;
    bool m_loaded = false;
    bool m_reading = false;
    int m_reads = 0;
    SharedOutcome<> m_read;
};

// The program's scene catalogue, "assets/cabinet/scenes.json", read once per run. UI thread only.
class CabinetScenes
{
public:
    CabinetScenes() = delete;

    static CabinetSceneCatalogue &catalogue();
    static QCoro::Task<QList<CabinetScene>> load() { return catalogue().load(); }
    // Empty before the first load has ended and after a failed one.
    static const QList<CabinetScene> &ready() { return catalogue().ready(); }
    // The saved room's scene when there is one, else the skin's; none only while the list is empty.
    static std::optional<CabinetScene> pick(const QString &skin, const QString &room) { return catalogue().pick(skin, room); }
    // The skin's first scene, else the first scene; none only while the list is empty.
    static std::optional<CabinetScene> forSkin(const QString &skin) { return catalogue().forSkin(skin); }
    // Holds the list as a finished load would (tests).
    static void setReady(QList<CabinetScene> scenes) { catalogue().setReady(std::move(scenes)); }
};
