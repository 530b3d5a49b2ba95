#pragma once

#include <QList>
#include <QPointer>
#include <QRgb>
#include <QWidget>

#include <array>
#include <optional>

class AddSourceOffer;
class CabinetHoloPanel;
class CabinetScreen;
class CabinetSoundbar;
class CabinetTelly;
struct CabinetSkin;

// The centre unit of the cabinet: the wooden unit with the telly, or the glass unit with the
// holographic panel, each with the soundbar; over it the add-source button while nothing is
// added, and the three drawers ("cabinet-drawers") when there is room for them. Arrow keys from
// its controls go to the page's centre rule; it takes no focus itself. UI thread only.
class CabinetCentreUnit final : public QWidget
{
    Q_OBJECT
public:
    // glass: the glass colour of the stage layout; none: the wooden unit.
    CabinetCentreUnit(CabinetScreen &screen, const CabinetSkin &skin, double drawerRoom, std::optional<QRgb> glass,
                      QWidget *parent = nullptr);

    // Shows the drawers' counts and the add-source button as the state stands.
    void refresh();
    // Shows the page's selection on the screen.
    void showSelection();
    bool glass() const { return m_glass.has_value(); }
    double drawerRoom() const { return m_room; }
    QString shownTitle() const;
    QWidget *drawers() const { return m_drawers; }
    AddSourceOffer *offer() const;
    CabinetSoundbar *soundbar() const { return m_soundbar; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutParts();
    void makeDrawers(const std::array<int, 3> &counts);

    CabinetScreen &m_screen;
    const CabinetSkin &m_skin;
    double m_room;
    std::optional<QRgb> m_glass;
    QWidget *m_back = nullptr;
    CabinetSoundbar *m_soundbar = nullptr;
    CabinetTelly *m_telly = nullptr;
    CabinetHoloPanel *m_panel = nullptr;
    QPointer<AddSourceOffer> m_offer;
    QWidget *m_drawers = nullptr;
    std::optional<std::array<int, 3>> m_counts;
};
