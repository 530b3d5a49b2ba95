#pragma once

#include <QStringList>
#include <QWidget>

class AppState;
class FocusTile;
class QLabel;

// The warning under the home header while extra TV accounts are not answering: the names joined
// by " & " in the sentence for one or for several, and "Try again", which starts the retry of the
// TV accounts without waiting for it (a press while one runs joins it). UI thread only.
class DownWarning final : public QWidget
{
    Q_OBJECT
public:
    explicit DownWarning(QWidget *parent = nullptr);

    // The sentence for the names not answering.
    static QString sentence(const QStringList &down);

    void refresh(AppState &state);
    QString text() const;
    FocusTile *retryButton() const { return m_retry; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_text;
    FocusTile *m_retry;
};
