#pragma once

#include "services/link/link_types.h"
#include "ui/screens/kids/kids_skin.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class FocusTile;
class TvTextField;
class Voice;

// What the opener of the content browser gives it: the request function, the profile and account
// it adds to every command, the device's label, whether the content is a child's, library mode
// (search and play) or add mode (browse and add), whether voice search starts at once, and the
// picture of an item's key (null: none).
struct ContentBrowserArgs
{
    std::function<QCoro::Task<LinkReply>(QJsonObject request)> request;
    QString profileId;
    QString accountId;
    QString deviceLabel;
    bool kidsMode = false;
    bool searchAvailable = true; // library mode
    bool startVoice = false;
    std::function<QWidget *(const QString &key, QWidget *parent)> picture;
    // The title instead of the mode's own ("Add to Mia’s favourites" on the TV's kids page).
    std::optional<QString> title{};
    // The look of the PIN dialog an add-mode command may need.
    std::optional<KidsSkin> skin{};
    // Closes whatever holds the panel; none: the sheet around it.
    std::function<void()> onClose{};
    // Voice input; none: the platform's.
    std::shared_ptr<Voice> voice{};
};

// One panel over a device's content library, reached only through the request function: in add
// mode a parent browses Live TV, films and series by category or by search and adds titles or
// whole categories; in library mode anyone searches what the profile may watch and plays it.
// One command runs at a time. UI thread only.
class RemoteContentBrowser final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPageStep = 40;
    static constexpr int kCategoryStep = 50;
    static constexpr qint64 kMaxOffset = 1'000'000;
    static constexpr int kMaxQuery = 100;
    static constexpr int kLoadingRepeats = 8;

    explicit RemoteContentBrowser(ContentBrowserArgs args, QWidget *parent = nullptr);
    ~RemoteContentBrowser() override;

    bool libraryMode() const { return m_args.searchAvailable; }
    bool busy() const { return m_busy; }
    const QString &kind() const { return m_kind; }
    QString query() const;
    QString status() const { return m_statusText; }
    bool browsing() const { return m_browsing; }
    qint64 offset() const { return m_offset; }
    qint64 categoryOffset() const { return m_categoryOffset; }
    bool voiceAvailable() const { return m_voiceAvailable; }
    const std::optional<QString> &openedCategory() const { return m_opened; }
    const QString &openedCategoryName() const { return m_openedName; }
    const QList<QJsonObject> &items() const { return m_items; }
    const QList<QJsonObject> &categories() const { return m_categories; }
    // The keys of the results shown.
    QStringList keys() const;

    TvTextField *field() const { return m_field; }
    QWidget *firstFocus() const;
    // The button of a result card ("Add", "Added" or "Play"); null when not shown.
    QPushButton *cardButton(const QString &key) const;
    // The opening button of a category tile (none: the "All" tile) and its "Add category".
    QPushButton *categoryButton(const std::optional<QString> &id) const;
    QPushButton *categoryAddButton(const QString &id) const;
    int resultColumns() const;
    int categoryColumns() const;

    // The actions, as the panel's buttons run them.
    void search();
    // Types the text into the search field and searches.
    void search(const QString &text);
    void setKind(const QString &kind);
    void openCategory(const std::optional<QString> &id, const QString &name);
    void showCategories();
    void page(int direction);
    void categoryPage(int direction);
    void addItem(const QString &key);
    void playItem(const QString &key);
    // Asks "Add {0}?" and adds the category on "Add category".
    void confirmAddCategory(const QString &id, const QString &name);
    void voiceSearch();
    void close();

    // Runs one command (with "profile" and "account" added) as the panel does; ignored while
    // busy. A failure of the request function reaches the caller after busy is cleared.
    QCoro::Task<void> run(QJsonObject command);
    QCoro::Task<void> listen();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QJsonObject searchCommand(qint64 offset, bool browse) const;
    QCoro::Task<LinkReply> send(QJsonObject command);
    QCoro::Task<void> askVoice();
    QCoro::Task<void> addCategoryAfterAsking(QString id, QString name);
    void apply(const QJsonObject &command, const LinkReply &reply);
    void fail(const QString &why);
    void setBusy(bool on);
    void setStatus(const QString &text);
    void runDetached(QJsonObject command);
    void rebuild();
    void updateControls();
    void rebuildCategories();
    void rebuildResults();
    QWidget *resultCard(const QJsonObject &item, QWidget *parent);
    QWidget *categoryTile(const std::optional<QString> &id, const QString &name, bool added, QWidget *parent);
    void scrollToTop();
    bool gone() const { return m_closed; }

    ContentBrowserArgs m_args;
    std::shared_ptr<Voice> m_voice;
    QString m_kind = QStringLiteral("movie");
    QString m_statusText;
    bool m_busy = false;
    bool m_closed = false;
    bool m_voiceAvailable = false;
    bool m_voiceAsked = false;
    QList<QJsonObject> m_items;
    QList<QJsonObject> m_categories;
    std::optional<QString> m_opened;
    QString m_openedName;
    bool m_browsing = false;
    qint64 m_offset = 0;
    bool m_hasMore = false;
    qint64 m_categoryOffset = 0;
    bool m_moreCategories = false;
    int m_builtResultColumns = 0;
    int m_builtCategoryColumns = 0;

    QPointer<QWidget> m_focusBeforeBusy;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QList<QPushButton *> m_kindButtons;
    QPushButton *m_voiceButton = nullptr;
    TvTextField *m_field = nullptr;
    QPushButton *m_searchButton = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_categoryGrid = nullptr;
    QGridLayout *m_categoryLayout = nullptr;
    QWidget *m_categoryPaging = nullptr;
    QPushButton *m_previousCategories = nullptr;
    QPushButton *m_moreCategoriesButton = nullptr;
    QWidget *m_resultsHeader = nullptr;
    QPushButton *m_backToCategories = nullptr;
    QLabel *m_openedLabel = nullptr;
    QPushButton *m_addOpened = nullptr;
    QWidget *m_resultGrid = nullptr;
    QGridLayout *m_resultLayout = nullptr;
    QWidget *m_paging = nullptr;
    QPushButton *m_previous = nullptr;
    QLabel *m_pageLabel = nullptr;
    QPushButton *m_next = nullptr;
    QList<QPair<QString, QPushButton *>> m_cardButtons;
    QList<QPair<std::optional<QString>, QPushButton *>> m_categoryButtons;
    QList<QPair<QString, QPushButton *>> m_categoryAddButtons;
};
