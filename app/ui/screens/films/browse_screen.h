#pragma once

#include "models/media.h"
#include "services/settings/browse_preferences.h"
#include "ui/kit/widgets/focus_tile.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AddSourceOffer;
class AppState;
class BrowseSortButton;
class BrowseView;
class DetailButton;
class FocusTile;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class SignInServices;
class TvTextField;
class ViewButton;

// The Zodovad view of a kind's catalogue in the Zodovad look, with the back action; the one place
// the browse page makes it.
QWidget *makeVodCascade(MediaKind kind, const QString &presentation, std::function<void()> onBack, QWidget *parent);

// The catalogue page of one kind, films or series. On every change of the state it decides what
// shows: the cabinet (whatever the load state), the Zodovad view once the kind is loaded, or its
// own layout: a header (Back with the basic home layout, the title, the count, the View button,
// the search field from 1450 wide, the Sort menu, Refresh), the search field's own row on
// narrower windows, the chip row (All, My List, the categories) and a body that is a spinner,
// the error with "Try again", an empty-state text or the add-source panel, or the grid, list or
// shelves view of the shown list. The filtered and sorted list is kept under a memo key, so a
// change that leaves chip, sort, catalogue and My List alone does not filter or sort again.
// UI thread only.
class BrowseScreen final : public QWidget
{
    Q_OBJECT
public:
    // What the page searches with: the query and the kind; the state's search unless a test
    // gives another.
    using SearchFunction = std::function<QCoro::Task<QList<MediaItem>>(QString query, MediaKind kind)>;
    enum class Shown { own, cabinet, cascade };

    BrowseScreen(MediaKind kind, std::function<void()> onBack, QWidget *parent = nullptr);
    ~BrowseScreen() override;

    MediaKind kind() const { return m_kind; }
    void setSearchFunction(SearchFunction search) { m_searchFunction = std::move(search); }

    // ---- What tests and the benchmark read ----
    Shown shown() const { return m_shown; }
    QWidget *special() const { return m_special; }
    const std::optional<QString> &group() const { return m_group; }
    const std::optional<QList<MediaItem>> &results() const { return m_results; }
    const std::optional<MediaItem> &selected() const { return m_selected; }
    // The list the body shows: the search results, else the chip's titles in the sort.
    QList<MediaItem> shownList();
    // How many times the filtered and sorted list was computed afresh.
    int itemsComputed() const { return m_itemsComputed; }
    int searchGeneration() const { return m_searchGen; }
    QPushButton *backButton() const { return m_back; }
    QLabel *countLabel() const { return m_count; }
    ViewButton *viewButton() const { return m_viewButton; }
    BrowseSortButton *sortButton() const { return m_sort; }
    QPushButton *refreshButton() const { return m_refresh; }
    TvTextField *searchField() const { return m_field; }
    QPushButton *clearButton() const { return m_clear; }
    bool fieldInHeader() const;
    QWidget *chipRow() const { return m_chipBox; }
    bool chipsShown() const;
    QList<FocusTile *> chips() const { return m_chips; }
    FocusTile *chip(const QString &key) const;
    // The body's state: "spinner", "error", "offer", "empty", "grid", "list" or "shelves".
    QString bodyKind() const { return m_bodyKind; }
    QString bodyText() const;
    DetailButton *retryButton() const { return m_retry; }
    BrowseView *view() const { return m_view; }

    // The chip of an id (none: All).
    void chooseGroup(std::optional<QString> group);
    // Every change of the search field.
    void search(const QString &text);
    // The My List action of a title: the dialog, then the toggle and its snack bar.
    QCoro::Task<void> showMyListAction(MediaItem item);
    QCoro::Task<void> chooseSort(VodSort sort);

public Q_SLOTS:
    // Shows the state as it stands now.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    AppState &state() const;
    void build();
    void firstLoad();
    QCoro::Task<void> loadAndPrepare();
    void showSpecial(Shown shown, const QString &key, const std::function<QWidget *()> &make);
    void refreshHeader(bool loaded);
    void placeField();
    void refreshChips(bool loaded);
    void refreshBody();
    void setBody(QWidget *body, const QString &kind);
    // The chip's titles in the sort, from the memo unless its key changed.
    const QList<MediaItem> &items();
    void select(const MediaItem &item);
    // Refresh and "Try again": a forced load, unless one this page started still runs.
    void forcedLoad();
    QCoro::Task<void> runSearch(QString text, int debounceRun);
    QCoro::Task<void> pickView();
    void pickSort();
    QString scrollKey(const QString &view) const;
    // Gives the page's first focus: the view's first title where it has one, else the chip in
    // force, else the search field.
    void takeFirstFocus();
    bool focusInPage() const;

    const MediaKind m_kind;
    const std::function<void()> m_onBack;
    SearchFunction m_searchFunction;

    // The page's state, kept while the shell keeps the page.
    std::optional<QString> m_group;
    QString m_query;
    int m_debounceRun = 0;
    std::optional<QList<MediaItem>> m_results;
    int m_searchGen = 0;
    QString m_itemsKey;
    QList<MediaItem> m_itemsMemo;
    std::optional<MediaItem> m_selected;
    int m_itemsComputed = 0;
    bool m_refreshing = false;
    bool m_loadAsked = false;
    bool m_built = false;
    bool m_firstFocusGiven = false;
    bool m_inRefresh = false;
    QHash<QString, int> m_offsets;

    Shown m_shown = Shown::own;
    QString m_specialKey;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_own = nullptr;
    QWidget *m_special = nullptr;

    QHBoxLayout *m_header = nullptr;
    QPushButton *m_back = nullptr;
    QWidget *m_backGap = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
    QWidget *m_countGap = nullptr;
    ViewButton *m_viewButton = nullptr;
    QWidget *m_fieldSlot = nullptr; // in the header
    QWidget *m_fieldRow = nullptr;  // under the header
    QWidget *m_fieldBox = nullptr;
    TvTextField *m_field = nullptr;
    QPushButton *m_clear = nullptr;
    BrowseSortButton *m_sort = nullptr;
    QPushButton *m_refresh = nullptr;
    QWidget *m_chipBox = nullptr;
    QScrollArea *m_chipScroll = nullptr;
    QHBoxLayout *m_chipLayout = nullptr;
    QList<FocusTile *> m_chips;
    QString m_chipsShown;
    QVBoxLayout *m_bodyColumn = nullptr;
    QWidget *m_body = nullptr;
    QString m_bodyKind;
    QString m_bodySignature;
    QLabel *m_bodyLabel = nullptr;
    DetailButton *m_retry = nullptr;
    BrowseView *m_view = nullptr;
    QPointer<AddSourceOffer> m_offer;
    std::unique_ptr<SignInServices> m_signIn;
};

// The Sort button of the browse header ("browse-sort", tooltip "Sort"): the sort icon and,
// unless compact, the label of the sort in force, both muted. UI thread only.
class BrowseSortButton final : public FocusTile
{
    Q_OBJECT
public:
    BrowseSortButton(std::function<void()> action, QWidget *parent = nullptr);
    void setFace(const QString &label, bool compact);
    const QString &label() const { return m_label; }
    bool compact() const { return m_compact; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    class Face;
    QString m_label;
    bool m_compact = false;
    Face *m_face;
};
