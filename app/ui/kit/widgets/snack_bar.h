#pragma once

#include <QLabel>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QPushButton;

// A button at the trailing end of a snack bar.
struct SnackAction
{
    QString label; // already translated
    std::function<void()> run;
};

// The window's one short message at the foot of the screen, named "snack-bar": a new one takes
// the place of the one shown; it goes by itself after the time given, or at once on its action.
// UI thread only.
class SnackBar final : public QLabel
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kShown{4000};

    // Shows the text (already translated) in the context's window; none without a context.
    static SnackBar *show(QWidget *context, const QString &text, std::chrono::milliseconds shown = kShown,
                          std::optional<SnackAction> action = std::nullopt);
    // Takes away the snack bar shown in the context's window, if any.
    static void hide(QWidget *context);
    // The snack bar shown in the context's window, or null.
    static SnackBar *current(const QWidget *context);

    QPushButton *action() const { return m_action; }

private:
    SnackBar(const QString &text, QWidget *window);

    QPushButton *m_action = nullptr;
};
