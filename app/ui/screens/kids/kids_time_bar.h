#pragma once

#include "ui/screens/kids/kids_skin.h"

#include <QWidget>

class QLabel;

// Colours of the time views.
namespace KidsTimeColours {
inline constexpr QRgb amber = 0xFFFFB020;
inline constexpr QRgb darkBrown = 0xFF3D2200;
inline constexpr QRgb sun = 0xFFFFD54A;
inline constexpr QRgb paleMoon = 0xFFE6E9FF;
inline constexpr QRgb darkGlass = 0xFF0B1030;
} // namespace KidsTimeColours

// The minutes-left bar, "kids-time-bar": a panel 250 wide holding a track from a sun to a moon,
// the look's marker placed along it at the share of the day's time that has run (a white dot
// of half its size when the picture cannot be loaded), and the one-line label below it. Dark
// glass with a white label while more than 5 minutes are left, amber with dark brown after.
// Lets pointer input pass. UI thread only.
class KidsTimeBar final : public QWidget
{
    Q_OBJECT
public:
    KidsTimeBar(const KidsSkin &skin, int minutesLeft, int dailyMinutes, QWidget *parent = nullptr);

    void setValues(int minutesLeft, int dailyMinutes);
    void setSkin(const KidsSkin &skin);
    // "1 minute left" or "{0} minutes left", translated.
    static QString labelFor(int minutesLeft);
    QString label() const { return labelFor(m_minutesLeft); }
    // 5 minutes or fewer left.
    bool nearlyDone() const { return m_minutesLeft <= 5; }
    double progress() const;
    QWidget *marker() const;
    // The track's ends, the sun's and the moon's centres, in the bar's coordinates.
    QPointF sunCentre() const;
    QPointF moonCentre() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Marker;
    void placeMarker();

    KidsSkin m_skin;
    int m_minutesLeft;
    int m_dailyMinutes;
    Marker *m_marker;
};

// The nearly-done bubble, "kids-time-warning": amber glass at most 460 wide with the look's buddy
// picture (a clock when it cannot be loaded) and its nearly-done line in dark brown, at most two
// lines. UI thread only.
class KidsTimeWarning final : public QWidget
{
    Q_OBJECT
public:
    explicit KidsTimeWarning(const KidsSkin &skin, QWidget *parent = nullptr);

    void setSkin(const KidsSkin &skin);
    QLabel *line() const { return m_line; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    KidsSkin m_skin;
    QLabel *m_line;
};

// The time chip of the Kids shell: the bar and, with 5 minutes or fewer left, the warning below
// it, aligned to the right. Pointer input passes through. UI thread only.
class KidsTimeOverlay final : public QWidget
{
    Q_OBJECT
public:
    KidsTimeOverlay(const KidsSkin &skin, int minutesLeft, int dailyMinutes, bool last, QWidget *parent = nullptr);

    void setValues(const KidsSkin &skin, int minutesLeft, int dailyMinutes);
    KidsTimeBar *bar() const { return m_bar; }
    KidsTimeWarning *warning() const { return m_warning; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    KidsTimeBar *m_bar;
    KidsTimeWarning *m_warning;
};
