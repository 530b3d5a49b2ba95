#pragma once

#include "models/media.h"
#include "services/kids/kids_shows.h"
#include "ui/screens/kids/kids_skin.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class AppState;
class FocusTile;
struct KidsCardFields;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;
class VirtualGrid;
class VirtualList;
class VirtualView;

// What the Kids shell asks of the child's favourites page.
class KidsFavouritesCalls
{
public:
    virtual ~KidsFavouritesCalls() = default;
    // Closes an open folder; false when none was open.
    virtual bool leaveFolder() = 0;
    virtual void focusFirst() = 0;
    // Adds content for the child; verifiedPin: the household PIN a grown-up has just passed.
    virtual QCoro::Task<void> addContent(std::optional<QString> verifiedPin) = 0;
};

// One card of the favourites page.
struct KidsFavouriteEntry
{
    enum class Type { category, item, show, video };
    Type type = Type::item;
    Category category{};
    std::optional<MediaItem> item{};
    KidsShow show{};
    int showIndex = 0; // among the show folders
    QString link{};    // a saved video
};

// The "My stars" page of Kids mode: what a grown-up added for the current child (category
// folders, favourite items, show folders and single saved videos) as big cards built only as
// they scroll into view, with category and show folders opened in place, and the add-content
// run through which a grown-up adds content on this device. UI thread only.
class KidsFavourites final : public QWidget, public KidsFavouritesCalls
{
    Q_OBJECT
public:
    static constexpr int kCardMaxWidth = 190;
    static constexpr int kGap = 16;

    explicit KidsFavourites(const KidsSkin &skin, QWidget *parent = nullptr);
    ~KidsFavourites() override;

    bool leaveFolder() override;
    void focusFirst() override;
    QCoro::Task<void> addContent(std::optional<QString> verifiedPin) override;

    // What is listed now, and what the top level lists, for the state given.
    const QList<KidsFavouriteEntry> &entries() const { return m_entries; }
    static QList<KidsFavouriteEntry> topLevel(AppState &state, const QString &scope);
    static QList<KidsFavouriteEntry> categoryItems(AppState &state, const Category &category);

    const std::optional<Category> &openCategory() const { return m_openCategory; }
    const std::optional<QString> &openShow() const { return m_openShow; }
    bool busy() const { return m_busy; }
    // The grid in use (vertical grid, or the sideways row on a low screen) and its card at a
    // position, when built.
    VirtualView *view() const;
    FocusTile *cardAt(int index) const;
    QPushButton *leaveButton() const { return m_leave; }
    QLabel *emptyText() const { return m_empty; }
    // The card's fields at a position (built or not).
    KidsCardFields fieldsAt(int index) const;
    // OK on a card, as the card's action runs it.
    void choose(int index);
    // Counts the page's rebuilds (for the benchmark).
    int rebuilds() const { return m_rebuilds; }

    Q_INVOKABLE void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Run;
    void enterShow(const QString &show);
    void enterCategory(const Category &category);
    void layoutFor(QSize size);
    void applyCellSize();
    void bindCard(FocusTile *tile, int index);
    void afterFrame(std::function<void()> step);
    QCoro::Task<void> openVideo(QString link);
    QCoro::Task<void> runAdd(std::shared_ptr<Run> run, std::optional<QString> verifiedPin);
    bool runCurrent(const Run &run) const;
    QString scopeNow() const;

    KidsSkin m_skin;
    std::optional<QString> m_scopeSeen;
    bool m_busy = false;
    std::optional<Category> m_openCategory;
    std::optional<QString> m_openShow;
    std::optional<QString> m_lastShow;
    int m_savedOffset = 0;
    QList<KidsFavouriteEntry> m_entries;
    int m_rebuilds = 0;
    bool m_subscribed = false;
    bool m_low = false;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_topSpace = nullptr;
    QPushButton *m_leave = nullptr;
    QLabel *m_folderTitle = nullptr;
    VirtualGrid *m_grid = nullptr;
    VirtualList *m_row = nullptr;
    QLabel *m_empty = nullptr;
    std::shared_ptr<Run> m_run;
};
