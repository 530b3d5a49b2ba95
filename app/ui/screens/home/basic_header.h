#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class AppState;
class FocusSlot;
class FocusTile;
class NamedControls;
class QHBoxLayout;
class QLabel;
class ViewButton;

// What the basic and pathway headers show at the page width W (units).
struct BasicHeaderPlan
{
    bool wordmark = false;    // W >= 360
    bool title = false;       // W >= 700: the divider and the layout title
    double afterTitle = 6;    // 18 from 700
    bool clock = false;       // W >= 900
    double afterClock = 8;    // 14 with the clock
    QString kidsLabel;        // "Kids mode" from 900, "Kids" from 700, else none
    double viewGap = 6;       // 10 from 526, before and after the View button
    bool viewCompact = true;  // below 700

    static BasicHeaderPlan at(double width);
    bool operator==(const BasicHeaderPlan &) const = default;
};

// The time of day as the basic header shows it: the interface language's short time form, or
// "HH:mm" with the 24-hour clock on.
QString basicClockText(const QDateTime &time, bool clock24);

// The header row of the pathway and basic layouts, built from its eight inputs; it works with
// the page width W, the smaller of the window width and its own width plus twice the gutter,
// and sets itself again when that changes. The clock and the "clock24" setting are read at
// every refresh. UI thread only.
class BasicHeader final : public QWidget
{
    Q_OBJECT
public:
    struct Inputs
    {
        QString accountName;
        QString accountDetail; // second line of the profile chip
        std::function<void()> openUsers;
        std::function<void()> openSettings;
        std::function<void()> kids;
        FocusSlot *profileFocus = nullptr; // the profile chip binds to it
        QString layoutTitle;               // English
        bool showSettings = true;
    };

    explicit BasicHeader(Inputs inputs, QWidget *parent = nullptr);
    ~BasicHeader() override;

    // The account texts change with the state; the rest stays.
    void setAccount(const QString &name, const QString &detail);
    void refresh(AppState &state);

    // W as last measured, and what it gives.
    double pageWidth() const { return m_width; }
    const BasicHeaderPlan &plan() const { return m_plan; }
    QWidget *wordmark() const { return m_wordmark; }
    QWidget *titleLabel() const;
    FocusTile *profileChip() const { return m_profile; }
    // What the profile chip draws: the avatar's letter, the name beside it and whether the
    // name block is shown at the chip's width.
    QString profileLetter() const;
    QString profileName() const;
    bool profileShowsText() const;
    QString clock() const;
    FocusTile *kidsButton() const { return m_kids; }
    ViewButton *viewButton() const { return m_view; }
    FocusTile *settingsButton() const { return m_settings; }
    // The control as placed: itself, or its captioned column.
    QWidget *placed(const QWidget *control) const;

    // Never wider than the page gives: on a narrow page the row is squeezed, not the page widened.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    double measure() const;
    void apply();
    void placeControls();

    Inputs m_inputs;
    QPointer<AppState> m_state;
    double m_width = 0;
    BasicHeaderPlan m_plan;
    bool m_placed = false;
    bool m_placedCompact = true;
    bool m_placedCaptions = false;
    bool m_placedPhone = false;

    QHBoxLayout *m_row;
    QWidget *m_wordmark;
    QWidget *m_titleBox;
    QWidget *m_afterTitle;
    FocusTile *m_profile;
    QLabel *m_clock;
    QWidget *m_afterClock;
    QWidget *m_controls;
    std::unique_ptr<NamedControls> m_named;
    FocusTile *m_kids;
    ViewButton *m_view = nullptr;
    FocusTile *m_settings = nullptr;
};
