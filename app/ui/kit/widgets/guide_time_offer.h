#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;

// The dialog's text for an offered correction in minutes (signed; worded in whole hours).
QString guideTimeOfferText(int minutes);

// What the answers of the guide time offer do with the offered minutes.
struct GuideOfferAnswers
{
    std::function<QCoro::Task<void>(int minutes)> accept;
    std::function<QCoro::Task<void>(int minutes)> decline;
};

// Asks whether the guide should be corrected by the offered minutes; finishes when the dialog
// is closed and the answer is stored. Closed by Back or outside, nothing is stored.
QCoro::Task<void> showGuideTimeOffer(QWidget *context, int minutes, GuideOfferAnswers answers);
