#pragma once

#include "ui/kit/widgets/virtual_list.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The buttons a row of an order list can carry, in the order they stand.
enum class OrderButton { tick, up, down, top, channels, lock };

// One row of an order list, found again by its key after the list changes.
struct OrderRow
{
    QString key;
    QString name;
    QString lead;                  // the position shown before the name; empty for none
    std::optional<bool> ticked;    // a tick box at the leading side when set
    bool muted = false;            // the name in the muted colour
    std::optional<bool> locked;    // a lock button at the end when set
};

// The list of the group manager and of the channel order page: one painted row per entry,
// built only in view, each carrying its buttons. Up and Down move between rows, Left and Right
// between the buttons of the focused row (the same button stays chosen from row to row), OK
// presses the chosen one; a disabled button does nothing. The first button of the first row
// and the end buttons that would move nothing are disabled. UI thread only.
class OrderList final : public VirtualList
{
    Q_OBJECT
public:
    using Press = std::function<void(int index, OrderButton button)>;

    explicit OrderList(QList<OrderButton> buttons, QWidget *parent = nullptr);
    ~OrderList() override;

    void setOnPress(Press press) { m_press = std::move(press); }
    // The rows afresh; the current row becomes the one with the key given (else stays at its
    // place), with the focus when the list had it.
    void setRows(QList<OrderRow> rows, const QString &key = {});
    // One row changed in place (its tick, colour or lock).
    void updateRow(int index, const OrderRow &row);
    // The row with the key moved to the place given (clamped), the rows between shifting by
    // one; each place keeps its lead. Only the rows between are touched, so a move in a long
    // list costs what it moves. The current row follows the moved one, as setRows does.
    void moveRow(const QString &key, int to);
    // The shown rows put in the order of the keys given, each row unchanged but for its lead,
    // which stays with its place; the current row becomes the one with the key given, as setRows
    // does. Nothing is made again, so a new order of a long list costs one look per row. False, with nothing
    // changed, when the keys are not the shown rows' keys.
    bool reorder(const QStringList &keys, const QString &key = {});
    // Counts every setRows, moveRow and reorder: a move awaited elsewhere can tell whether the
    // rows it began from are still the shown ones.
    quint64 generation() const { return m_generation; }
    const QList<OrderRow> &rows() const { return m_rows; }
    using VirtualView::indexOf;
    int indexOf(const QString &key) const { return m_index.value(key, -1); }
    QString currentKey() const;

    const QList<OrderButton> &buttons() const { return m_buttons; }
    OrderButton chosenButton() const { return m_buttons.value(m_column); }
    void chooseButton(OrderButton button);
    void stepButton(int by);
    bool enabled(int index, OrderButton button) const;
    // Presses the button of the row, when it is enabled.
    void press(int index, OrderButton button);

private:
    // The row with the key becomes current (else the one at the place before), with the focus
    // when asked for.
    void follow(int before, const QString &key, bool giveFocus);

    QList<OrderButton> m_buttons;
    QList<OrderRow> m_rows;
    QHash<QString, int> m_index;
    quint64 m_generation = 0;
    int m_column = 0;
    Press m_press;
};
