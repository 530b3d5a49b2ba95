#pragma once

#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QPushButton;

// A choice of the dialog: its text id, English-free label (already translated), element key and
// look.
struct DialogChoice
{
    QString id;
    QString label;
    QString key;           // objectName of the button
    bool filled = false;   // the main button
    bool focused = false;  // takes the initial focus
    bool danger = false;   // filled in the danger colour: an action that deletes
};

// A dialog drawn inside the window over the top page: a scrim, a panel on the scheme's surface
// colour with a title, a text and a row of buttons moved between by the arrow keys. It closes
// with the id of the chosen button, or with none on Back or a click outside. UI thread only.
class OverlayDialog final : public OverlayBase
{
    Q_OBJECT
public:
    // Shows the dialog over the context's page stack (or its window) and waits for the answer.
    static QCoro::Task<std::optional<QString>> ask(QWidget *context, QString title, QString text,
                                                   QList<DialogChoice> choices, QString key = {});

    OverlayDialog(QString title, QString text, const QList<DialogChoice> &choices, QWidget *parent = nullptr);

    void close(std::optional<QString> id);

Q_SIGNALS:
    void answered(std::optional<QString> id);

protected:
    void cancel() override { close(std::nullopt); }
};

// The style sheet of a dialog button (filled: the main one; danger: filled in the danger colour)
// under the active theme, for pages that show the same buttons outside a dialog.
QString dialogButtonSheet(bool filled, bool danger = false);
