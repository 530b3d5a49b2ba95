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
// the page hands them: the telly, the holographic panel, the small-window layout, the reference
// wall and the opened case. Each shows the selected or current title in text. UI
// thread only.

// The telly above the wooden unit: the selected title and the soundbar under it.
class CabinetTelly final : public QWidget
{
public:
    CabinetTelly(CabinetSoundbar *soundbar, const CabinetSkin &skin, QWidget *parent = nullptr);
    void setItem(const std::optional<MediaItem> &item);
    QString shownTitle() const;

private:
    QLabel *m_title;
};

// The glass panel of the stage layout: the selected title in the glass colour over the soundbar.
class CabinetHoloPanel final : public QWidget
{
public:
    CabinetHoloPanel(QRgb glass, QRgb tint, CabinetSoundbar *soundbar, QWidget *parent = nullptr);
    void setItem(const std::optional<MediaItem> &item);
    QString shownTitle() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRgb m_glass;
    QLabel *m_title;
};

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

// The opened case of one title, a page of its own ("cabinet-open-case"); Back closes it.
class CabinetOpenCase final : public QWidget
{
public:
    CabinetOpenCase(MediaItem item, const CabinetSkin &skin, bool holo, QString room, QWidget *parent = nullptr);
    const MediaItem &item() const { return m_item; }
    const CabinetSkin &skin() const { return *m_skin; }
    bool holo() const { return m_holo; }
    const QString &room() const { return m_room; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    MediaItem m_item;
    const CabinetSkin *m_skin;
    bool m_holo;
    QString m_room;
};
