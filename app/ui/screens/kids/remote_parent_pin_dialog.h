#pragma once

#include "ui/kit/widgets/overlay_base.h"
#include "ui/screens/kids/kids_skin.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class PrivateTvPinPad;
class TvTextField;

// The dialog in which a grown-up types the household PIN or a new one. It never checks it: it
// closes with what was typed, or with nothing when cancelled. On a TV it shows the on-screen pad;
// elsewhere a masked field of at most 8 characters with "Cancel" and the confirm button. With a
// kids look it takes that look's frame. UI thread only.
class RemoteParentPinDialog final : public OverlayBase
{
    Q_OBJECT
public:
    static constexpr int kMaxDigits = 8;

    RemoteParentPinDialog(QString title, QString confirmLabel, std::optional<KidsSkin> skin, QWidget *parent = nullptr);

    // Shows the dialog over the context and completes with its answer.
    static QCoro::Task<std::optional<QString>> ask(QWidget *context, QString title, QString confirmLabel,
                                                  std::optional<KidsSkin> skin = std::nullopt);
    // Whether a PIN dialog shows the pad: the form factor is tv or the device counts as a TV.
    static bool usesPad();

    PrivateTvPinPad *pad() const { return m_pad; }
    TvTextField *field() const { return m_field; }
    const QString &text() const { return m_text; }
    QWidget *firstFocus() const;
    void close(std::optional<QString> pin);

Q_SIGNALS:
    void answered(std::optional<QString> pin);

protected:
    void cancel() override { close(std::nullopt); }

private:
    QString m_text;
    PrivateTvPinPad *m_pad = nullptr;
    TvTextField *m_field = nullptr;
};
