#pragma once

#include "models/media.h"
#include "ui/screens/cabinet/cabinet_panel_parts.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class CabinetSoundbar;
class MetadataNotifier;
struct BoxShadowSpec;
struct CabinetSkin;

// What the telly shows of a title (none: the standby), derived on each build.
struct CabinetTellyView
{
    QString title;
    QString overview;
    QStringList facts;
    QList<CastMember> cast; // at most four
    std::optional<QString> backdrop;
    std::optional<QString> poster;
    std::optional<QString> director;
    QString band;
    bool item = false;

    // image: the address of a picture path at a size.
    static CabinetTellyView of(const std::optional<MediaItem> &item, const TmdbInfo *info, const CabinetImageUrl &image);
};

// The television set on the wooden centre unit ("cabinet-telly"): a 16:9 screen of the selected
// title (its backdrop, or its poster on the skin's glow, under a shade with the band chip, the
// title, the facts, the short overview and the director), the soundbar, a row of four cast chips
// and the long overview under it when there is room. It takes no keys. It asks for the full
// details once a title has stayed selected for 400 ms. UI thread only.
class CabinetTelly final : public QWidget
{
    Q_OBJECT
public:
    CabinetTelly(CabinetSoundbar *soundbar, const CabinetSkin &skin, QWidget *parent = nullptr);
    ~CabinetTelly() override;

    void setItem(const std::optional<MediaItem> &item);
    void setSkin(const CabinetSkin &skin);
    const std::optional<MediaItem> &item() const { return m_item; }
    const CabinetSkin &skin() const { return *m_skin; }
    const CabinetTellyView &view() const { return m_view; }
    QString shownTitle() const { return m_view.title; }
    // The rest under the screen, in logical pixels.
    double rest() const { return m_rest; }
    // Whether the overview shows on the screen (short) rather than under it (long).
    bool overviewOnScreen() const;
    // The glow around the screen in that skin.
    static BoxShadowSpec glow(const CabinetSkin &skin);
    // How many times the telly's content was derived afresh.
    int builds() const { return m_builds; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void layoutParts();

    const CabinetSkin *m_skin;
    std::optional<MediaItem> m_item;
    CabinetTellyView m_view;
    std::unique_ptr<CabinetDetailFetch> m_fetch;
    std::shared_ptr<MetadataNotifier> m_notifier;
    QPointer<CabinetSoundbar> m_soundbar;
    QWidget *m_screen;
    QWidget *m_castRow;
    CabinetText *m_details;
    QList<QWidget *> m_chips;
    CabinetPaintCache m_glow;
    double m_rest = 0;
    double m_castTop = -1;
    bool m_scheduled = false;
    int m_builds = 0;
};
