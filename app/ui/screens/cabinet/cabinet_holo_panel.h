#pragma once

#include "models/media.h"
#include "ui/screens/cabinet/cabinet_panel_parts.h"

#include <QList>
#include <QPointer>
#include <QRgb>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class CabinetFocusNode;
class CabinetSoundbar;
class MetadataNotifier;

// What the holographic panel shows of a title, derived on each build.
struct CabinetPanelView
{
    QString title;
    QString overview;
    QString tagline;
    std::optional<double> rating; // shown only above 0
    QStringList facts;            // genre, year, runtime, seasons
    QString poster;
    std::optional<QString> backdrop;
    QList<CastMember> cast;
    std::optional<QString> trailerKey;
    std::optional<QString> director;
    QString band;
    QList<int> tabs; // 0 Details, 1 Cast, 2 Trailer

    static CabinetPanelView of(const MediaItem &item, const TmdbInfo *info, const CabinetImageUrl &image);
};

// The glass panel beside the stage ("cabinet-holo-panel"): the card of the selected title (band,
// title, tagline, facts, poster, and the Play, Trailer and My List buttons), the soundbar, and
// the info box with the Details, Cast and Trailer tabs; with no title the standby plate and the
// soundbar. It attaches the page's focus nodes to its buttons and tabs and takes no keys itself.
// It asks for the full details once a title has stayed selected for 400 ms. UI thread only.
class CabinetHoloPanel final : public QWidget
{
    Q_OBJECT
public:
    using Nodes = std::array<CabinetFocusNode, 3>;
    CabinetHoloPanel(QRgb glass, QRgb tint, Nodes &actionNodes, Nodes &tabNodes, CabinetSoundbar *soundbar,
                     QWidget *parent = nullptr);
    ~CabinetHoloPanel() override;

    void setItem(const std::optional<MediaItem> &item);
    void setGlass(QRgb glass, QRgb tint);
    const std::optional<MediaItem> &item() const { return m_item; }
    QRgb glass() const { return m_glass; }
    QString shownTitle() const { return m_item ? m_view.title : QString(); }
    const CabinetPanelView &view() const { return m_view; }
    // The selected tab, and the tab whose content shows.
    int tab() const { return m_tab; }
    int shownTab() const;
    bool tabBarShown() const { return m_tabBar; }
    double cardHeight() const { return m_cardHeight; }
    // The poster's box on the card, in the panel's coordinates (empty without a poster).
    QRectF posterBox() const;
    // How many times the panel's content was derived afresh.
    int builds() const { return m_builds; }
    // The scale of the card's text column (1 when it fits), and whether the actions row is wide.
    double textScale() const { return m_textScale; }
    bool wideActions() const { return m_wide; }

    // Selects a tab as a tap does: a new tab is selected; the selected Trailer tab opens the trailer.
    void tapTab(int tab);
    // The one way every trailer action of the panel goes.
    static void trailer(const QString &key);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void refreshActions();
    void layoutParts();
    void layoutCard(const QRectF &card);
    void layoutInfo(const QRectF &info);
    void selectTab(int tab);

    QRgb m_glass;
    QRgb m_tint;
    Nodes &m_actionNodes;
    Nodes &m_tabNodes;
    std::optional<MediaItem> m_item;
    CabinetPanelView m_view;
    int m_tab = 0;
    std::unique_ptr<CabinetDetailFetch> m_fetch;
    std::shared_ptr<MetadataNotifier> m_notifier;
    QPointer<CabinetSoundbar> m_soundbar;
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    double m_cardHeight = 0;
    QRectF m_shadowed; // the card under the shadows last painted
    CabinetPaintCache m_shadows;
    bool m_tabBar = false;
    double m_textScale = 1;
    bool m_wide = true;
    bool m_scheduled = false;
    int m_builds = 0;
};
