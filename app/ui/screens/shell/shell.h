#pragma once

#include "ui/kit/widgets/camera_cutout.h"
#include "ui/screens/shell/destinations.h"
#include "ui/screens/shell/shell_services.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

class AppState;
class BottomBar;
class QLabel;
class QStackedWidget;
class SideRail;
class TopBar;

// What the shell does first, by the setting "startup" (nothing in film mode or Kids mode).
enum class StartEntry { home, live, last };
StartEntry startEntry(const QString &mode, bool kidsMode, const QString &startup);

// The main frame: the destinations of the form factor and mode with their pages (built on their
// first visit and kept while the list stays), the side rail, bottom bar and top bar, the Back
// rules at the root, start-up on the chosen entry, requests to open Live TV, the hand-over to
// and from Kids mode and the guide time offer. It must be made under an AppScope and is the
// first page of its Navigator. UI thread only.
class Shell final : public QWidget
{
    Q_OBJECT
public:
    // The services must outlive the shell.
    Shell(ShellServices &services, QWidget *parent);
    ~Shell() override;

    int index() const { return m_index; }
    const QList<Destination> &destinations() const { return m_dests; }
    QString mode() const { return m_mode; }
    bool exitArmed() const { return m_exitArmed; }
    bool filmHome() const;
    bool railShown() const;
    bool barShown() const;
    bool topBarShown() const;
    // The built page of a position, or null.
    QWidget *pageAt(int position) const;
    SideRail *rail() const { return m_rail; }
    BottomBar *bar() const { return m_bar; }
    TopBar *topBar() const { return m_top; }
    // The display features the rail steps around (none on desktop platforms).
    void setDisplayFeatures(QList<DisplayFeature> features);

    void select(int position);
    void switchMode(const QString &mode);
    void openLive(const QString &view, std::optional<QString> group);
    void browseFromHome(MediaKind kind);
    // Starts the outside app; unless it opened, a dialog says it is not installed.
    QCoro::Task<void> openApp(ExternalApp app);
    // Selects the first destination with the label, when there is one.
    void selectLabel(const QString &label);
    // The Back rules at the root.
    void back();

public Q_SLOTS:
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    AppState &state() const;
    void buildDests();
    void resetDests();
    void ensureSlots();
    void lookAtGuideClock();
    void onLiveRequest();
    void armExit();
    void showNotice(const QString &text);
    void place();
    QCoro::Task<void> startUp();
    QCoro::Task<void> openLast();
    QCoro::Task<void> signInAndSelect(int position);
    QCoro::Task<void> addVodLogin();
    QCoro::Task<void> exitKids(bool authorised);
    QCoro::Task<void> disarmLater(quint64 generation);
    QCoro::Task<void> hideNoticeLater(quint64 generation);
    ShellPageOps pageOps();
    void runAction(DestAction action);

    ShellServices &m_services;
    QPointer<AppState> m_state;
    int m_index = 0;
    QList<Destination> m_dests;
    bool m_destsBuilt = false;
    QString m_mode;
    QSet<int> m_visited{0};
    bool m_exitArmed = false;
    quint64 m_exitGeneration = 0;
    quint64 m_noticeGeneration = 0;
    bool m_kidsShown = false;
    bool m_plainFrame = false;
    bool m_resetQueued = false;
    QSet<int> m_offersShown;
    QList<DisplayFeature> m_features;

    QWidget *m_frame;
    QStackedWidget *m_stack;
    QList<QPointer<QWidget>> m_pages; // one slot per destination; null until built
    SideRail *m_rail;
    BottomBar *m_bar;
    TopBar *m_top;
    QLabel *m_notice;
    QPointer<QWidget> m_kidsFrame;
    QWidget *m_backdrop;
};
