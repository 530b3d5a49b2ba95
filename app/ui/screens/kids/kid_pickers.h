#pragma once

#include "models/media.h"
#include "services/settings/text_set.h"
#include "ui/screens/kids/kids_grown_up_page.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class TvTextField;
class VirtualList;

// The kids patterns, matched anywhere in a name, not case-sensitive.
namespace KidsPatterns {
bool groupLooksKids(const QString &name);
bool channelLooksKids(const QString &name);
} // namespace KidsPatterns

// The grown-ups' choice of the film and series groups Kids mode allows: every film group, then
// every series group, as check boxes; "Add kids' groups" (only when a name matches the groups
// pattern), "Clear" and "Save". The choice is stored by "Save" alone, which closes the page with
// yes; the back arrow and Back store nothing. UI thread only.
class KidVodGroupPicker final : public KidsGrownUpPage
{
    Q_OBJECT
public:
    explicit KidVodGroupPicker(QWidget *parent = nullptr);
    ~KidVodGroupPicker() override;

    const TextSet &selection() const { return m_selection; }
    QStringList suggestions() const;
    VirtualList *list() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *saveButton() const { return m_save; }
    QLabel *emptyText() const { return m_signIn; }
    // Ticks or unticks the category of that key ("movie:" or "series:" and its id).
    void toggle(const QString &key);
    QCoro::Task<void> save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Row;
    void read();
    void sync();

    std::vector<Row> m_rows;
    TextSet m_selection;
    bool m_read = false;
    VirtualList *m_list;
    QLabel *m_signIn;
    QPushButton *m_add;
    QPushButton *m_clear;
    QPushButton *m_save;
};

// The channels of one catalogue version as the channel picker filters them: their names in
// lower case, their groups' places, and (made when first asked) which look like kids' channels
// by name or by group. Immutable once made but for the lazily made suggestions.
class KidChannelIndex
{
public:
    KidChannelIndex(QList<MediaItem> channels, QList<Category> groups, quint64 version);

    quint64 version() const { return m_version; }
    const QList<MediaItem> &channels() const { return m_channels; }
    const QList<Category> &groups() const { return m_groups; }
    // The positions of the channels in the group (none: all) whose lower-cased name holds the
    // lower-cased text, in catalogue order.
    std::vector<qint32> shown(const std::optional<QString> &groupId, const QString &text) const;
    // The keys of the channels whose name or group name matches the channels pattern.
    QStringList suggestions() const;

private:
    QList<MediaItem> m_channels;
    QList<Category> m_groups;
    quint64 m_version;
    QStringList m_folded;
    std::vector<qint32> m_groupOf; // place in m_groups, -1 for none
};

// The grown-ups' choice of the live channels Kids mode allows: a search field, a group menu and
// one check box row per shown channel; "Add all kids' channels", "Select all shown" (or "Select
// all channels"), "Clear" and "Save". The choice is stored by "Save" alone, which closes the page
// with yes; the back arrow and Back store nothing. Only the rows in view are built. UI thread only.
class KidChannelPicker final : public KidsGrownUpPage
{
    Q_OBJECT
public:
    explicit KidChannelPicker(QWidget *parent = nullptr);
    ~KidChannelPicker() override;

    const TextSet &selection() const { return m_selection; }
    const std::vector<qint32> &shownPositions() const { return m_shown; }
    const KidChannelIndex *index() const { return m_index.get(); }
    VirtualList *list() const { return m_list; }
    TvTextField *searchField() const { return m_search; }
    QPushButton *groupButton() const { return m_group; }
    QPushButton *addKidsButton() const { return m_addKids; }
    QPushButton *selectShownButton() const { return m_selectShown; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *saveButton() const { return m_save; }

    void setSearch(const QString &text);
    void setGroup(std::optional<QString> groupId);
    void toggle(const QString &key);
    void addKids();
    void selectShown();
    QCoro::Task<void> chooseGroup();
    QCoro::Task<void> save();

    Q_INVOKABLE void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void filter();
    void sync();

    std::shared_ptr<const KidChannelIndex> m_index;
    std::vector<qint32> m_shown;
    TextSet m_selection;
    QString m_text;
    std::optional<QString> m_groupId;
    bool m_read = false;
    VirtualList *m_list;
    TvTextField *m_search;
    QPushButton *m_group;
    QPushButton *m_addKids;
    QPushButton *m_selectShown;
    QPushButton *m_clear;
    QPushButton *m_save;
};
