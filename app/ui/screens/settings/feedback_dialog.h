#pragma once

#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class CrashReporter;
class FocusTile;
class QLabel;
class QPushButton;
class Spinner;
class TvTextField;

// One kind of feedback: its id as sent, its label and the icon of its chip.
struct FeedbackType
{
    QString id;
    QString label;
    QString icon;
};

// "Send feedback": a chip per type, the message (at most 4,000 characters, its hint by type), an
// optional e-mail address and "Send", which hands both texts as typed to the crash reporter once
// the trimmed message has 3 characters. While it sends, the chips, "Cancel" and "Send" do not
// react; accepted, the dialog closes and thanks the user on the screen below; refused, it says so
// and keeps everything typed. Closed while sending (Back), the late answer is ignored. Each
// opening starts afresh. UI thread only.
class FeedbackDialog final : public OverlayBase
{
    Q_OBJECT
public:
    static const QList<FeedbackType> &types();
    // The message's hint for a type id.
    static QString hintFor(const QString &type);

    FeedbackDialog(CrashReporter &reporter, QWidget *parent = nullptr);

    const QString &type() const { return m_type; }
    bool sending() const { return m_sending; }
    // The error shown, empty for none.
    QString errorText() const;
    TvTextField *message() const { return m_message; }
    TvTextField *email() const { return m_email; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *cancelButton() const { return m_cancel; }
    FocusTile *chip(const QString &type) const;

    // What a chip, "Send" and "Cancel" do.
    void choose(const QString &type);
    QCoro::Task<void> send();
    void close();

    // Opens the form over the context's page stack; completes when it closes.
    static QCoro::Task<void> ask(QWidget *context);

Q_SIGNALS:
    void closed();

protected:
    void cancel() override { close(); }

private:
    void setError(const QString &text);
    void setSending(bool on);

    CrashReporter &m_reporter;
    QPointer<QWidget> m_context;
    QString m_type = QStringLiteral("suggestion");
    bool m_sending = false;
    QList<FocusTile *> m_chips;
    TvTextField *m_message;
    TvTextField *m_email;
    QLabel *m_error;
    QPushButton *m_cancel;
    QPushButton *m_send;
    Spinner *m_ring;
};

// Opens the feedback form; completes when it closes.
QCoro::Task<void> showFeedbackDialog(QWidget *context);
