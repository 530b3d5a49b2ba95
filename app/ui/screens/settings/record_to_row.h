#pragma once

#include "services/recording/recorder_space.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class AppState;
class SettingsListRow;

// The free space of a place as text: none for an unknown (negative) figure, whole megabytes
// below 1 GiB ("500 MB"), else gigabytes to one decimal ("2.0 GB").
QString freeSpaceText(qint64 bytes);

// "Record to": the place recordings go, its icon (a removable drive or a save icon) and its
// label with the free space. It lists the places when it is made and again after each folder
// choice, never watching the drive in between. OK opens the folder chooser ("Record here"); a
// chosen folder is stored. UI thread only.
class RecordTo final : public QWidget
{
    Q_OBJECT
public:
    using Volumes = std::function<QCoro::Task<QList<RecordVolume>>(std::optional<QString> folder)>;

    // volumes: the places for the stored folder (Recorder::volumes unless a test gives its own).
    explicit RecordTo(AppState &state, QWidget *parent = nullptr, Volumes volumes = {});

    SettingsListRow *row() const { return m_row; }
    const QList<RecordVolume> &volumes() const { return m_volumes; }
    bool loaded() const { return m_loaded; }
    // The place shown: the one whose label is the stored folder, else the first; none without.
    std::optional<RecordVolume> chosen() const;

    // What OK does.
    QCoro::Task<void> chooseFolder();

Q_SIGNALS:
    void volumesLoaded();

private:
    QCoro::Task<void> load();
    void showChosen();

    AppState &m_state;
    Volumes m_list;
    SettingsListRow *m_row;
    QList<RecordVolume> m_volumes;
    bool m_loaded = false;
};
