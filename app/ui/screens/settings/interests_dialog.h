#pragma once

#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <optional>

class QVBoxLayout;

// The interests dialog: the chosen interests in their order, numbered from 1, each with its
// tick and "Move up" and "Move down"; below a divider the interests not chosen, in the fixed
// order, ticking one puts it last. "Reset to default" puts back the region's default order and
// keeps the dialog open; "Save" closes with the order, "Cancel" or Back with none. The focus
// stays on the control that was used, or on the same interest's tick. UI thread only.
class InterestsDialog final : public OverlayBase
{
    Q_OBJECT
public:
    // The sixteen interests in their fixed order, as stored.
    static const QStringList &all();

    InterestsDialog(QStringList chosen, QStringList defaults, QWidget *parent = nullptr);

    // Shows the dialog over the context's page stack, named "interests-dialog", and waits.
    static QCoro::Task<std::optional<QStringList>> ask(QWidget *context, QStringList chosen, QStringList defaults);

    const QStringList &chosen() const { return m_chosen; }
    // Unticks a chosen interest or appends an unchosen one.
    void toggle(const QString &interest);
    // Moves a chosen interest one place (negative: up), stopping at the ends.
    void move(const QString &interest, int by);
    void reset();
    void close(std::optional<QStringList> order);

Q_SIGNALS:
    void answered(std::optional<QStringList> order);

private:
    void cancel() override { close(std::nullopt); }
    void rebuild(const QString &focusKey);

    QStringList m_chosen;
    QStringList m_defaults;
    QWidget *m_rows;
    QVBoxLayout *m_rowsColumn;
};
