/*
 * Puts a guide correction to the user as a two-way question and runs the callback that belongs to
 * the answer. The wording turns the minutes into hours, while the callbacks get the minutes
 * unchanged. The coroutine awaits the dialog and then the chosen callback, so a caller awaiting it
 * goes on only after both.
 */
#include "ui/kit/widgets/guide_time_offer.h"

#include "i18n.h"
#include "services/guide/epg_service_clock.h"
#include "ui/kit/widgets/overlay_dialog.h"

QString guideTimeOfferText(int minutes)
{
    const int hours = guideCorrectionHours(minutes);
    // The singular has its own sentence because {0} swaps only the number, not "hours" for "hour".
    if (hours == 1) {
        return Luro::tr(QStringLiteral(
            "This device's clock and your TV service's clock are 1 hour apart, so the guide would show the wrong "
            "programme as on now. Shall Luro correct the guide by 1 hour? You can change it later in Settings, Live TV."));
    }
    return Luro::tr(QStringLiteral("This device's clock and your TV service's clock are {0} hours apart, so the guide "
                                   "would show the wrong programme as on now. Shall Luro correct the guide by {0} "
                                   "hours? You can change it later in Settings, Live TV."),
                    {hours});
}

QCoro::Task<void> showGuideTimeOffer(QWidget *context, int minutes, GuideOfferAnswers answers)
{
    // The answer is compared with these ids below, so they stay untranslated.
    const QList<DialogChoice> choices{
        {QStringLiteral("no"), Luro::tr(QStringLiteral("Leave it")), QStringLiteral("guide-time-offer-no")},
        {QStringLiteral("yes"), Luro::tr(QStringLiteral("Correct the guide")), QStringLiteral("guide-time-offer-yes"),
         true, true},
    };
    const std::optional<QString> answer =
        co_await OverlayDialog::ask(context, Luro::tr(QStringLiteral("Programme times look wrong")),
                                    guideTimeOfferText(minutes), choices, QStringLiteral("guide-time-offer"));
    // An empty answer equals neither id, so no callback runs; an unset callback is skipped too, as
    // calling an empty std::function throws.
    if (answer == QLatin1String("yes") && answers.accept)
        co_await answers.accept(minutes);
    else if (answer == QLatin1String("no") && answers.decline)
        co_await answers.decline(minutes);
}
