#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class AppState;

// The first-run questions: the interface language asked, the first-run notice accepted, and the
// stored region they are shown for. Its changes are also told through the state's changed().
//
// UI thread only.
class FirstRun final : public QObject
{
    Q_OBJECT
public:
    explicit FirstRun(AppState &state);
    ~FirstRun() override;

    // The first-run notice's accept: "noticeAccepted", "remoteGuidePending" and "firstSetupOwed"
    // are set, then every listener is told. Accepting twice leaves the same settings.
    QCoro::Task<void> acceptFirstRunNotice();
    // Whether the language was asked ("languageAsked", or the notice accepted before it existed)
    // and whether the notice was accepted; false before the settings are open.
    bool noticeAccepted() const;
    bool languageAsked() const;
    // Keeps the interface language as it is and goes on to the notice.
    QCoro::Task<void> confirmLanguageAsked();
    // Writes the language question as answered without telling anyone yet; tellAnswered() then
    // moves the root on (the question's region choice stores its choice between the two).
    QCoro::Task<void> writeLanguageAsked();
    void tellAnswered() { notify(); }
    // The stored region's code once the settings are open ("OTHER" for none of the list).
    std::optional<QString> regionCode() const;
    // The region code as stored, none while none is.
    std::optional<QString> storedRegion() const;

Q_SIGNALS:
    // The notice was accepted or the language question answered.
    void firstRunChanged();

private:
    void notify();

    AppState &m_state;
};
