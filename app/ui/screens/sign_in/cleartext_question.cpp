/*
 * Puts a dialog in front of a provider whose connection would be unencrypted and turns the choice
 * made there into a bool.
 */
#include "ui/screens/sign_in/cleartext_question.h"

#include "i18n.h"
#include "services/signin/cleartext_check.h"
#include "ui/kit/widgets/overlay_dialog.h"

QCoro::Task<bool> confirmCleartextProvider(QWidget *context, ProviderConfig config)
{
    if (!providerUsesCleartext(config))
        co_return true;
    QList<DialogChoice> choices{
        {QStringLiteral("cancel"), Luro::tr(QStringLiteral("Cancel")), QStringLiteral("cleartext-cancel"), false, true},
        {QStringLiteral("continue"), Luro::tr(QStringLiteral("Continue")), QStringLiteral("cleartext-continue"), true, false},
    };
    auto ask = OverlayDialog::ask(
        context, Luro::tr(QStringLiteral("Use an unencrypted connection?")),
        Luro::tr(QStringLiteral("HTTP does not protect your provider address or sign-in from other devices on the network. "
                                "Use it only when your provider or trusted home server cannot use HTTPS.")),
        std::move(choices), QStringLiteral("cleartext-question"));
    const std::optional<QString> answer = co_await std::move(ask);
    // An empty optional never equals a text, so a dialog closed without a choice gives false, just
    // as Cancel does. The id compared here must stay the same as the one in choices.
    co_return answer == QStringLiteral("continue");
}
