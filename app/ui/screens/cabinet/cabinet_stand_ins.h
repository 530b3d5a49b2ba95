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
// the page hands them: the stage. It shows the current title in text. UI thread only.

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
