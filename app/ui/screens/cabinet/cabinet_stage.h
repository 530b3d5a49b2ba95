#pragma once

#include "models/media.h"
#include "platform/cancel_token.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class CabinetFocusNode;
class CabinetStageArrow;
class CabinetStageSlot;
class CabinetStageText;
class HoloBackdrop;
class HoloBox;
class HoloMotionLayer;
class HoloSceneLayer;
class MotionPreference;
class NetImage;
class QKeyEvent;
class QVariantAnimation;
class StageRoomLayer;
struct CabinetScene;
struct CabinetSkin;

// The texts of the facts line for a title: its year (its own, else the one in its name) when
// known, then "★ " and the rating with one decimal when above 0.
QStringList cabinetFacts(const MediaItem &item);

// The animated stage of the cabinet ("cabinet-stage") in its two styles: "flip" through the
// covers before a painted room, or "holo", a turning box above the projector of a hologram
// room. It shows one title of the list at a time and keeps no selection of its own: every move
// goes to onIndex, and the page hands back the new index. Arrows, a swipe or the arrow buttons
// step through the titles; OK or a tap opens the current one (in the hologram after a 600 ms
// launch unless calm). Moves rebuild it in place; each cover is kept by its title's key.
// UI thread only.
class CabinetStage final : public QWidget
{
    Q_OBJECT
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
    ~CabinetStage() override;

    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_in; }

    // ---- Derived values and view state ----
    int count() const { return int(m_in.items.size()); }
    int at() const;
    QVariantAnimation *turn() const { return m_turn; }
    QVariantAnimation *launch() const { return m_launch; }
    bool launching() const;
    bool focused() const { return m_focused; }
    double drag() const { return m_drag; }
    bool touch() const { return m_touch; }
    bool resting() const { return m_resting; }
    // How many detail fetches the rest started.
    int fetches() const { return m_fetches; }
    // The box's angle now: the turn, or −0.6 when calm, plus the launch's two extra turns.
    double angle() const;
    double eased() const;
    bool holo() const;

    // ---- Operations ----
    void go(int position);
    void restOnTitle();
    // Whether the key was taken.
    bool keys(QKeyEvent *event);
    // One update of a horizontal drag; start begins the drag.
    void slide(double dx, bool start = false);
    void open();
    void tap(int position);
    // Starts or stops the turn by the style and the calm setting.
    void setTurning();
    // Whether the about line shows on a stage of that size, and its text for a title.
    bool aboutShown(QSizeF size) const;
    QString about(const MediaItem &item) const;

    // ---- What is built (tests and benchmarks) ----
    StageRoomLayer *roomLayer() const { return m_roomLayer; }
    QList<CabinetStageSlot *> slotsShown() const;
    CabinetStageText *titleText() const { return m_title; }
    CabinetStageText *factsText() const { return m_facts; }
    CabinetStageText *aboutText() const { return m_about; }
    CabinetStageArrow *arrow(bool next) const { return next ? m_next : m_previous; }
    HoloBackdrop *backdrop() const { return m_backdrop; }
    // The box light (layer 3); layer 0 is painted into the backdrop.
    HoloSceneLayer *lightLayer() const { return m_light3; }
    HoloMotionLayer *motionLayer(int layer) const { return layer == 1 ? m_motion1 : m_motion2; }
    HoloBox *box() const { return m_box; }
    QWidget *captionPlate() const { return m_plate; }
    // How many layer pictures were made so far, and the bytes the layers and the scene picture keep.
    int staticRenders() const;
    qint64 cacheBytes() const;

Q_SIGNALS:
    // The stage was built again (tests).
    void rebuilt();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void clearBody();
    void buildFlip(QSizeF size);
    void buildHolo(QSizeF size);
    void placeFooter(QSizeF size, double top, double foot, bool about, QRgb facts);
    void caption(QRgb facts);
    CabinetStageSlot *slotFor(int position, double width, double margin, bool ghost, QHash<QString, CabinetStageSlot *> &old);
    void placeNeighbours(const struct HoloLayout &h, double W);
    void tick();
    void watchPointers(bool on);
    std::optional<CabinetScene> scene() const;
    QString backPicture(const MediaItem &item) const;
    void releaseLater(QWidget *widget);
    // A tap on the stage at that point: on a cover, _tap of its position; whether it hit one.
    bool tapAt(QPointF point);
    static QCoro::Task<void> rest(QPointer<CabinetStage> self, MediaItem item, CancelToken token);

    Inputs m_in;
    QString m_builtStyle;
    QVariantAnimation *m_turn = nullptr;
    QVariantAnimation *m_launch = nullptr;
    bool m_focused = false;
    double m_drag = 0;
    bool m_touch = false;
    bool m_resting = false;
    CancelSource m_rest;
    int m_fetches = 0;
    bool m_shownOnce = false;
    bool m_inBuild = false;
    bool m_noteShown = false;
    QPointer<MotionPreference> m_motion;
    // The pointer on its way: where it went down, whether it became a horizontal drag.
    std::optional<QPointF> m_pressAt;
    QPointF m_lastAt;
    bool m_dragging = false;
    bool m_watching = false;

    // Flip.
    StageRoomLayer *m_roomLayer = nullptr;
    // Both styles.
    QHash<QString, CabinetStageSlot *> m_slots;
    CabinetStageText *m_title = nullptr;
    CabinetStageText *m_facts = nullptr;
    CabinetStageText *m_about = nullptr;
    CabinetStageArrow *m_previous = nullptr;
    CabinetStageArrow *m_next = nullptr;
    // Hologram.
    HoloBackdrop *m_backdrop = nullptr;
    NetImage *m_plateImage = nullptr;
    HoloMotionLayer *m_motion1 = nullptr;
    HoloBox *m_box = nullptr;
    HoloMotionLayer *m_motion2 = nullptr;
    HoloSceneLayer *m_light3 = nullptr;
    QWidget *m_plate = nullptr;
};
