#pragma once

#include "platform/cancel_token.h"
#include "services/link/link_types.h"
#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class LuroLink;
class QBoxLayout;
class QLabel;
class QPushButton;
class Timers;

// The six-digit code as both screens show it: a space after the third digit.
QString spacedCode(const QString &code);

// The frame of the link's dialogs: a title, a column for the content and a row of buttons at
// the foot, moved between by the arrow keys. UI thread only.
class LinkDialog : public OverlayBase
{
    Q_OBJECT
public:
    QLabel *titleLabel() const { return m_title; }
    // Lays the dialog over the context's page stack with the focus on its first control.
    void showOver(QWidget *context) { enter(context, focusProxy()); }

protected:
    LinkDialog(const QString &title, QWidget *parent);

    QBoxLayout *content() const { return m_content; }
    QPushButton *addButton(const QString &label, const QString &key, bool filled);
    // A text in the content column; small and muted, or in the body size.
    QLabel *addText(const QString &text, const QString &key, bool small);
    // The code in large bold accent figures.
    QLabel *addCode(const QString &code);

private:
    QLabel *m_title;
    QBoxLayout *m_content;
    QBoxLayout *m_buttons;
};

// Keeps the focus on a dialog's safe button: after the first frame and again 300, 800 and 1500
// ms after it was made, the button takes the focus unless something inside the dialog has it
// already, so a remote user lands on it and a choice already focused stays. UI thread only.
class SafeChoice final
{
public:
    static constexpr std::chrono::milliseconds kTakes[] = {std::chrono::milliseconds(300),
                                                           std::chrono::milliseconds(800),
                                                           std::chrono::milliseconds(1500)};

    SafeChoice(QPushButton *button, QWidget *scope, Timers &timers);
    ~SafeChoice();
    SafeChoice(const SafeChoice &) = delete;
    SafeChoice &operator=(const SafeChoice &) = delete;

private:
    void take();

    QPointer<QPushButton> m_button;
    QPointer<QWidget> m_scope;
    CancelSource m_timers;
};

// "Let {0} send to this TV?": the code of a pairing for the person on this device, "Don't
// allow" (the safe choice) and "Allow". It closes with Allow (yes), with Don't allow, Back or a
// click outside (no), when the request was answered by other means, or after 120 s (no). The
// request is answered as it closes. UI thread only.
class PairApprovalDialog final : public LinkDialog
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kLeftOpen{120'000};

    PairApprovalDialog(std::shared_ptr<LinkPairRequest> request, Timers &timers, QWidget *parent = nullptr);
    ~PairApprovalDialog() override;

    // Shows the dialog over the context's page stack.
    static PairApprovalDialog *open(QWidget *context, std::shared_ptr<LinkPairRequest> request, Timers &timers);

    QPushButton *allowButton() const { return m_allow; }
    QPushButton *refuseButton() const { return m_refuse; }
    void close(bool allow);

Q_SIGNALS:
    void answered(bool allow);

protected:
    void cancel() override { close(false); }

private:
    void armClosing();

    std::shared_ptr<LinkPairRequest> m_request;
    Timers &m_timers;
    QPushButton *m_refuse;
    QPushButton *m_allow;
    std::unique_ptr<SafeChoice> m_safe;
    CancelSource m_life;
};

// The device picker of the sending side ("Send to TV", or "Phone remote" for the remote): it
// searches the home network as it opens and with "Look again", lists the devices found with
// "Not paired yet" where this device is not paired with them, and closes with the chosen device
// or with none (Cancel, Back, a click outside). UI thread only.
class TvPicker final : public LinkDialog
{
    Q_OBJECT
public:
    TvPicker(LuroLink &link, bool forRemote, QWidget *parent = nullptr);
    ~TvPicker() override;

    // The devices of the last search; none while one runs.
    const std::optional<QList<LinkDevice>> &found() const { return m_found; }
    QPushButton *lookAgainButton() const { return m_again; }
    QPushButton *cancelButton() const { return m_cancel; }
    void close(std::optional<LinkDevice> device);
    void look();

Q_SIGNALS:
    void chosen(std::optional<LinkDevice> device);

protected:
    void cancel() override { close(std::nullopt); }

private:
    QCoro::Task<void> search(quint64 generation);
    void showFound();
    bool paired(const LinkDevice &device) const;

    LuroLink &m_link;
    const bool m_forRemote;
    std::optional<QList<LinkDevice>> m_found;
    QWidget *m_list;
    QPushButton *m_again;
    QPushButton *m_cancel;
    quint64 m_generation = 0;
    CancelSource m_life;
};

// "Pair with {0}" while the TV's person compares the codes: it cannot be closed by Back or a
// click outside; it closes with the pairing's outcome, or with "cancelled" once the TV
// confirmed a cancellation. An outcome that arrives while a cancellation is being confirmed is
// held and used when the TV does not confirm it. UI thread only.
class PairWaitDialog final : public LinkDialog
{
    Q_OBJECT
public:
    PairWaitDialog(LuroLink &link, LinkPairing pairing, SharedOutcome<LinkReply> result, QWidget *parent = nullptr);
    ~PairWaitDialog() override;

    bool cancelling() const { return m_cancelling; }
    bool cancelFailed() const { return m_cancelFailed; }
    const std::optional<LinkReply> &lateResult() const { return m_lateResult; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *noteLabel() const { return m_note; }
    void close(LinkReply outcome);

Q_SIGNALS:
    void finished(LinkReply outcome);

protected:
    // Neither Back nor a click outside closes it.
    void cancel() override {}

private:
    QCoro::Task<void> waitForResult();
    QCoro::Task<void> cancelPairing();
    void showState();

    LuroLink &m_link;
    const LinkPairing m_pairing;
    SharedOutcome<LinkReply> m_result;
    bool m_cancelling = false;
    bool m_cancelFailed = false;
    std::optional<LinkReply> m_lateResult;
    QPushButton *m_cancel;
    QLabel *m_note;
    CancelSource m_life;
};
