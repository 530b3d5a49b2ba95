#pragma once

#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class FocusTile;
class QBoxLayout;
class QLabel;

// The style sheet of the Live TV screens' buttons: filled in the accent colour, or outlined.
QString liveButtonSheet(bool filled);

// A dialog of the Live TV screens laid over the page stack: the overlay's scrim and one rounded
// panel of a fixed width (with a thick accent edge when bold). Subclasses fill panel() and end
// it through dismiss(), which hands their answer on; the focus then goes back to where it was
// when the overlay came. UI thread only.
class LiveOverlay : public OverlayBase
{
    Q_OBJECT
public:
    LiveOverlay(bool bold, int panelWidth, QWidget *parent = nullptr);

    // Lays the overlay over the context's page stack (or its window) and focuses `first`.
    void present(QWidget *context, QWidget *first);
};

// A Live TV dialog that closes with the id of a choice, or with none on Back, Escape or a click
// outside. UI thread only.
class LiveChoiceOverlay : public LiveOverlay
{
    Q_OBJECT
public:
    using LiveOverlay::LiveOverlay;

    void close(std::optional<QString> id);

Q_SIGNALS:
    void answered(std::optional<QString> id);

protected:
    void cancel() override { close(std::nullopt); }

    // Presents the overlay over the context with `first` focused and waits for its answer.
    static QCoro::Task<std::optional<QString>> presentAndWait(LiveChoiceOverlay *overlay, QWidget *context,
                                                              QWidget *first);

    // Adds the dialog's title to the column: wrapped, in the text colour at 19 and weight 800.
    QLabel *addTitle(QBoxLayout *column, const QString &title, const QString &key);
    // Sets a label at the reading start of the interface, whatever the direction of its own text
    // (a label aligns a Latin title to the left even right to left).
    static void alignToStart(QLabel *label);
    // Adds a full-width row of `face` (its look) and at least `minimumHeight` pixels to the rows;
    // tapping it closes the dialog with `id`.
    FocusTile *addChoiceRow(QBoxLayout *rows, const QString &id, const QString &key, QWidget *face, int minimumHeight);
};
