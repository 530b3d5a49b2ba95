#pragma once

#include "models/media.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CabinetFocusNode;
class CabinetSoundbar;
class QLabel;
struct CabinetSkin;

// Plain forms of the cabinet's larger pieces, holding their places in the page with the inputs
// the page hands them: the telly, the holographic panel, the stage, the small-window layout, the
// reference wall and the opened case. Each shows the selected or current title in text. UI
// thread only.

// The stage ("cabinet-stage"): one title at a time. Left and Right step through the titles, OK
// opens the title, Up and Down run the page's actions; it asks for the focus once shown.
class CabinetStage final : public QWidget
{
public:
    struct Inputs
    {
        QString style;
        QString room;
        QList<MediaItem> items;
        int index = 0;
        const CabinetSkin *skin = nullptr;
        std::function<void(int)> onIndex;
        std::function<void(const MediaItem &)> onOpen;
        QString note;
        std::function<void()> onDown; // none: Down is passed on
        std::function<void()> onUp;
    };
    CabinetStage(Inputs inputs, CabinetFocusNode &node, QWidget *parent = nullptr);
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_in; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    Inputs m_in;
    bool m_asked = false;
};

// The walnut reference wall: the first titles as cases, or the empty text.
class CabinetReferenceWall final : public QWidget
{
public:
    struct Inputs
    {
        QList<MediaItem> items;
        std::function<void(const MediaItem &)> onOpen;
        std::function<void(const QString &)> onDrawer;
        std::optional<QString> emptyText;
        std::function<void(int)> onUp;
    };
    explicit CabinetReferenceWall(QWidget *parent = nullptr);
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_in; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Inputs m_in;
    QWidget *m_row = nullptr;
    QString m_shown;
};
