#pragma once

#include "models/media.h"
#include "services/kids/kids_show_rows.h"
#include "state/kids_rule.h"

#include <QObject>

#include <QCoro/QCoroTask>

class AppState;

// Kids mode: entering and leaving it, its device lock and the per-item rule for films and series.
// Its changes are also told through the state's changed().
//
// UI thread only.
class KidsMode final : public QObject
{
    Q_OBJECT
public:
    explicit KidsMode(AppState &state);
    ~KidsMode() override;

    QCoro::Task<void> enterKidsMode();
    QCoro::Task<void> exitKidsMode();
    // Applies the device lock of Kids mode; not awaited.
    void syncKidsLock();
    // The per-item Kids rule: outside Kids mode and for channels always true.
    bool kidsAllows(const MediaItem &item) const;
    // The same rule with its groups and picks read now, for a pass over many titles.
    KidsRule kidsRule() const;
    QCoro::Task<void> setKidsYoutube(bool on);
    // Whether the Kids shell offers films and series: a film-and-series source exists and kids
    // groups are chosen, or the content scope's phone picks hold a film or a series.
    bool kidsFilmsOffered() const;
    // Whether the content scope's child has a saved link it may see now.
    bool hasVisibleKidsLinks() const;

    // ---- The current child's shows, for a paired phone (the content scope's) ----------------
    // The show rows of kidsShowRows.
    QList<KidsShowRow> showRows() const;
    // The reviewed videos of the stored region and language, with "added".
    QJsonArray starterVideos() const;
    // Shows or hides one of the child's shows; false for a show the child does not have.
    // Listeners are told when it was one.
    QCoro::Task<bool> setShowOn(QString show, bool on);

Q_SIGNALS:
    // Kids mode was entered or left, or one of its settings changed.
    void kidsModeChanged();

private:
    void notify();

    AppState &m_state;
};
