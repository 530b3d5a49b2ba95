#pragma once

#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QPushButton;

// One option of a choice dialog: the key it answers and its English label.
struct ChoiceOption
{
    QString key;
    QString label;
};

// The shared choice dialog: a title and one row per option in order, each with a radio mark
// (checked for the current key) and its label through the translation; the current row is
// marked selected and takes the focus first. OK or a click closes it with the row's key, Back
// with none. Rows beyond the window's height scroll. UI thread only.
class ChoiceDialog final : public OverlayBase
{
    Q_OBJECT
public:
    ChoiceDialog(const QString &title, const QList<ChoiceOption> &options, const QString &current,
                 QWidget *parent = nullptr);

    // Shows the dialog over the context's page stack (or its window), named "choice-dialog", and
    // waits for its answer.
    static QCoro::Task<std::optional<QString>> ask(QWidget *context, QList<ChoiceOption> options, QString title,
                                                   QString current);
    // The row of a key ("choice-" and the key), or null.
    QPushButton *row(const QString &key) const;
    void close(std::optional<QString> key);

Q_SIGNALS:
    void answered(std::optional<QString> key);

protected:
    void cancel() override { close(std::nullopt); }

private:
    QList<QPushButton *> m_rows;
};

// ChoiceDialog::ask under the name the screens use for it.
QCoro::Task<std::optional<QString>> pickOption(QWidget *context, QList<ChoiceOption> options, QString title,
                                               QString current);
