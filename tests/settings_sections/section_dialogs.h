#pragma once

#include "settings_rig.h"

#include "support/screenshots.h"

#include "ui/kit/widgets/overlay_base.h"
#include "ui/screens/settings/settings_rows.h"
#include "ui/screens/settings/tabbed_settings.h"
#include "ui/kit/widgets/snack_bar.h"

#include <QImage>
#include <QString>
#include <QStringList>

// The overlay of the type shown over the rig's page stack (not on its way out), or null.
template<typename Dialog>
Dialog *shownOverlay(SettingsRig &rig, const QString &name = {})
{
    for (Dialog *dialog : rig.scope->findChildren<Dialog *>(name)) {
        if (!dialog->isDismissed())
            return dialog;
    }
    return nullptr;
}

// The text of the snack bar shown now, or empty.
inline QString snackText(SettingsRig &rig)
{
    SnackBar *bar = SnackBar::current(rig.screen);
    return bar ? bar->text() : QString();
}

// The titles of the rows a section shows now.
inline QStringList sectionRowTitles(SettingsRig &rig, const QString &section)
{
    QStringList titles;
    for (const SettingsTab &tab : rig.areas().tabs()) {
        for (const SettingsSection &shown : tab.items) {
            if (shown.title != section)
                continue;
            for (QWidget *row : shown.rows) {
                if (auto *listRow = qobject_cast<SettingsListRow *>(row))
                    titles << listRow->title();
            }
        }
    }
    return titles;
}

// Whether some pixel of the widget's place in the window's picture is near the colour.
inline bool anyPixelNear(const QImage &shot, QWidget *window, const QWidget *widget, const QColor &colour,
                         int tolerance = 40)
{
    const QPoint origin = widget->mapTo(window, QPoint(0, 0));
    const qreal dpr = shot.devicePixelRatio();
    for (int y = 0; y < widget->height(); y += 2) {
        for (int x = 0; x < widget->width(); x += 2) {
            const QPoint at = (origin + QPoint(x, y)) * dpr;
            if (shot.rect().contains(at) && Screenshots::near(shot.pixelColor(at), colour, tolerance))
                return true;
        }
    }
    return false;
}
