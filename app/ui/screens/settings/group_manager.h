#pragma once

#include "services/settings/text_set.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

class AppState;
class OrderList;
class QLabel;
class QPushButton;

// The group manager page: every live group in the order the live views show, each with its
// tick (shown or hidden), the moves, "Order of channels" and, with a PIN, its lock; "Show all"
// and "Provider order" above. The hidden and locked sets are read once when the page opens and
// written whole after each change without waiting; a move or "Provider order" is stored first,
// then the list is made again and every view told. The moved row, and the focus on its button,
// follow it. Back closes the page. UI thread only.
class GroupManager final : public QWidget
{
    Q_OBJECT
public:
    explicit GroupManager(bool pinSet, QWidget *parent = nullptr);

    OrderList *list() const { return m_list; }
    QPushButton *showAllButton() const { return m_showAll; }
    QPushButton *providerOrderButton() const { return m_providerOrder; }
    QLabel *hint() const { return m_hint; }
    const TextSet &hidden() const { return m_hidden; }
    const TextSet &locked() const { return m_locked; }

    void toggleShown(const QString &groupId);
    void toggleLock(const QString &groupId);
    void showAll();
    QCoro::Task<void> move(QString groupId, int by, bool top = false);
    QCoro::Task<void> providerOrder();
    QCoro::Task<void> openChannelOrder(QString groupId);

public Q_SLOTS:
    // The groups read again after a change elsewhere; the current row stays.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    AppState *state();
    void rebuild(const QString &follow = {});
    void writeSets();
    void tellEveryView(AppState &state);

    bool m_pinSet;
    bool m_telling = false;
    bool m_read = false;
    AppState *m_state = nullptr;
    TextSet m_hidden;
    TextSet m_locked;
    OrderList *m_list;
    QPushButton *m_showAll;
    QPushButton *m_providerOrder;
    QLabel *m_hint;
};

// The channel order page of one group: its channels with the saved order, numbered from 1, each
// with the moves, and "Provider order" above. A move is stored, then the list made again and
// every view told; the moved row and its focus follow. Back closes the page. UI thread only.
class ChannelOrder final : public QWidget
{
    Q_OBJECT
public:
    ChannelOrder(QString groupId, QString name, QWidget *parent = nullptr);

    OrderList *list() const { return m_list; }
    QPushButton *providerOrderButton() const { return m_providerOrder; }
    const QString &groupId() const { return m_groupId; }

    QCoro::Task<void> move(QString channelKey, int by, bool top = false);
    QCoro::Task<void> providerOrder();

public Q_SLOTS:
    // The channels read again after a change elsewhere; the current row stays.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    AppState *state();
    void rebuild(const QString &follow = {});
    void tellEveryView(AppState &state);

    QString m_groupId;
    bool m_telling = false;
    AppState *m_state = nullptr;
    OrderList *m_list;
    QPushButton *m_providerOrder;
};
