#pragma once

#include "models/media.h"
#include "platform/cancel_token.h"
#include "ui/screens/cabinet/cabinet_focus_node.h"
#include "ui/screens/cabinet/cabinet_reference_rules.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class CabinetDetailFetch;
class CabinetWallPanel;
class MetadataNotifier;
class QPainter;
class QVariantAnimation;

// The walnut reference wall ("cabinet-reference-wall"): one photograph of a walnut wall unit on
// a 3420 x 1900 canvas scaled uniformly into the space and centred, with live content over it:
// eight case slots in two blocks, the wall TV describing the selected title, the three drawers,
// the soundbar with its sound panel and the page buttons past eight titles. When the titles hold
// all eight sample titles, page 1 leaves the photograph's printed cases in view. The wall moves
// the focus itself between its targets; keys it does not use go on to the screen. UI thread only.
class CabinetReferenceWall final : public QWidget
{
    Q_OBJECT
public:
    struct Inputs
    {
        QList<MediaItem> items;
        std::function<void(const MediaItem &)> onOpen;
        std::function<void(const QString &)> onDrawer; // "carry", "list" or "new"
        std::optional<QString> emptyText;
        std::function<void(int)> onUp; // column 0, 1 or 2
    };

    static const QString &photograph();

    explicit CabinetReferenceWall(QWidget *parent = nullptr);
    ~CabinetReferenceWall() override;

    // New inputs: the page goes back to the first when it no longer exists.
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_in; }

    // ---- What the wall shows ----
    const QList<MediaItem> &orderedItems();
    bool hasReferenceTitles();
    int pageCount();
    int activeCount();
    bool printedPage();
    // The title in a slot of the current page; none past the end.
    std::optional<MediaItem> item(int slot);
    bool inMiddle() const;
    int page() const { return m_page; }
    int slot() const { return m_slot; }
    bool jump() const { return m_jump; }
    bool soundOpen() const { return m_soundOpen; }
    bool fromLower() const { return m_fromLower; }
    // The canvas's scale and its box in the wall.
    double scale() const { return m_scale; }
    QRectF canvasBox() const;
    // How often the items were ordered (once per list and length).
    int orderings() const { return m_orderings; }
    // The photograph as the canvas shows it: the part inside the canvas, in device pixels at the
    // canvas's drawn size (null until it has loaded; the last size's while a new size loads).
    QImage picture() const { return m_picture; }
    QWidget *canvas() const;
    // The empty note's text, when it shows.
    QString emptyNote() const;

    // ---- Focus ----
    std::array<CabinetFocusNode, 8> &caseFocus() { return m_caseFocus; }
    CabinetFocusNode &soundFocus() { return m_soundFocus; }
    CabinetFocusNode &previousFocus() { return m_previousFocus; }
    CabinetFocusNode &nextFocus() { return m_nextFocus; }
    std::array<CabinetFocusNode, 3> &drawerFocus() { return m_drawerFocus; }
    // Gives the starting case target the focus (slot 5 on the printed page, else 0); whether one took it.
    bool focusStart();

    // ---- Operations ----
    void selectCase(int slot);
    void turnPage(int delta, int landing = 0);
    void toCase(int slot, int fallback);
    void openSound(bool open);
    // The key rules; whether the key was used.
    bool keys(QKeyEvent *event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Canvas;
    class Hit;
    class LiveCase;
    class Tv;
    class Frame;
    class Note;
    friend class CabinetWallPanel;

    void check();
    // Puts every layer in line with the state: what shows, where, and its focus targets.
    void rebuild();
    void placeAll();
    void placeFrame(bool animate);
    void restOn();
    void redrawForFocus();
    CabinetWallPlace focusPlace() const;
    QRect px(const QRectF &canvasRect) const;
    CabinetWallPaging paging();
    // Makes the canvas's photograph for its current size on a worker, unless it is that size already.
    void loadPhotograph();
    bool photographFits() const;
    // Paints the canvas's photograph of the canvas rectangle `area` with its corner at the painter's origin.
    void paintPhotograph(QPainter &p, const QRect &area) const;

    Inputs m_in;
    std::array<CabinetFocusNode, 8> m_caseFocus;
    CabinetFocusNode m_soundFocus, m_previousFocus, m_nextFocus;
    std::array<CabinetFocusNode, 3> m_drawerFocus;
    bool m_soundOpen = false;
    int m_slot = 0;
    bool m_jump = false;
    int m_page = 0;
    const void *m_seenItems = nullptr;
    qsizetype m_seenLength = -1;
    bool m_sampleMatch = false;
    QList<MediaItem> m_ordered;
    bool m_fromLower = false;
    std::unique_ptr<CabinetDetailFetch> m_rest;
    int m_orderings = 0;
    bool m_started = false;
    bool m_rebuilding = false;
    bool m_autofocused = false;

    double m_scale = 1;
    Canvas *m_canvas = nullptr;
    QImage m_picture;          // the canvas's photograph, drawn 1:1
    double m_pictureScale = 0; // the scale it was made for
    double m_wantedScale = 0;  // the scale and pixels of the one made last or being made
    QSize m_wantedPixels;
    CancelSource m_photoLoad;
    QWidget *m_edge = nullptr;
    std::array<LiveCase *, 8> m_cases{};
    Frame *m_frame = nullptr;
    QVariantAnimation *m_slide = nullptr;
    QRectF m_frameAt;
    Tv *m_tv = nullptr;
    QString m_tvKey;
    std::shared_ptr<MetadataNotifier> m_tvNotifier;
    Note *m_empty = nullptr;
    std::array<Hit *, 8> m_hits{};
    Hit *m_previous = nullptr;
    QWidget *m_pageLabel = nullptr;
    Hit *m_next = nullptr;
    std::array<Hit *, 3> m_drawers{};
    Hit *m_soundbar = nullptr;
    CabinetWallPanel *m_panel = nullptr;
};
