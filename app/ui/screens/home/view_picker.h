#pragma once

#include "models/media.h"
#include "ui/kit/widgets/choice_dialog.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/screens/films/vod_filter.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class AppState;
class SettingsStore;

// The "View" button of every area with more than one layout ("view-button", announced as
// "Choose view"): the tune icon and, unless compact, the word "View". OK or a click runs the
// caller's action, which opens its picker; it neither takes the focus by itself nor grows when
// focused. UI thread only.
class ViewButton final : public FocusTile
{
    Q_OBJECT
public:
    ViewButton(std::function<void()> action, bool compact, QWidget *parent = nullptr);

    bool compact() const { return m_compact; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    bool m_compact;
};

// The film or series view in force: "cabinet", "cascade", "grid", "list" or "shelves".
QString vodViewOf(const SettingsStore &settings, MediaKind kind);
// The key of the film and series option in force, as the picker marks it.
QString vodChoice(const SettingsStore &settings, MediaKind kind);

// The options of the pickers as they are offered now, "See examples" first while nothing is
// added, and the option each marks.
QList<ChoiceOption> homeViewOptions(bool nothingAdded);
QList<ChoiceOption> liveViewOptions(bool nothingAdded, bool columns);
QList<ChoiceOption> vodViewOptions(bool nothingAdded, bool cabinet);
QString liveViewChoice(const SettingsStore &settings, const QList<ChoiceOption> &offered);

// The pickers: each shows "Choose view" over the context, writes what the chosen option stands
// for, notifies the state and answers the chosen key; none when dismissed. "See examples"
// starts the examples and shows the same picker again while the context is still shown.
QCoro::Task<std::optional<QString>> pickHomeView(QWidget *context);
QCoro::Task<std::optional<QString>> pickLiveView(QWidget *context);
QCoro::Task<std::optional<QString>> pickVodView(QWidget *context, MediaKind kind);

// Starts the built-in examples when nothing has been added yet; a failure is ignored.
QCoro::Task<void> startExamples(AppState &state);
