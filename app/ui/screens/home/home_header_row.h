#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class AppState;
class ClampedLabel;
class FocusTile;
class NamedControls;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class TvGroup;
class ViewButton;
class WrapLayout;

// What the home header shows at a screen width W (units), in the tile or picture layouts.
struct HomeHeaderPlan
{
    bool wordmark = false;    // not wide and W >= 360
    bool settings = false;    // not wide
    bool clock = false;       // W >= 505
    bool viewCompact = false; // compact or W < 1000
    bool kidsLabel = false;   // not compact and W >= 1000
    bool phone = false;       // W < 600
    bool date = false;        // neither compact nor a picture layout
    double greetingSize = 28; // 17 phone, 20 compact, 23 picture layout
    int greetingLines = 2;    // 4 on a phone
    double greetingLineHeight = 1.2;
    double clockSize = 30;    // 20 compact
    double afterKids = 18;    // 10 compact

    static HomeHeaderPlan at(double width, bool pictureLayout);
    bool operator==(const HomeHeaderPlan &) const = default;
};

// The top row of the home in its tile and picture layouts: the wordmark, the greeting and the
// date, in the picture layouts the account chips and the users tile ("home-usernames", a focus
// group of its own), the View button, the Kids button, the clock and Settings. The clock and
// the date are read at every refresh; the controls stay and are set again in place, so the
// focus stays where it was. UI thread only.
class HomeHeader final : public QWidget
{
    Q_OBJECT
public:
    HomeHeader(std::function<void()> onUsers, std::function<void()> onSettings, std::function<void()> onKids,
               QWidget *parent = nullptr);
    ~HomeHeader() override;

    // The names of the account chips: the first four TV account rows while extra accounts are
    // in use, else "demo" while the examples run, else the user name; empty names dropped.
    static QStringList chipNames(const AppState &state);

    void refresh(AppState &state, bool pictureLayout);

    const HomeHeaderPlan &plan() const { return m_plan; }
    QString greeting() const;
    QString date() const;
    QString clock() const;
    // The texts of the shown chips ("Username: " and the name).
    QStringList chips() const;
    QWidget *wordmark() const { return m_wordmark; }
    QWidget *chipGroup() const;
    FocusTile *usersTile() const { return m_usersTile; }
    ViewButton *viewButton() const { return m_view; }
    FocusTile *kidsButton() const { return m_kids; }
    FocusTile *settingsButton() const { return m_settings; }
    QWidget *clockLabel() const;
    // The control as placed: itself, or its captioned column.
    QWidget *placed(const QWidget *control) const;

    // Never wider than the page gives: on a narrow page the row is squeezed, not the page widened.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply();
    void placeControls();
    void setGreetingStyle();
    void setChips(const QStringList &names);

    std::function<void()> m_onUsers;
    std::function<void()> m_onSettings;
    std::function<void()> m_onKids;
    QPointer<AppState> m_state;
    bool m_picture = false;
    HomeHeaderPlan m_plan;
    bool m_placed = false;
    HomeHeaderPlan m_placedPlan;
    bool m_placedCaptions = false;

    QHBoxLayout *m_row;
    QWidget *m_wordmarkBox;
    QWidget *m_wordmark;
    QVBoxLayout *m_texts;
    ClampedLabel *m_greeting = nullptr;
    QLabel *m_date;
    TvGroup *m_chipGroup;
    QWidget *m_chipLine;
    WrapLayout *m_chipWrap;
    QList<QWidget *> m_chips;
    FocusTile *m_usersTile;
    QWidget *m_controls;
    std::unique_ptr<NamedControls> m_named;
    ViewButton *m_view = nullptr;
    FocusTile *m_kids;
    QLabel *m_clock;
    FocusTile *m_settings;
};
