#pragma once

#include "ui/kit/cascade/cascade_style.h"

#include <QList>

#include <functional>

class AppState;
class FocusTile;
class InfoCell;
class QLabel;
class TvGroup;
class WrapLayout;

// The account panel of the tile layouts, in one fixed dark look whatever the scheme: the
// examples' welcome text or the user name, the main account's status and expiry (or one row per
// TV account while extra ones are in use, at most four), the connections in use, the users
// button and the accounts button, each button in a focus group of its own. It keeps its cells
// and buttons and sets them again on every refresh, so the focus stays. UI thread only.
class AccountStrip final : public CascadeSurface
{
    Q_OBJECT
public:
    static constexpr int kMaxRows = 4;

    explicit AccountStrip(std::function<void()> onUsers, QWidget *parent = nullptr);
    ~AccountStrip() override;

    // Reads the state and the clock now.
    void refresh(AppState &state);

    // The parts as the last refresh left them (tests); hidden ones are not shown.
    QWidget *welcome() const { return m_welcome; }
    InfoCell *userCell() const { return m_user; }
    InfoCell *statusCell() const { return m_status; }
    InfoCell *expiryCell() const { return m_expiry; }
    // The shown account rows, the main account first.
    QList<InfoCell *> accountRows() const;
    InfoCell *connectionsCell() const { return m_connections; }
    FocusTile *usersButton() const { return m_usersButton; }
    FocusTile *accountsButton() const { return m_accountsButton; }

private:
    void runUsers();

    std::function<void()> m_onUsers;
    bool m_examples = false;
    WrapLayout *m_cells;
    QWidget *m_welcome;
    InfoCell *m_user;
    InfoCell *m_status;
    InfoCell *m_expiry;
    QList<InfoCell *> m_rows;
    InfoCell *m_connections;
    FocusTile *m_usersButton;
    TvGroup *m_usersGroup;
    FocusTile *m_accountsButton;
    TvGroup *m_accountsGroup;
};
