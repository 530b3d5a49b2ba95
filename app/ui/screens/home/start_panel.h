#pragma once

#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class FocusSlot;

// One button of the start panel: the icon (24 units), a gap of 10 and the label (16 units,
// weight 800, may wrap) in a box at least 56 units high, corners of 14, growing to 1.03 when
// focused. The primary one, and any focused one, is filled and bordered in the accent with the
// on-accent colour; the others are a dark translucent fill with a thin grey border. The primary
// one takes the focus first. UI thread only.
class StartChoice final : public FocusTile
{
    Q_OBJECT
public:
    StartChoice(Glyph icon, QString label, std::function<void()> action, bool primary, QWidget *parent = nullptr);

    bool primary() const { return m_primary; }
    const QString &label() const { return m_label; }
    // Whether it is drawn in the accent (primary or focused).
    bool filled() const;

private:
    class Face;

    QString m_label;
    bool m_primary;
};

// The start panel ("start-here") shown while the examples run: a heading, a line about the
// examples and three choices, "start-watch", "start-add-service" and "start-children", in a
// wrapping row. Up from any choice goes to the control of `up` while one is bound and shown.
// UI thread only.
class StartHere final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> watch;
        std::function<void()> addService;
        std::function<void()> children;
    };

    StartHere(Actions actions, FocusSlot *up, bool autofocus, QWidget *parent = nullptr);

    QList<StartChoice *> choices() const { return m_choices; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    FocusSlot *m_up;
    QList<StartChoice *> m_choices;
};
