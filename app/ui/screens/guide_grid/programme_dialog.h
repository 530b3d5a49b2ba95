#pragma once

#include "ui/screens/live/shared/live_overlay.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class FocusTile;

// One option of the programme dialog: the answer it closes with, its element key, its icon and
// the icon's colour, and its label with an optional second line (both already translated).
struct ProgrammeChoice
{
    QString id;
    QString key;
    QString glyph;
    QColor colour;
    QString label;
    QString detail;
};

// The options offered for a programme still to come, in order: the reminder ("remind"), the
// recording ("record") and, when recording to a file, the series ("series").
QList<ProgrammeChoice> programmeChoices(bool reminded, bool recorded, bool toFile);

// The dialog of a programme cell: the title, the times below it and one full-width row per
// option, moved between with Up and Down. Each row is as tall as its two lines need, so every
// option reads whole at any window size. It closes with the chosen id, or with none on Back,
// Escape or a click outside. UI thread only.
class ProgrammeDialog final : public LiveChoiceOverlay
{
    Q_OBJECT
public:
    ProgrammeDialog(const QString &title, const QString &times, const QList<ProgrammeChoice> &choices,
                    QWidget *parent = nullptr);

    FocusTile *first() const { return m_first; }

    // Shows the dialog over the context and waits for the answer.
    static QCoro::Task<std::optional<QString>> ask(QWidget *context, QString title, QString times,
                                                   QList<ProgrammeChoice> choices);

private:
    FocusTile *m_first = nullptr;
};
