#pragma once

#include "ui/kit/widgets/overlay_base.h"
#include "ui/screens/kids/kids_grown_up_page.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AppState;
class MediaItem;
class SettingsListRow;
class TvTextField;
class VirtualList;

// The grown-ups' "Kids home" page: the switches of the Kids shell's sections in their fixed
// order and the six Top pick slots, each chosen through "Choose a Top pick". Each change is
// stored at once, then the state notifies and the page reads the stores again. UI thread only.
class KidsHomeSettings final : public KidsGrownUpPage
{
    Q_OBJECT
public:
    // The sections a switch can leave out, in their fixed order.
    static const QStringList &tileIds();
    // The stored list after switching one section: in the fixed order, the section when on and
    // every other one that is on now.
    static QStringList switched(const QStringList &current, const QString &id, bool on);
    // A slot's title and subtitle among the kid channels.
    static QString slotTitle(const QString &entry, const QList<MediaItem> &kidChannels);
    static QString slotSubtitle(const QString &entry);

    explicit KidsHomeSettings(QWidget *parent = nullptr);

    SettingsListRow *tileRow(const QString &id) const;
    SettingsListRow *slotRow(int slot) const;
    QCoro::Task<void> setTile(QString id, bool on);
    QCoro::Task<void> chooseSlot(int slot);

    Q_INVOKABLE void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<SettingsListRow *> m_tiles;
    QList<SettingsListRow *> m_slots;
    bool m_shownOnce = false;
};

// "Choose a Top pick" for one slot: "A YouTube Kids link…" (first focus; the link dialog),
// "Leave empty" and the kid channels (the slot's own marked). It answers the new entry, or none
// when dismissed. UI thread only.
class KidsPickChooser final : public OverlayBase
{
    Q_OBJECT
public:
    KidsPickChooser(QString current, QList<MediaItem> kidChannels, QWidget *parent = nullptr);
    ~KidsPickChooser() override;

    static QCoro::Task<std::optional<QString>> ask(QWidget *context, QString current, QList<MediaItem> kidChannels);
    // The answer of "Use link": the stored link, or none (with the snack bar) for an address
    // without a scheme and a host.
    static std::optional<QString> linkEntry(const QString &address, const QString &name);

    VirtualList *list() const { return m_list; }
    int channelRowOffset() const { return 3; }
    // Runs "A YouTube Kids link…".
    QCoro::Task<void> askLink();
    void close(std::optional<QString> entry);

Q_SIGNALS:
    void answered(std::optional<QString> entry);

protected:
    void cancel() override { close(std::nullopt); }

private:
    struct Data;
    std::unique_ptr<Data> m_data;
    VirtualList *m_list;
};

// "YouTube Kids link": the help line, "Link" and "Name on the card", "Cancel" and "Use link".
// It answers the two texts as typed, or none. UI thread only.
class KidsLinkDialog final : public OverlayBase
{
    Q_OBJECT
public:
    struct Typed
    {
        QString address;
        QString name;
    };

    KidsLinkDialog(const QString &address, const QString &name, QWidget *parent = nullptr);
    static QCoro::Task<std::optional<Typed>> ask(QWidget *context, QString address, QString name);

    TvTextField *linkField() const { return m_link; }
    TvTextField *nameField() const { return m_name; }
    void close(std::optional<Typed> typed);

Q_SIGNALS:
    void answered(std::optional<KidsLinkDialog::Typed> typed);

protected:
    void cancel() override { close(std::nullopt); }

private:
    TvTextField *m_link;
    TvTextField *m_name;
};
