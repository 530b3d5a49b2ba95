#pragma once

#include <QWidget>

class LoginScreen;
class PageButton;
class QLabel;

// The source choice of the sign-in page: "What would you like to add?" with "My TV service",
// "My media server at home", "See examples" (while the examples are allowed) and "Not now",
// and the page's message under them. UI thread only.
class SourceChoiceView final : public QWidget
{
    Q_OBJECT
public:
    explicit SourceChoiceView(LoginScreen &page);

    void sync(bool examplesAllowed);

    PageButton *tvService;
    PageButton *mediaServer;
    PageButton *examples;
    PageButton *notNow;
    QLabel *message;

private:
    const LoginScreen &m_page;
};
