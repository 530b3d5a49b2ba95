#pragma once

#include <QObject>

class QAbstractScrollArea;
class QScrollArea;
class QWidget;

// The scroll behaviour of the whole application: any pointer may drag content, lists bounce back
// after an overscroll on phones and tablets only, a vertical wheel scrolls a horizontal row, and
// arrow keys are left to the focus policy instead of scrolling. UI thread only.
class LuroScrollBehavior : public QObject
{
    Q_OBJECT
public:
    // Gives one scroll area the behaviour (once).
    static void apply(QAbstractScrollArea *area);
    // Gives it to every scroll area of the application as it is shown.
    static void installEverywhere();

    // Whether the area scrolls sideways only (the wheel rule applies).
    static bool isHorizontal(const QAbstractScrollArea *area);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit LuroScrollBehavior(QObject *parent) : QObject(parent) {}
};

// A frameless, see-through vertical scroll area over rows that move the focus by the arrow-key
// rule (the rows are wrapped in a TvGroup); it takes no focus itself and shows no horizontal bar.
QScrollArea *tvRowScroll(QWidget *rows, QWidget *parent = nullptr);
