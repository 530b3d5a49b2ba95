#pragma once

#include "services/storage/library_store.h"
#include "ui/kit/widgets/focus_tile.h"

#include <QCoro/QCoroTask>

#include <functional>

class AppState;

// A catch-up programme watched part-way, on a home row: the replay mark with "{0} min left",
// the title, the subtitle and the progress bar. UI thread only.
class ResumeCard final : public FocusTile
{
    Q_OBJECT
public:
    ResumeCard(ResumeEntry entry, std::function<void()> onTap, QWidget *parent = nullptr);

    const ResumeEntry &entry() const { return m_entry; }
    // "{0} min left" as shown (never below 0), or empty for a programme of unknown length.
    QString leftText() const;

private:
    class Face;

    const ResumeEntry m_entry;
};

// Plays a catch-up resume point from 45 s before where it was left, alone, with the live
// source's login put back into its address; nothing happens when the address needs a login
// that this source cannot give. Returns at once; the player is not waited for. UI thread only.
void resumeCatchup(QWidget *context, AppState &state, const ResumeEntry &entry);
