#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class AppState;
class PageButton;
class QLabel;
class Wordmark;

// The first-run question "Choose your language": keep the device's language (once), or choose
// another language or country on the region screen, whose completion stores the choice. Going
// Back from the region screen loads the stored (or the device's) language again. Either answer
// writes "languageAsked" and tells the state, which moves the root on. Lays itself out right to
// left while the interface is in Arabic. UI thread only.
class LanguageAskScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit LanguageAskScreen(AppState &state, QWidget *parent = nullptr);

    bool deviceLanguageAccepted() const { return m_accepted; }
    PageButton *deviceButton() const { return m_device; }
    PageButton *chooseButton() const { return m_choose; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *deviceLine() const { return m_deviceLine; }

    // "Use this device's language".
    QCoro::Task<void> useDeviceLanguage();
    // "Choose another language or country": completes when the region screen has closed.
    QCoro::Task<void> chooseAnother();

    // The region screen's completion on a first run: the answer written, the choice stored and
    // made current, the region screen closed (when still shown) and the state told. A failure
    // to store closes the region screen, tells the state and is passed on.
    static QCoro::Task<void> completeFirstRun(AppState &state, QWidget *regionScreen, QString region, QString language);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();

    AppState &m_state;
    bool m_accepted = false;
    Wordmark *m_mark;
    QLabel *m_title;
    QLabel *m_text;
    PageButton *m_device;
    QLabel *m_deviceLine;
    PageButton *m_choose;
};
