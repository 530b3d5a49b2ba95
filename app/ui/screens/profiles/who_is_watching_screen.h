#pragma once

#include "services/storage/profile_store.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class AppState;
class FocusTile;
class PageButton;
class QLabel;
class WrapLayout;

// The profile chooser: the brand mark, "Who's watching?" (or "Profiles" while managing), one
// round tile per profile in the store's order with its badge, "Add profile" while fewer than 6
// exist, the count, "Manage profiles" / "Done" and, while managing several profiles outside Kids
// mode, "Delete all profiles". The root view shows it at start (manage off); the settings push
// it to manage profiles (manage on), and then a pick closes it. It follows the state and keeps
// the focus on the same tile across its rebuilds. UI thread only.
class WhoIsWatchingScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit WhoIsWatchingScreen(bool manage, QWidget *parent = nullptr);
    ~WhoIsWatchingScreen() override;

    bool openedToManage() const { return m_openedToManage; }
    bool managing() const { return m_manage; }
    QString title() const;
    // The tile of a profile by id, "Add profile" (addTile), or null.
    FocusTile *tile(const QString &profileId) const { return m_tiles.value(profileId); }
    FocusTile *addTile() const { return m_addTile; }
    // The tiles in order, "Add profile" last when shown.
    QList<FocusTile *> tiles() const;
    QString countText() const;
    PageButton *manageButton() const { return m_manageButton; }
    // Null while it is not offered.
    PageButton *deleteAllButton() const;
    // The badge a profile's tile shows now ("edit", "child_care", "lock"), empty for none.
    QString badgeOf(const Profile &profile) const;

    void setManaging(bool on);
    // OK on a profile's tile, on "Add profile" and on "Delete all profiles".
    QCoro::Task<void> openProfile(Profile profile);
    QCoro::Task<void> addProfile();
    QCoro::Task<void> deleteAll();

public Q_SLOTS:
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    AppState &state() const;
    // Follows the state once the page lies under its scope; false until then.
    bool follow();
    void rebuildTiles(const QList<Profile> &profiles, bool offerAdd);
    FocusTile *makeTile(const QString &key, QWidget *face);

    AppState *m_state = nullptr;
    bool m_openedToManage;
    bool m_manage;
    QString m_shape; // what the tiles were last built from
    QLabel *m_title;
    QWidget *m_tileBox;
    WrapLayout *m_wrap;
    QHash<QString, FocusTile *> m_tiles;
    QList<FocusTile *> m_order;
    FocusTile *m_addTile = nullptr;
    QLabel *m_count;
    PageButton *m_manageButton;
    PageButton *m_deleteAll;
};
