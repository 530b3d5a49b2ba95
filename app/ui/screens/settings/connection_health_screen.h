#pragma once

#include "services/sources/connection_check.h"
#include "services/sources/provider_config.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class AppState;
class QLabel;
class QVBoxLayout;
class PageButton;
class Spinner;

// One row of a connection check: an icon by its state, the title in bold, the message muted and
// the advice, when there is one, in bold. UI thread only.
class ConnectionResultCard final : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectionResultCard(const ConnectionCheckResult &result, QWidget *parent = nullptr);

    // The icon's colour for a state in the theme in force.
    static QColor colourOf(ConnectionCheckState state);
};

// "Something's wrong?": runs the connection check once its first frame is drawn and again on
// "Check again", for the given source description or, without one, for the active live source,
// and shows a summary and one card per result. A description of a kind this version cannot open
// gives one problem row with the reason. Results that arrive after the page is gone are dropped.
// Back (the button or the key) pops it. UI thread only.
class ConnectionHealthScreen final : public QWidget
{
    Q_OBJECT
public:
    // The checker gives the steps' time limits; without a description the active live source is
    // checked.
    explicit ConnectionHealthScreen(ConnectionChecker checker = ConnectionChecker(),
                                    std::optional<ProviderConfig> config = std::nullopt, QWidget *parent = nullptr);

    bool checking() const { return m_checking; }
    const QList<ConnectionCheckResult> &results() const { return m_results; }

    // The summary line for a finished check's results.
    static QString summaryOf(const QList<ConnectionCheckResult> &results);
    // Pushes the page over the context's page stack with the fade route; completes when it has
    // been popped.
    static QCoro::Task<void> open(QWidget *context, ConnectionChecker checker = ConnectionChecker(),
                                  std::optional<ProviderConfig> config = std::nullopt);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<void> check();
    QCoro::Task<QList<ConnectionCheckResult>> runCheck(AppState &state) const;
    void rebuild();
    void leave();

    const ConnectionChecker m_checker;
    const std::optional<ProviderConfig> m_config;
    QList<ConnectionCheckResult> m_results;
    bool m_checking = true;
    bool m_started = false;
    QWidget *m_content;
    QWidget *m_back;
    QLabel *m_summary;
    Spinner *m_progress;
    QWidget *m_cards;
    QVBoxLayout *m_cardColumn;
    PageButton *m_again;
};
