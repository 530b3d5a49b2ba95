#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QHBoxLayout;
class ViewButton;
class QWidget;

// The two small rules the home headers share. UI thread only.
namespace HomeHeaders {

// Design units as whole pixels.
int px(double units);

// Whether the window is narrower than 600 units.
bool phoneHeader(const QWidget *context);
// Whether buttons carry captions: not on a TV, and only while the screen's shortest side is
// below 600 units.
bool captioned();
// The button itself, or, while captioned(), a column of the button centred in a box 46 units
// high (phone header) or 56, a gap of 2 and the translated label as a small caption (object
// name "caption", hidden from accessibility). The button is reparented into the column.
QWidget *named(const QWidget *context, const QString &label, QWidget *button);
// The caption under a button made by named(), or null.
QString captionOf(const QWidget *named);
// Opens the dialog and awaits it, then gives the focus back to the control that had it before,
// when it is still shown.
QCoro::Task<void> refocusAfter(std::function<QCoro::Task<void>()> open);
// The headers' View button in the form asked, running pickHomeView over the context: the
// current one while its form matches, else a new one in the parent (the old one deleted).
ViewButton *homeViewButton(ViewButton *current, bool compact, QWidget *context, QWidget *parent);

} // namespace HomeHeaders

// The controls at the end of a header row, each placed through named(). The row is made again
// when the captions or the button box change; the controls themselves stay, and the one that had
// the focus takes it back. UI thread only.
class NamedControls final
{
public:
    // host: the widget the row lies in.
    explicit NamedControls(QWidget *host) : m_host(host) {}

    // Takes the kept controls out of the old row and starts a new, empty one.
    void restart(const QList<QWidget *> &kept);
    // The button through named(), or a plain widget, or a gap of the units named so it can be
    // found again (its width set later).
    void add(const QWidget *context, const QString &label, QWidget *button);
    void addPlain(QWidget *widget);
    QWidget *addGap(const QString &name, double units);
    // Gives the focus back to the control that had it at restart(), when it is still shown.
    void finish();

    QWidget *placed(const QWidget *control) const;
    QWidget *gapNamed(const QString &name) const;

private:
    QWidget *m_host;
    QHBoxLayout *m_row = nullptr;
    QList<QWidget *> m_wrappers;
    QList<QWidget *> m_gaps;
    QPointer<QWidget> m_focus;
};
