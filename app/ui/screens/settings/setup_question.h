#pragma once

#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QPushButton;
class QScrollArea;
struct SetupPreset;

// One change a preset would make: the knob's label and the words of its present and new values,
// all already translated.
struct SetupChange
{
    QString label;
    QString before;
    QString after;
};

// "What you will notice" for one preset: the heading in the muted colour, a headline in bold and
// two or three labelled icons; announced as "Preview: " and the headline. UI thread only.
class SetupPicture final : public QWidget
{
    Q_OBJECT
public:
    struct Sign
    {
        QString icon;
        QString label; // English
    };

    explicit SetupPicture(const QString &presetId, QWidget *parent = nullptr);

    // English.
    const QString &headline() const { return m_headline; }
    const QList<Sign> &signs() const { return m_signs; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_headline;
    QList<Sign> m_signs;
};

// The question before a preset is applied: "Set up for: " and its title, whether anything
// changes, its picture and every change with the present words struck through and the new ones
// in the accent colour. "Cancel" answers no; "Set it up" (only with changes, and then the first
// focus) answers yes; Back answers nothing. Up and Down scroll the list. UI thread only.
class SetupQuestion final : public OverlayBase
{
    Q_OBJECT
public:
    SetupQuestion(const SetupPreset &preset, const QList<SetupChange> &changes, QWidget *parent = nullptr);

    // Shows the question over the context's page stack and waits for the answer.
    static QCoro::Task<std::optional<bool>> ask(QWidget *context, const SetupPreset &preset, QList<SetupChange> changes);

    QPushButton *cancelButton() const { return m_cancel; }
    // None when nothing would change.
    QPushButton *applyButton() const { return m_apply; }
    QWidget *firstFocus() const;
    // The change entries as shown.
    QList<QWidget *> entries() const { return m_entries; }
    void close(std::optional<bool> yes);

Q_SIGNALS:
    void answered(std::optional<bool> yes);

protected:
    void cancel() override { close(std::nullopt); }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollArea *m_scroll;
    QPushButton *m_cancel;
    QPushButton *m_apply = nullptr;
    QList<QWidget *> m_entries;
};
