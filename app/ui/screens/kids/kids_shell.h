#pragma once

#include "platform/cancel_token.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/screens/kids/kids_skin.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

class AppState;
class FocusTile;
class KidsFavourites;
class KidsFocusOutline;
class KidsTimeFinished;
class KidsTimeOverlay;
class KidsWorldButton;
class QPushButton;

// One world of Kids mode: its id, the label used as tooltip, and the world button's label, icon
// and colour variant.
struct KidsSection
{
    QString id;
    QString label;
    QString buttonLabel;
    Glyph icon;
    int variant;

    // The five in the fixed page order: home, live, vod, fav, recent.
    static const QList<KidsSection> &all();
    static const KidsSection *of(const QString &id);
};

// The frame of Kids mode, shown by the navigation shell in place of its own while Kids mode is
// on: the look's scene, the top bar (Home, search, the time chip, Grown-ups), the sections' pages
// (each built on its first visit and kept) and the row of world buttons. It counts a minute of
// use at once and then every 60 seconds, shows the finished page in place of everything once the
// time rules stop Kids mode (closing what lies above it but what a grown-up opened behind the
// PIN), keeps Back inside Kids mode and runs the grown-ups entry with its 120-second PIN grace.
// It rebuilds on every change of the state. UI thread only.
class KidsShell final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kUsageTick{60};
    static constexpr std::chrono::seconds kGrace{120};

    // onExit: leaves Kids mode without asking the PIN again.
    explicit KidsShell(std::function<void()> onExit, QWidget *parent = nullptr);
    ~KidsShell() override;

    // The sections offered now, "home" first, in the fixed order.
    static QStringList offeredSections(const AppState &state);
    // Marks a page or dialog a grown-up opened behind the PIN (adding content): the finished
    // page leaves it open.
    static void markBehindPin(QWidget *widget);

    const QStringList &offered() const { return m_offered; }
    const QString &base() const { return m_base; }
    const QString &currentSection() const { return m_current; }
    const QSet<QString> &visited() const { return m_visited; }
    bool followsBase() const { return m_followBase; }
    // The built page of a section, or null.
    QWidget *page(const QString &id) const;
    KidsFavourites *favourites() const;
    bool finishedShown() const;
    KidsTimeFinished *finishedPage() const { return m_finished; }
    QWidget *frame() const { return m_frame; }
    const QList<KidsWorldButton *> &worldButtons() const { return m_worldButtons; }
    KidsTimeOverlay *timeOverlay() const { return m_timeOverlay; }
    QWidget *unlimitedPill() const;
    FocusTile *homeTile() const { return m_home; }
    bool narrow() const { return width() < 600; }
    bool isShort() const { return height() < 480 && !narrow(); }

    void openSection(const QString &id);
    // The grown-ups entry: the PIN unless the grace holds, then the grown-ups dialog.
    QCoro::Task<void> grownUpsEntry();
    bool graceActive() const;
    // Minutes of use being stored now.
    int usageWritesPending() const { return m_usageWrites; }
    const std::optional<QDateTime> &graceEnd() const { return m_graceEnd; }

    Q_INVOKABLE void refresh();

public Q_SLOTS:
    // Any state but active clears the grace.
    void applicationStateChanged(Qt::ApplicationState state);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class Scene;
    class HomeFace;
    class UnlimitedPill;

    void start();
    void place();
    void showFinished();
    void hideFinished();
    void updateChip(const std::optional<int> &minutesLeft);
    void updateButtons();
    void updatePages();
    QWidget *makePage(const QString &id);
    QString scopeNow() const;
    bool behindPin(QWidget *widget) const;
    void queueSweep();
    void sweepAbove();
    void focusFrame();
    void focusAfterDialog();
    QCoro::Task<void> countUsage(CancelToken token);
    QCoro::Task<void> countMinute();
    QCoro::Task<void> askFavouritesFocus(bool whileFollowing);
    QCoro::Task<void> renewGrace();
    QCoro::Task<void> leaveAfterPin();
    qreal buttonSize() const;

    std::function<void()> m_onExit;
    AppState *m_state = nullptr;
    KidsSkin m_skin;
    QStringList m_offered{QStringLiteral("home")};
    QString m_base = QStringLiteral("home");
    QString m_current = QStringLiteral("home");
    QSet<QString> m_visited{QStringLiteral("home")};
    bool m_followBase = true;
    bool m_allowed = true;
    bool m_started = false;
    bool m_entryRunning = false;
    bool m_sweepQueued = false;
    int m_usageWrites = 0;
    std::optional<QDateTime> m_graceEnd;
    QString m_graceScope;
    CancelSource m_cancel;

    Scene *m_scene;
    QWidget *m_sceneHolder;
    QWidget *m_frame;
    FocusTile *m_home;
    QWidget *m_searchArea;
    QPushButton *m_search;
    KidsFocusOutline *m_searchOutline;
    QPushButton *m_parentButton;
    KidsFocusOutline *m_parentOutline;
    UnlimitedPill *m_pill;
    KidsTimeOverlay *m_timeOverlay = nullptr;
    QWidget *m_pageArea;
    std::array<QPointer<QWidget>, 5> m_pages;
    QPointer<KidsFavourites> m_favourites;
    QList<KidsWorldButton *> m_worldButtons;
    QString m_buttonsKey;
    QString m_barLook; // the look the top bar's buttons were styled for
    KidsTimeFinished *m_finished = nullptr;
};
