#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class StorageHealth;

// The layer over every page that tells of store writes that failed: while the state's storage
// record has failures a banner lies over the top of the pages with a save icon, "Some changes
// haven't been saved. Check free space, then try again." and "Try again", which retries every
// failed write; during the retry the button reads "Saving…" and is disabled. Nothing shows
// without failures. It must be made under an AppScope. UI thread only.
class StorageStatusHost final : public QWidget
{
    Q_OBJECT
public:
    explicit StorageStatusHost(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    QWidget *banner() const { return m_banner; }
    QPushButton *retryButton() const { return m_retry; }

public Q_SLOTS:
    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void place();
    StorageHealth *health() const;

    QWidget *m_content;
    QWidget *m_banner;
    QLabel *m_text;
    QPushButton *m_retry;
    QPointer<StorageHealth> m_health;
};
