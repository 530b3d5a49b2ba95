#pragma once

#include "ui/screens/kids/kids_skin.h"
#include "ui/screens/live/shared/live_overlay.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class PrivateTvPinPad;
class TvTextField;

// The wait left of a PIN lock-out as the prompt words it: the whole seconds left plus one,
// "45 s" below a minute, else whole minutes rounded up, "3 min".
QString pinWaitText(qint64 msLeft);

// Asks for the grown-ups PIN and answers whether to go on: true when no PIN is set or the
// right one was typed. The PIN to match is `pin`, else the stored one; the wrong-PIN count and
// lock-out are shared by every question. While locked out no dialog shows. A PIN that cannot
// be read from the secure store answers false with "Couldn't check the PIN" and counts nothing.
// Never throws. UI thread only.
QCoro::Task<bool> askPin(QWidget *context, std::optional<QString> pin = std::nullopt,
                         QString requestLabel = QStringLiteral("Unlock parental controls"));

// The PIN question over the page stack: a title, a masked field of at most 8 digits and the
// buttons "Cancel" and "Unlock"; on a TV the on-screen pad in place of the field and "Unlock".
// In Kids mode it takes the frame of the kids look given. It closes with true (typed text equals the PIN), false (it
// does not) or none (cancelled: Cancel, Back, Escape or a click outside). UI thread only.
class PinDialog final : public LiveOverlay
{
    Q_OBJECT
public:
    static constexpr int kMaxDigits = 8;

    PinDialog(QString pin, QString title, std::optional<KidsSkin> kids, QWidget *parent = nullptr);

    // The field, or none where the pad shows; the pad, or none where the field shows.
    TvTextField *field() const { return m_field; }
    PrivateTvPinPad *pad() const { return m_pad; }
    QWidget *firstFocus() const;
    void close(std::optional<bool> answer);
    // Shown and uppermost: nothing covers it.
    bool isTopDialog() const;

Q_SIGNALS:
    void answered(std::optional<bool> answer);

protected:
    void cancel() override { close(std::nullopt); }

private:
    void submit(const QString &typed);

    QString m_pin;
    TvTextField *m_field = nullptr;
    PrivateTvPinPad *m_pad = nullptr;
};
