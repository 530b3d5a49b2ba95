#pragma once

#include "services/settings/saved_account.h"
#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QList>

class PageButton;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SignInServices;

// "Your TV accounts": the main account and the saved extra TV accounts, each with its state and
// expiry, a Remove button on every extra one, "Close" and "Add another account" (the first focus).
// It holds no state of its own: the rows are made again from the state on every change. After its
// first frame it asks every extra account for its state. Closes with no result. UI thread only.
class LiveAccountsDialog final : public OverlayBase
{
    Q_OBJECT
public:
    // The most TV accounts, the main one with the extra ones.
    static constexpr int kAccountLimit = 4;

    // The services must outlive the dialog.
    LiveAccountsDialog(SignInServices &services, QWidget *parent = nullptr);

    // Shows the dialog over the context's page stack and waits until it closes.
    static QCoro::Task<void> show(QWidget *context, SignInServices &services);

    // The row widgets, main account first ("account-row-0", ...).
    QList<QWidget *> rows() const { return m_rows; }
    PageButton *addButton() const { return m_add; }
    PageButton *closeButton() const { return m_close; }
    // "Add another account".
    void addAnother();
    void close();

public Q_SLOTS:
    // Makes the rows again from the state.
    void refresh();

Q_SIGNALS:
    void closed();

protected:
    void cancel() override { close(); }
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> remove(SavedAccount account);

    // The scrolled column takes the height of its content, up to most of the window's.
    void fitHeight();

    SignInServices &m_services;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_list;
    QList<QWidget *> m_rows;
    PageButton *m_add;
    PageButton *m_close;
    bool m_checked = false;
};

// Pushes the sign-in page opened to add an extra TV account over the context's page stack and
// completes when that page is closed.
QCoro::Task<void> addLiveAccount(QWidget *context, SignInServices &services);
