#pragma once

#include "services/signin/setup_code.h"
#include "services/sources/xtream_credentials.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class AppState;
class FileChooser;
class LoginScreen;
class SignInServices;
class TextRecognizer;

// Where a code picture comes from: the camera's picture picker or the file chooser.
enum class SetupCodePictureSource { camera, savedPicture };

// What the page's inputs reach the platform through; empty members take the program's own
// (the registered file chooser, tesseract). There is no camera picker.
struct LoginInputPlatform
{
    FileChooser *chooser = nullptr;
    std::shared_ptr<TextRecognizer> recognizer;
};

// A login a phone sent through the relay: an Xtream login and, when sent, a display name and
// extra logins to remember once the sign-in has worked.
struct PhoneLogin
{
    XtreamCredentials login;
    QString name;
    QList<ExtraLogin> more;
};

// The ways the sign-in page is filled without typing: a picture of the details or of a set-up
// code, a playlist or login file, and a login or set-up code sent from a phone. Each reports
// through the page's message and the snack bar, and checks after every wait that the page is
// still there. UI thread only.
namespace LoginInputs {

inline constexpr qint64 kMaxPictureBytes = 20'971'520;
inline constexpr qint64 kMaxLoginFileBytes = 8'388'608;

// "Use a picture of your details or a set-up code": a saved picture.
QCoro::Task<void> chooseCodePicture(LoginScreen &page, SignInServices &services, LoginInputPlatform platform);
QCoro::Task<void> pickCodePicture(LoginScreen &page, SignInServices &services, LoginInputPlatform platform,
                                  SetupCodePictureSource source);
// "Choose a playlist or login file": a ".json" file up to 8 MiB signs in with its first login;
// any other file goes into the link box as a playlist.
QCoro::Task<void> pickPlaylist(LoginScreen &page, SignInServices &services, LoginInputPlatform platform);
// A login from a phone; true when the sign-in worked. Refused (false) while the page is busy.
// The password stays masked.
QCoro::Task<bool> fromPhone(LoginScreen &page, PhoneLogin login);
// A set-up code a phone sent over the home network; true when it was taken (a link filled in,
// or a sign-in without a message). Refused (false) while the page is busy.
QCoro::Task<bool> fromPhoneOverWifi(LoginScreen &page, SetupCode code);
// Remembers the name and extra logins once a sign-in made accountId the active account; the
// action returned is run after the sign-in and stops the watching.
std::function<void()> keepCopiedUsers(AppState &state, QString accountId, QString name, QList<ExtraLogin> more);

} // namespace LoginInputs
