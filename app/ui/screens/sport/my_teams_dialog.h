#pragma once

#include "services/settings/text_set.h"
#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>

class FocusTile;

// The "My teams" dialog: one check row per team name, ticked while the name is chosen, and
// "Cancel" and "Save"; without names the line "No teams were found in today's guide.". OK on a
// row ticks or unticks it, Up and Down move through the rows and buttons, Back cancels. Chosen
// teams that are not among the names stay chosen. UI thread only.
class MyTeamsDialog final : public OverlayBase
{
    Q_OBJECT
public:
    // Shows the dialog over the context's page stack; completes with the chosen teams on Save,
    // with none on Cancel or Back.
    static QCoro::Task<std::optional<TextSet>> ask(QWidget *context, QStringList names, TextSet chosen);

    MyTeamsDialog(const QStringList &names, TextSet chosen, QWidget *parent = nullptr);

    const TextSet &chosen() const { return m_chosen; }
    const QList<FocusTile *> &rows() const { return m_rows; }
    void close(bool save);

Q_SIGNALS:
    void answered(std::optional<TextSet> chosen);

protected:
    void cancel() override { close(false); }

private:
    void toggle(const QString &name);

    TextSet m_chosen;
    QList<FocusTile *> m_rows;
    QWidget *m_first = nullptr;
};
