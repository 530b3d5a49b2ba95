#pragma once

#include "models/media.h"
#include "ui/screens/films/vod_filter.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AddSourceOffer;
class AppState;
class HomeErrorBox;
class HomeTopBar;
class MediaRow;
class QScrollArea;
class QVBoxLayout;
class SignInServices;
class Spinner;
class VodTabs;

// The film home: one scrolling page of a header (the top bar over the hero carousel of upcoming
// films, or the top bar and the spotlight of featured titles, or with the flat look the top bar
// alone), the tab row, and the rows of resume points, My List, coming soon, the newest films and
// series and the largest categories. It starts the catalogue loads after its first frame and
// follows every change of the state and of the library, keeping the rows whose contents did not
// change (and so the focus and the strips' scroll). Focus entering the header or the tab row
// brings the page back to its top. UI thread only.
class HomeScreen final : public QWidget
{
    Q_OBJECT
public:
    // The header's form.
    enum class Header { flat, spotlight, hero };

    // goPage selects a destination by its position in the film destination list; browseFromHome
    // opens the Movies or Series destination of a kind.
    HomeScreen(std::function<void(int position)> goPage, std::function<void(MediaKind kind)> browseFromHome,
               QWidget *parent = nullptr);
    ~HomeScreen() override;

    Header header() const { return m_header; }
    VodFilter filter() const { return m_filter; }
    QScrollArea *scroll() const { return m_scroll; }
    HomeTopBar *topBar() const { return m_topBar; }
    VodTabs *tabs() const { return m_tabs; }
    QList<MediaRow *> rows() const;
    MediaRow *row(const QString &title) const;
    bool spinnerShown() const;
    bool errorShown() const;
    bool offerShown() const;
    HomeErrorBox *errorBox() const { return m_error; }
    // The featured titles of the spotlight.
    const QList<MediaItem> &featuredTitles() const { return m_featured; }
    // The hero carousel or the spotlight; none with the flat look.
    QWidget *headerSlot() const { return m_slot; }
    // How many times the rows were looked at afresh (a rebuild).
    int builds() const { return m_builds; }

public Q_SLOTS:
    // Shows the state as it stands now.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // One row as planned: its identity, what its cards depend on, and how to make it.
    struct Section
    {
        QString id;
        quint64 signature = 0;
        std::function<MediaRow *()> make;
    };

    AppState &state() const;
    void build();
    void firstLoads();
    void refreshHeader();
    QList<Section> sections();
    void placeRows(const QList<Section> &planned);
    void backToTop();
    void onFocus(QWidget *now);
    void retry();
    void chooseFilter(VodFilter filter);

    MediaRow *posterRow(const QString &title, QList<MediaItem> items, qreal strip, std::function<void()> seeAll,
                        std::function<std::optional<QString>(const MediaItem &)> caption = {});
    // Works out the rows' bands for the page's size and look: the room below the strips, and
    // whether the rows have bands at all.
    void planBands(qreal poster);
    std::optional<std::pair<int, int>> bandOf(int reach) const;

    const std::function<void(int)> m_goPage;
    const std::function<void(MediaKind)> m_browseFromHome;
    VodFilter m_filter = VodFilter::all;
    Header m_header = Header::flat;
    std::optional<std::pair<Header, bool>> m_shownHeader; // with the wide flag
    bool m_built = false;
    bool m_loadsAsked = false;
    bool m_againAsked = false;
    int m_builds = 0;
    QList<MediaItem> m_featured;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_headerBox = nullptr;
    QVBoxLayout *m_headerColumn = nullptr;
    HomeTopBar *m_topBar = nullptr;
    QWidget *m_slot = nullptr;
    VodTabs *m_tabs = nullptr;
    QWidget *m_spinner = nullptr;
    HomeErrorBox *m_error = nullptr;
    QWidget *m_offerBox = nullptr;
    AddSourceOffer *m_offer = nullptr;
    std::unique_ptr<SignInServices> m_signIn;
    QVBoxLayout *m_rowsColumn = nullptr;
    QWidget *m_tail = nullptr; // the room after the rows
    // The room every row's band keeps below its strip, none while the rows have no bands, and
    // what a lit poster's and resume card's skins reach beyond their boxes.
    std::optional<int> m_bandBelow;
    int m_posterReach = 0;
    int m_continueReach = 0;
    QPointer<QWidget> m_lastFocus; // inside the page
    QList<QPair<Section, MediaRow *>> m_rows;
};
