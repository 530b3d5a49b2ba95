#pragma once

#include "models/media.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
struct CabinetSkin;

// Plain forms of the cabinet's small-window layout and reference wall, holding their places in
// the page with the inputs the page hands them. UI thread only.

// The small-window layout ("cabinet-phone-shelves"): how many titles there are, or the note.
class CabinetPhoneLayout final : public QWidget
{
public:
    explicit CabinetPhoneLayout(QWidget *parent = nullptr);
    void show(int titles, const QString &note);
    QString text() const;

private:
    QLabel *m_text;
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
