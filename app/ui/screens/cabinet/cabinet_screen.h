#pragma once

#include "models/media.h"
#include "ui/kit/widgets/choice_dialog.h"
#include "ui/screens/cabinet/cabinet_focus_node.h"
#include "ui/screens/cabinet/cabinet_layout.h"
#include "ui/screens/cabinet/cabinet_lists.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class CabinetBar;
class CabinetCentreUnit;
class CabinetPhoneLayout;
class CabinetReferenceWall;
class CabinetRoom;
class CabinetShelfList;
class CabinetStage;
class CabinetTabBar;
class SignInServices;
struct CabinetScene;
struct CabinetSkin;

// The Collector's Cabinet page of films or series ("cabinet-movie", "cabinet-series"), and the
// same page for one drawer: My List, Carry on or Just added. On every change of the state it
// works out the titles, picks one of four layouts (the reference wall, the shelves, the stage or
// the small-window layout) and moves the focus itself between the shelves, the centre unit, the
// bar and the stage. A new skin or layout builds the page afresh; anything else updates it in
// place. UI thread only.
class CabinetScreen final : public QWidget
{
    Q_OBJECT
public:
    using ViewPicker = std::function<QCoro::Task<std::optional<QString>>(QWidget *, MediaKind)>;
    using OptionPicker = std::function<QCoro::Task<std::optional<QString>>(QWidget *, QList<ChoiceOption>, QString, QString)>;
    // The two pickers the bar opens; empty ones take the program's own.
    struct Pickers
    {
        ViewPicker view;
        OptionPicker option;
    };
    enum class Shown { none, reference, shelves, stage, small };

    CabinetScreen(MediaKind kind, std::function<void()> onBack, bool myList = false,
                  std::optional<QString> drawer = std::nullopt, Pickers pickers = {}, QWidget *parent = nullptr);
    ~CabinetScreen() override;

    // The rule that tells the furniture fits the window (cabinetFits unless set); tests and the
    // benchmark force the small-window layout at a large size with it.
    void setFitRule(std::function<bool(QSizeF)> fits) { m_fits = std::move(fits); }

    // ---- Inputs ----
    MediaKind kind() const { return m_kind; }
    const std::function<void()> &onBack() const { return m_onBack; }
    bool myList() const { return m_myList; }
    const std::optional<QString> &drawer() const { return m_drawer; }
    bool inDrawer() const { return m_myList || m_drawer.has_value(); }

    // ---- What the page shows now ----
    const QList<MediaItem> &items() const { return m_items; }
    const std::optional<MediaItem> &selected() const { return m_selected; }
    const std::optional<QString> &shelf() const { return m_shelf; }
    bool onLeft() const { return m_onLeft; }
    int caseAt() const { return m_caseAt; }
    int perRow() const { return m_perRow; }
    int column() const { return m_column; }
    double rowHeight() const { return m_rowHeight; }
    int index() const { return m_index; }
    int tab() const { return m_tab; }
    Shown shown() const { return m_shown; }
    CabinetSides sides() const { return {int(m_items.size()), m_perRow}; }
    const CabinetSkin &skin() const { return *m_skin; }
    bool staged() const { return m_staged; }
    QString style() const { return m_style; }
    int rebuilds() const { return m_rebuilds; }
    const CabinetOnce &once() const { return m_once; }
    CabinetShelfList *shelfList() const { return m_shelves; }
    CabinetCentreUnit *centre() const { return m_centre; }
    CabinetBar *bar() const { return m_bar; }
    CabinetStage *stage() const { return m_stage; }
    CabinetReferenceWall *referenceWall() const { return m_reference; }
    CabinetPhoneLayout *phone() const { return m_phone; }
    CabinetTabBar *tabBar() const { return m_tabs; }
    const CabinetSearch &searchCache() const { return m_searchCache; }
    // The empty note: "Nothing here yet" once the kind is loaded, else "Loading…" (untranslated).
    QString note() const;
    // The category pill's second line.
    QString shelfName() const;

    // ---- Focus ----
    CabinetFocusNode &node(bool left, int place);
    // Puts the case at that place's node, letting go of the node of the place it stood at before.
    void attachCase(bool left, int place, QWidget *widget);
    // Lets go of the node the case stands at, as its row is put aside.
    void detachCase(QWidget *widget);
    // Drops the nodes of cases no longer built.
    void forgetDetachedNodes();
    qsizetype caseNodeCount() const { return m_caseNodes.size(); }
    CabinetFocusNode &stageNode() { return m_stageNode; }
    CabinetFocusNode &soundbarNode() { return m_soundbarNode; }
    CabinetFocusNode &myListNode() { return m_myListNode; }
    CabinetFocusNode &shelfNode() { return m_shelfNode; }
    CabinetFocusNode &viewNode() { return m_viewNode; }
    std::array<CabinetFocusNode, 3> &drawerNodes() { return m_drawerNodes; }
    std::array<CabinetFocusNode, 3> &actionNodes() { return m_actionNodes; }
    std::array<CabinetFocusNode, 3> &tabNodes() { return m_tabNodes; }
    // Focuses a case: at once when it is built, else after scrolling its row to the top and a frame.
    void focusCase(bool left, int place);
    // The first present of the node, View, My List, category; whether one took the focus.
    bool toBar(CabinetFocusNode *node);
    // The reference wall's bar action: 0 category first, 1 My List first, 2 View first.
    void barAction(int first);
    // What a case does when it takes the focus.
    void caseFocused(bool left, int place, const MediaItem &item);
    // The key rules of the shelves and the centre unit: whether the key was taken.
    bool shelfKey(QKeyEvent *event);
    bool centreKey(QKeyEvent *event);
    // Focuses the stage, else the centre unit's side that the arrow came from.
    void toTitles(bool left);

    // ---- Operations ----
    void open(const MediaItem &item);
    void openDrawer(const QString &id);
    bool nothingToCarryOn();
    QCoro::Task<void> pickShelf();
    QCoro::Task<void> pickView();
    void setIndex(int index);
    // A tab of the small window: Carry on only when something is in progress.
    void chooseTab(int tab);
    // The counts the drawers show: Carry on, My List, Just added.
    std::array<int, 3> drawerCounts();
    SignInServices &signIn();

public Q_SLOTS:
    void refresh();

Q_SIGNALS:
    void selectedChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AppState &state() const;
    // The page's first focus, unless the focus is inside it already.
    void takeFirstFocus();
    // Steps 3 and 4: the base list and the titles shown.
    void computeItems(AppState &state, bool small);
    void followSelection();
    // Whether the title is among those shown.
    bool shows(const MediaItem &item);
    void select(std::optional<MediaItem> item);
    // The layout's pieces for the page as it stands; built afresh when their signature changes.
    void place(Shown shown, bool small);
    void layoutArea();
    QSizeF windowSize() const;
    bool fits() const;
    QString room() const;
    std::optional<CabinetScene> scene() const;
    QRgb glass() const;

    const MediaKind m_kind;
    const std::function<void()> m_onBack;
    const bool m_myList;
    const std::optional<QString> m_drawer;
    Pickers m_pickers;
    std::function<bool(QSizeF)> m_fits;

    QList<MediaItem> m_items;
    std::optional<MediaItem> m_selected;
    std::optional<QString> m_shelf;
    bool m_onLeft = true;
    int m_caseAt = 0;
    int m_perRow = 3;
    int m_column = 0;
    double m_rowHeight = 200;
    int m_index = 0;
    int m_tab = 0;
    QString m_search;
    QHash<QString, std::shared_ptr<CabinetFocusNode>> m_caseNodes;
    CabinetFocusNode m_stageNode, m_soundbarNode, m_myListNode, m_shelfNode, m_viewNode;
    std::array<CabinetFocusNode, 3> m_drawerNodes, m_actionNodes, m_tabNodes;
    CabinetOnce m_once;
    CabinetJustAddedCache m_justAdded;
    CabinetJustAddedCache m_drawerJustAdded;
    CabinetSearch m_searchCache;
    // Where the titles shown came from, and their places by id.
    QString m_itemsFor;
    QHash<QString, int> m_placeOfId;

    const CabinetSkin *m_skin = nullptr;
    QString m_style;
    bool m_staged = false;
    bool m_small = false;
    Shown m_shown = Shown::none;
    QString m_builtFor;
    CabinetRoom *m_room = nullptr;
    QWidget *m_area = nullptr;
    CabinetBar *m_bar = nullptr;
    CabinetShelfList *m_shelves = nullptr;
    CabinetCentreUnit *m_centre = nullptr;
    CabinetStage *m_stage = nullptr;
    CabinetReferenceWall *m_reference = nullptr;
    CabinetPhoneLayout *m_phone = nullptr;
    CabinetTabBar *m_tabs = nullptr;
    QList<QWidget *> m_lamps;
    QWidget *m_frame = nullptr;
    std::unique_ptr<SignInServices> m_signIn;
    bool m_loadAsked = false;
    bool m_inRefresh = false;
    bool m_inLayout = false;
    bool m_selectionQueued = false;
    int m_rebuilds = 0;
};
