/*
 * Shows in one settings row where recordings go and how much room is free there, and lets the user
 * choose another folder. The row appears at once without a place while the listing runs; when the
 * list arrives the row is filled and volumesLoaded is sent. Choosing stores the new folder and
 * then runs the same listing again, so the row is drawn from the list and the stored setting
 * together.
 */
#include "ui/screens/settings/record_to_row.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/platform_services.h"
#include "services/settings/playback_preferences.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "ui/screens/settings/settings_rows.h"

#include <QPointer>
#include <QVBoxLayout>

QString freeSpaceText(qint64 bytes)
{
    // Counts in steps of 1024: 500 * 1024 * 1024 bytes give "500 MB" and three times 512 MiB gives
    // "1.5 GB". One byte below a GiB is rounded to "1024 MB". A negative count means no figure and
    // gives an empty text.
    constexpr qint64 kMiB = 1024 * 1024;
    constexpr qint64 kGiB = 1024 * kMiB;
    if (bytes < 0)
        return {};
    if (bytes < kGiB)
        return QStringLiteral("%1 MB").arg(qRound64(double(bytes) / double(kMiB)));
    return QStringLiteral("%1 GB").arg(double(bytes) / double(kGiB), 0, 'f', 1);
}

RecordTo::RecordTo(AppState &state, QWidget *parent, Volumes volumes)
    : QWidget(parent), m_state(state), m_list(std::move(volumes)), m_row(new SettingsListRow(this))
{
    setObjectName(QStringLiteral("settings-record-to"));
    // The fallback must be in place before load() below calls m_list.
    if (!m_list)
        m_list = [](std::optional<QString> folder) { return Recorder::volumes(std::move(folder)); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_row);
    m_row->setObjectName(QStringLiteral("settings-row-Record to"));
    m_row->setTitle(QStringLiteral("Record to"));
    m_row->setTrailing(SettingsListRow::Trailing::chevron);
    m_row->setOnActivate([this] { detach(chooseFolder(), QStringLiteral("Record to")); });
    setFocusProxy(m_row);
    showChosen();
    detach(load(), QStringLiteral("Recording places"));
}

std::optional<RecordVolume> RecordTo::chosen() const
{
    if (m_volumes.isEmpty())
        return std::nullopt;
    const std::optional<QString> stored = m_state.settings().playback().recordFolder();
    for (const RecordVolume &volume : m_volumes) {
        if (stored && volume.label == *stored)
            return volume;
    }
    // With nothing stored, or a stored folder that matches no label, the first place listed is
    // taken.
    return m_volumes.constFirst();
}

void RecordTo::showChosen()
{
    const std::optional<RecordVolume> place = chosen();
    const bool removable = place && place->removable;
    m_row->setIcon(Glyph{removable ? QStringLiteral("sd_storage") : QStringLiteral("save"), GlyphStyle::rounded});
    QString subtitle;
    if (place) {
        subtitle = place->label;
        const QString free = freeSpaceText(place->freeBytes);
        // Without a free space figure the label stands alone, with no separator after it.
        if (!free.isEmpty())
            subtitle += QStringLiteral(" · ") + Luro::tr(QStringLiteral("{0} free"), {free});
    }
    m_row->setSubtitle(subtitle);
}

QCoro::Task<void> RecordTo::load()
{
    // The row can be destroyed while the listing runs, so members are reached only through this
    // pointer afterwards.
    QPointer<RecordTo> self(this);
    auto listing = m_list(m_state.settings().playback().recordFolder());
    QList<RecordVolume> volumes = co_await std::move(listing);
    if (!self)
        co_return;
    self->m_volumes = std::move(volumes);
    self->m_loaded = true;
    self->showChosen();
    // Sent last, so that a listener finds the new list and the row already up to date.
    Q_EMIT self->volumesLoaded();
}

QCoro::Task<void> RecordTo::chooseFolder()
{
    auto *chooser = PlatformServices::get<FolderChooser>(PlatformServices::Slot::FolderChooser);
    if (!chooser)
        co_return;
    QPointer<RecordTo> self(this);
    const std::optional<RecordVolume> place = chosen();
    auto choosing = chooser->chooseFolder(window(), Luro::tr(QStringLiteral("Record here")),
                                          place ? place->path : QString());
    const std::optional<QString> folder = co_await std::move(choosing);
    // A cancelled or empty choice leaves the stored folder as it was.
    if (!self || !folder || folder->isEmpty())
        co_return;
    // The storing is waited for because load() reads the folder back from the settings.
    auto storing = self->m_state.settings().playback().setRecordFolder(*folder);
    co_await std::move(storing);
    if (!self)
        co_return;
    // Marks the old list as out of date until the new one has arrived.
    self->m_loaded = false;
    auto loading = self->load();
    co_await std::move(loading);
}
