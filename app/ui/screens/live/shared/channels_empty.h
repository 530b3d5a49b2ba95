#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QStackedLayout;
class SignInServices;

// What a channel view shows in place of its channels: the add-source panel while nothing has been
// added at all (made on first need), else the muted "No channels in this group". Its parts are
// named after the view's prefix ("list-empty", "list-add-source"). UI thread only.
class ChannelsEmpty final : public QWidget
{
    Q_OBJECT
public:
    // makeOffer: the add-source panel; none takes the sign-in page's own offer.
    ChannelsEmpty(QString prefix, std::function<QWidget *(QWidget *parent)> makeOffer, bool compact,
                  QWidget *parent = nullptr);
    ~ChannelsEmpty() override;

    void showFor(bool nothingAdded);
    QLabel *text() const { return m_text; }
    QWidget *offer() const { return m_offer; }

private:
    QString m_prefix;
    std::function<QWidget *(QWidget *)> m_makeOffer;
    bool m_compact;
    QStackedLayout *m_stack;
    QLabel *m_text;
    QWidget *m_offer = nullptr;
    std::unique_ptr<SignInServices> m_signIn;
};
