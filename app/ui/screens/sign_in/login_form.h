#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class LoginScreen;
class PageButton;
class ProviderKindSelector;
class QBoxLayout;
class QLabel;
class QVBoxLayout;
class ServerAddressField;
class SignInServices;
class TvTextField;
class Wordmark;

// The sign-in form of the page: the column of fields for the kind in use with its buttons, and
// the phone set-up panel beside it in wide sign-in. It holds the text inputs; the page decides
// what is shown and calls sync() after every change. UI thread only.
class LoginForm final : public QWidget
{
    Q_OBJECT
public:
    LoginForm(LoginScreen &page, SignInServices &services);

    // Shows what the page's state asks for; bootError is shown when the page has no message.
    void sync(const std::optional<QString> &bootError, bool backupsSupported);
    // Whether the form is in wide sign-in (Xtream at 760 units or wider).
    bool wide() const;
    // The field that takes the first focus.
    QWidget *firstFocus() const;
    void clearInputs();

    Wordmark *wordmark;
    QLabel *nameLabel;
    TvTextField *name;
    QLabel *intro;
    ProviderKindSelector *selector;
    PageButton *codePicture;
    QLabel *codeNote;
    ServerAddressField *address;
    QLabel *usernameLabel;
    TvTextField *username;
    QLabel *passwordLabel;
    TvTextField *password;
    PageButton *showPassword; // inside the password row, off a TV
    QLabel *linkLabel;
    TvTextField *link;
    PageButton *pickPlaylist;
    QLabel *guideLabel;
    TvTextField *guide;
    QLabel *macLabel;
    TvTextField *mac;
    PageButton *tvShowPassword; // beside "Clear details", on a TV
    PageButton *clear;
    QLabel *message;
    PageButton *check;
    PageButton *signIn;
    PageButton *back;
    PageButton *loadMaster;
    QLabel *secureNote;
    PageButton *close;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placeSelector(bool afterSignIn);
    void placePanel(bool wide);

    LoginScreen &m_page;
    SignInServices &m_services;
    bool m_selectorAfter = false;
    QVBoxLayout *m_column;
    QBoxLayout *m_row;
    QWidget *m_columnBox;
    QWidget *m_passwordRow;
    QWidget *m_buttonRow;
    QWidget *m_panel = nullptr;
    bool m_panelMade = false;
};
