#pragma once

#include "state/live_groups.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>

#include <functional>

class FocusTile;

// The horizontal row of group chips of the simple view, one chip per group in list order. The
// chip of the shown group is filled with the deep accent; a locked group carries a padlock. The
// chips are made once per group id and kept while the group stays listed, so focus survives the
// view's rebuilds. UI thread only.
class SimpleGroupRow final : public QScrollArea
{
    Q_OBJECT
public:
    explicit SimpleGroupRow(QWidget *parent = nullptr);

    // Chosen: OK, click or tap on a chip. Focused: a chip gained focus.
    void setActions(std::function<void(const QString &id)> chosen, std::function<void(const QString &id)> focused);
    void setGroups(const QList<LiveGroup> &groups, const QString &shown, int height);
    FocusTile *chip(const QString &id) const { return m_chips.value(id); }
    const QList<LiveGroup> &groups() const { return m_groups; }
    // The row's content, which sees the keys its chips leave.
    QWidget *content() const { return widget(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeChips(int height);

    QList<LiveGroup> m_groups;
    QString m_shown;
    QHash<QString, FocusTile *> m_chips;
    std::function<void(const QString &)> m_chosen;
    std::function<void(const QString &)> m_focused;
};
