#pragma once

#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"

#include <QRgb>
#include <QString>

#include <functional>

struct CabinetSkin;

// A wooden drawer front of the centre unit: a pull, the label and the count, scaled down as a
// whole to fit the face (never up). OK or a tap opens it; it never takes the focus by itself.
// UI thread only.
class CabinetDrawer final : public FocusTile
{
    Q_OBJECT
public:
    CabinetDrawer(const CabinetSkin &skin, QString label, int count, std::function<void()> open, QWidget *parent = nullptr);

    const CabinetSkin &skin() const { return *m_skin; }
    QString label() const { return m_label; }
    int count() const { return m_count; }
    // The factor the content is drawn at in the current size (1 when it fits).
    double contentScale() const;

private:
    const CabinetSkin *m_skin;
    QString m_label;
    int m_count;
};

// The glass counterpart of the drawer, used beside the hologram panel: an icon, the label in
// capitals and the count in the glass colour. UI thread only.
class CabinetGlassDrawer final : public FocusTile
{
    Q_OBJECT
public:
    CabinetGlassDrawer(QRgb glass, Glyph icon, QString label, int count, std::function<void()> open,
                       QWidget *parent = nullptr);

    QRgb glass() const { return m_glass; }
    QString label() const { return m_label; }
    int count() const { return m_count; }
    double contentScale() const;

private:
    QRgb m_glass;
    Glyph m_icon;
    QString m_label;
    int m_count;
};
