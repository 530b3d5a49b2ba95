#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class PageButton;
class SignInServices;

// The empty-state panel of the browsing screens while nothing has been added: the muted
// sentence and the button "Add a source" (or the button alone), which opens the sign-in page to
// add a source from its source choice. UI thread only.
class AddSourceOffer final : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        bool buttonOnly = false;
        bool autofocus = false;
        bool compact = false; // smaller text and margins, for narrow columns
    };
    // The services must outlive the offer.
    AddSourceOffer(SignInServices &services, Options options, QWidget *parent = nullptr);

    // The button, for hosts that move the focus to it.
    PageButton *button() const { return m_button; }

    // Pushes the sign-in page, opened to add a source at its source choice, on the navigator
    // above the context; completes when that page has closed.
    static QCoro::Task<void> open(QWidget *context, SignInServices &services);

protected:
    void showEvent(QShowEvent *event) override;

private:
    SignInServices &m_services;
    Options m_options;
    PageButton *m_button;
    bool m_focused = false;
};
