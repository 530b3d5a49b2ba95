#pragma once

#include "models/media.h"

#include <QPointF>
#include <QPointer>
#include <QRgb>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class CabinetDisc;
class MetadataNotifier;
class QPainter;
class QVariantAnimation;
struct CabinetSkin;

// What the opened case shows of a title, derived on each build.
struct CabinetCaseView
{
    QString title;
    QString writeUp;
    QStringList facts;
    QString castLine;
    std::optional<QString> tagline;
    std::optional<QString> director;
    std::optional<QString> trailerKey;
    QString cover;
    QString band;
    bool series = false;

    static CabinetCaseView of(const MediaItem &item, const TmdbInfo *info, const std::optional<QString> &poster);
};

// The beam of light over the hologram backdrop, rising from the pad (none: low in the middle).
struct OpenBeamPainter
{
    QRgb accent = 0;
    std::optional<QPointF> pad;

    void paint(QPainter &p, QSizeF size) const;
    bool shouldRepaint(const OpenBeamPainter &old) const { return old.accent != accent || old.pad != pad; }
};

// The opened case of one film or series, a page of its own: on a wide window the front leaf with
// the cover, whose lid swings open once, the spine and the inside leaf with the turning disc,
// the title, facts, write-up, director, cast and the buttons; on a narrow one the same stacked in
// a scrolling list ("cabinet-open-case" in both). In the hologram style it stands before the
// room picture, a veil and the beam. Focus starts on Play; Back closes the page. It asks for the
// full details once after its first frame. UI thread only.
class CabinetOpenCase final : public QWidget
{
    Q_OBJECT
public:
    CabinetOpenCase(MediaItem item, const CabinetSkin &skin, bool holo, QString room, QWidget *parent = nullptr);
    ~CabinetOpenCase() override;

    const MediaItem &item() const { return m_item; }
    const CabinetSkin &skin() const { return *m_skin; }
    bool holo() const { return m_holo; }
    const QString &room() const { return m_room; }
    const CabinetCaseView &view() const { return m_view; }
    bool wide() const { return m_wide; }
    // The lid's value: 1 closed, 0 open; none while no lid runs.
    QVariantAnimation *lid() const { return m_lid; }
    double lidValue() const;
    // How many times the lid's leaf was drawn, and how many times the lid ran.
    int leafRenders() const;
    int lidRuns() const { return m_lidRuns; }
    CabinetDisc *disc() const;
    // The hologram layers: the backdrop's address (empty without holo), its box, and the beam.
    QString backdropAddress() const;
    // Whether the room picture with its veil and beam is made.
    bool backdropReady() const;
    QRectF backdropBox() const;
    const OpenBeamPainter &beam() const;
    QRgb accent() const { return m_accent; }
    // The lid's transform of the front leaf at a lid value, in the front leaf's coordinates; the
    // leaf's box and its hinge there.
    QTransform leafTransform(double t) const;
    QRectF leafBox() const;
    // What a frame of the lid repaints, in the front leaf's coordinates ("cabinet-open-front").
    QRect lidRect() const;
    QPointF leafHinge() const;
    // Whether a page of that unscaled width takes the wide layout.
    static bool wideAt(double width) { return width >= 700; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void start();
    void rebuild();
    void build();
    void refreshButtons();
    void layoutPage();
    void startLid();

    MediaItem m_item;
    const CabinetSkin *m_skin;
    bool m_holo;
    QString m_room;
    QRgb m_accent;
    CabinetCaseView m_view;
    std::shared_ptr<MetadataNotifier> m_notifier;
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    QVariantAnimation *m_lid = nullptr;
    int m_lidRuns = 0;
    bool m_wide = false;
    bool m_built = false;
    bool m_asked = false;
    bool m_focused = false;
};

// Pushes the opened case of the item over the context's page.
void openCabinetCase(QWidget *context, const MediaItem &item, const CabinetSkin &skin, bool holo, const QString &room);
