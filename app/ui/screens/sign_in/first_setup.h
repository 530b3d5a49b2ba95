#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;
class SignInServices;

// The guided set-up after the first sign-in of a device, on the page stack of the context: the
// user's own profile in its first-run form, "profileSetupDone" stored, the offers of more TV
// accounts and more people, then "Back up your master profile?". Each step after a wait goes on
// only while the page stack exists. UI thread only.
QCoro::Task<void> finishProfileSetup(QWidget *context, SignInServices &services);

// The two offers: another TV account (at most 3 passes, while fewer than 4 TV accounts exist),
// then another person (at most 5 passes, while fewer than 6 profiles exist). A pass that adds
// nothing ends its offer.
QCoro::Task<void> offerMore(QWidget *context, SignInServices &services);

// A question of the first set-up: the title, the text and the yes button beside "No, that is
// all" (the first focus). True only for the yes button.
QCoro::Task<bool> askMore(QWidget *context, QString title, QString text, QString yesLabel);
