#include "home_rig.h"

#include "support/screenshots.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "state/kids_mode.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/home/dash_grid_view.h"
#include "ui/screens/home/dash_tile.h"
#include "ui/screens/home/edit_tile.h"
#include "ui/screens/home/shortcut_picker.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

QWidget *focused()
{
    return QApplication::focusWidget();
}

const QStringList kTwelve{"live", "guide", "sport", "catchup", "fav", "multiview",
                          "movies", "search", "kids", "settings", "app:netflix", "group:sport"};

// A home in the tile layout over the sample channels, two of them favourites.
struct TileRig
{
    HomeRig home;

    // Whatever is still open is closed, so that no caller waits on past the test.
    ~TileRig()
    {
        for (auto *dialog : home.live.nav->findChildren<PackageDialog *>())
            dialog->close(false);
        for (auto *dialog : home.live.nav->findChildren<ShortcutPicker *>())
            dialog->close(std::nullopt);
        for (auto *dialog : home.live.nav->findChildren<EditTileDialog *>())
            dialog->close(std::nullopt);
        home.settle();
    }

    explicit TileRig(QStringList values = kTwelve, QSizeF window = QSizeF(1280, 720)) : home(window)
    {
        home.live.activate(sampleGroups(), sampleChannels());
        home.state().library().toggleFavouriteChannel(QStringLiteral("live:2"));
        home.state().library().toggleFavouriteChannel(QStringLiteral("live:1"));
        QVERIFY(home.ok(home.state().settings().browse().setDashboardLayout("grid")));
        QVERIFY(home.ok(home.state().settings().browse().setDashSlots(values)));
        home.open();
    }

    QStringList stored() { return home.state().settings().browse().dashSlots(); }
    DashTile *tile(int i) { return home.home->grid()->tiles().at(i); }
    template<typename T>
    T *overlay()
    {
        home.settle();
        return home.live.nav->findChild<T *>(QString(), Qt::FindChildrenRecursively);
    }
    void press(Qt::Key key)
    {
        QTest::keyClick(focused(), key);
        home.settle();
    }
    // "Edit tile" of a slot, opened by the menu key on its tile.
    EditTileDialog *editTile(int slot)
    {
        tile(slot)->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Menu);
        return overlay<EditTileDialog>();
    }
    // The picker of a slot, through "Edit tile" and "Change shortcut".
    ShortcutPicker *picker(int slot)
    {
        EditTileDialog *dialog = editTile(slot);
        if (!dialog || focused()->objectName() != QLatin1String("edit-tile-change"))
            return nullptr;
        press(Qt::Key_Return);
        return overlay<ShortcutPicker>();
    }
    // OK on the picker's row of that label, reached with Down from "Live TV".
    bool pickLabel(ShortcutPicker *picker, const QString &label)
    {
        const int target = picker->list()->indexOfLabel(label);
        if (target < 0)
            return false;
        for (int guard = 0; guard < 200 && picker->list()->currentIndex() < target; ++guard)
            press(Qt::Key_Down);
        if (picker->list()->currentIndex() != target || !focused() || focused()->objectName() != "pick-row")
            return false;
        press(Qt::Key_Return);
        return true;
    }
};

QStringList valuesOf(const QList<PickEntry> &entries)
{
    QStringList out;
    for (const PickEntry &e : entries)
        out << (e.kind == PickEntry::Kind::head ? QStringLiteral("# ") + e.label
                : e.kind == PickEntry::Kind::package ? QStringLiteral("package")
                                                     : e.value);
    return out;
}

const QStringList kPagesAndApps{"# PAGES", "live",   "guide",  "sport",    "catchup",      "fav",
                                "multiview", "movies", "search", "kids",   "settings",     "# APPS",
                                "app:youtube", "app:youtube_kids", "app:netflix", "package"};

} // namespace

class TileDialogsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { TestEnv::freshHome(); }

    // Back from "Edit tile", from the picker and from the package question stores nothing.
    void backStoresNothing()
    {
        TileRig rig;
        QVERIFY(rig.editTile(3));
        rig.press(Qt::Key_Escape);
        QVERIFY(!rig.overlay<EditTileDialog>());
        QCOMPARE(focused(), rig.tile(3));

        QVERIFY(rig.picker(3));
        rig.press(Qt::Key_Escape);
        QVERIFY(!rig.overlay<ShortcutPicker>());

        ShortcutPicker *picker = rig.picker(3);
        QVERIFY(picker);
        QVERIFY(rig.pickLabel(picker, QStringLiteral("Other installed app…")));
        QVERIFY(rig.overlay<PackageDialog>());
        rig.press(Qt::Key_Escape);
        QVERIFY(!rig.overlay<PackageDialog>());
        QCOMPARE(rig.overlay<ShortcutPicker>(), picker); // the picker stays
        rig.press(Qt::Key_Escape);
        QVERIFY(!rig.overlay<ShortcutPicker>());
        QCOMPARE(rig.stored(), kTwelve);
    }

    // "Clear this tile" is offered for a slot that holds a value, even one that no longer works,
    // and not for an empty one; clearing empties only that slot.
    void clearOnlyWhenFilled_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("offered");
        QTest::newRow("a page") << "sport" << true;
        QTest::newRow("a channel not loaded") << "channel:live:99" << true;
        QTest::newRow("empty") << "" << false;
    }
    void clearOnlyWhenFilled()
    {
        QFETCH(QString, value);
        QFETCH(bool, offered);
        QStringList values = kTwelve;
        values[2] = value;
        TileRig rig(values);
        EditTileDialog *dialog = rig.editTile(2);
        QVERIFY(dialog);
        QStringList keys;
        for (PickRow *row : dialog->rows())
            keys << row->objectName();
        QCOMPARE(keys, offered ? QStringList({"edit-tile-change", "edit-tile-clear", "edit-tile-reset"})
                               : QStringList({"edit-tile-change", "edit-tile-reset"}));
        QCOMPARE(focused()->objectName(), QStringLiteral("edit-tile-change"));
        if (!offered)
            return;
        rig.press(Qt::Key_Down);
        QCOMPARE(focused()->objectName(), QStringLiteral("edit-tile-clear"));
        rig.press(Qt::Key_Return);
        QStringList expected = kTwelve;
        expected[2].clear();
        QTRY_COMPARE(rig.stored(), expected);
        // The home takes the stored slots on the state's next notice.
        QTRY_VERIFY(rig.home.home->tileData()[2].empty);
    }

    // "Reset all tiles" stores the default twelve: values 10 and 11 become empty again.
    void resetAll()
    {
        QStringList values = kTwelve;
        values[0] = "channel:live:1";
        TileRig rig(values);
        QVERIFY(rig.editTile(11));
        rig.press(Qt::Key_Up); // wraps nowhere: Up from the first row stays in the dialog
        QCOMPARE(focused()->objectName(), QStringLiteral("edit-tile-change"));
        rig.press(Qt::Key_Down);
        rig.press(Qt::Key_Down);
        QCOMPARE(focused()->objectName(), QStringLiteral("edit-tile-reset"));
        rig.press(Qt::Key_Return);
        QTRY_COMPARE(rig.stored(), BrowsePreferences::defaultDashSlots());
        QVERIFY(rig.stored()[10].isEmpty() && rig.stored()[11].isEmpty());
        // The home takes the stored slots on the state's next notice.
        QTRY_COMPARE(rig.home.home->tileData()[0].label, QStringLiteral("Live TV"));
        QVERIFY(rig.home.home->tileData()[11].empty);
    }

    // Each kind of row stores its value at the slot's index, the same value may stand in two
    // values, and a package name is stored trimmed.
    void choiceStoresValue_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("value");
        QTest::newRow("page") << "Catch-up" << "" << "catchup";
        QTest::newRow("page already in slot 0") << "Live TV" << "" << "live";
        QTest::newRow("app") << "YouTube Kids" << "" << "app:youtube_kids";
        QTest::newRow("group") << "Sport" << "" << "group:sport";
        QTest::newRow("favourite") << "World News" << "" << "channel:live:1";
        QTest::newRow("package, trimmed") << "Other installed app…" << "  org.example.tv  " << "app:org.example.tv";
    }
    void choiceStoresValue()
    {
        QFETCH(QString, label);
        QFETCH(QString, typed);
        QFETCH(QString, value);
        TileRig rig;
        ShortcutPicker *picker = rig.picker(4);
        QVERIFY(picker);
        QCOMPARE(picker->list()->currentIndex(), 1);
        QCOMPARE(static_cast<PickRow *>(focused())->label(), QStringLiteral("Live TV"));
        // "Sport" is both a page and a group: the group is the second row of that label.
        if (label == QLatin1String("Sport")) {
            const int page = picker->list()->indexOfLabel(label);
            int group = -1;
            for (int i = page + 1; i < picker->list()->entries().size() && group < 0; ++i)
                if (picker->list()->entries()[i].label == label)
                    group = i;
            QVERIFY(group > page);
            picker->list()->setCurrentIndex(group, true);
            rig.press(Qt::Key_Return);
        } else {
            QVERIFY(rig.pickLabel(picker, label));
        }
        if (!typed.isEmpty()) {
            PackageDialog *package = rig.overlay<PackageDialog>();
            QVERIFY(package);
            QVERIFY(package->field()->isAncestorOf(focused()) || focused() == package->field());
            QTest::keyClicks(focused(), typed);
            rig.press(Qt::Key_Return);
        }
        QStringList expected = kTwelve;
        expected[4] = value;
        QTRY_COMPARE(rig.stored(), expected);
        QVERIFY(!rig.overlay<ShortcutPicker>());
        if (value == QLatin1String("live"))
            QTRY_COMPARE(rig.home.home->tileData()[4].label, rig.home.home->tileData()[0].label);
    }

    // A blank package name keeps the picker open and stores nothing; "Cancel" likewise.
    void blankPackageKeepsThePicker()
    {
        TileRig rig;
        ShortcutPicker *picker = rig.picker(4);
        QVERIFY(picker);
        QVERIFY(rig.pickLabel(picker, QStringLiteral("Other installed app…")));
        QTest::keyClicks(focused(), QStringLiteral("   "));
        rig.press(Qt::Key_Return);
        QVERIFY(!rig.overlay<PackageDialog>());
        QCOMPARE(rig.overlay<ShortcutPicker>(), picker);
        QCOMPARE(rig.stored(), kTwelve);
        rig.press(Qt::Key_Escape);
        QVERIFY(!rig.overlay<ShortcutPicker>());
    }

    // The lines of the picker: pages and apps always, groups and favourites only when there
    // are some, as the state gives them (in Kids mode, the kids' ones).
    void sections_data()
    {
        QTest::addColumn<bool>("catalogue");
        QTest::addColumn<bool>("kids");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("nothing loaded") << false << false << QStringList();
        QTest::newRow("groups and favourites")
            << true << false
            << QStringList{"# CHANNEL GROUPS", "group:news", "group:sport", "group:late", "# FAVOURITE CHANNELS",
                           "channel:live:2", "channel:live:1"};
        QTest::newRow("kids mode") << true << true
                                   << QStringList{"# CHANNEL GROUPS", "group:sport", "# FAVOURITE CHANNELS", "channel:live:2"};
    }
    void sections()
    {
        QFETCH(bool, catalogue);
        QFETCH(bool, kids);
        QFETCH(QStringList, after);
        HomeRig rig;
        AppState &state = rig.state();
        if (catalogue) {
            rig.live.activate(sampleGroups(), sampleChannels());
            state.library().toggleFavouriteChannel(QStringLiteral("live:2"));
            state.library().toggleFavouriteChannel(QStringLiteral("live:1"));
        }
        if (kids) {
            QVERIFY(rig.ok(state.settings().kids().setKidChannels(TextSet{QStringLiteral("live:2")})));
            QVERIFY(awaitTask(state.kids().enterKidsMode()).ok());
        }
        QCOMPARE(valuesOf(shortcutEntries(state)), kPagesAndApps + after);
    }

    // The arrows pass over the heads and leave the list at its ends; the list builds only the
    // rows near the view, however many groups there are.
    void keysOverThousandsOfGroups()
    {
        HomeRig rig;
        QList<Category> groups;
        QList<MediaItem> channels;
        for (int g = 0; g < 5000; ++g) {
            groups << liveGroup(QString::number(g), QStringLiteral("Group %1").arg(g));
            channels << liveChannel(QString::number(g), QStringLiteral("Channel %1").arg(g), QString::number(g));
        }
        rig.live.activate(groups, channels);
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("grid")));
        rig.open();
        auto asking = startTask(ShortcutPicker::ask(rig.home, rig.state()));
        rig.settle();
        auto *picker = rig.live.nav->findChild<ShortcutPicker *>();
        QVERIFY(picker);
        PickerList *list = picker->list();
        QCOMPARE(list->count(), 16 + 1 + 5000);
        QCOMPARE(list->currentIndex(), 1);
        QTest::keyClick(focused(), Qt::Key_Up); // nothing above "Live TV" but its head
        rig.settle();
        QVERIFY(picker->isAncestorOf(focused()) || focused() == picker);
        list->setCurrentIndex(10, true); // "Settings"
        rig.settle();
        QTest::keyClick(focused(), Qt::Key_Down);
        rig.settle();
        QCOMPARE(list->currentIndex(), 12); // "YouTube", past the "APPS" head
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(focused(), Qt::Key_Down);
            rig.live.settle();
        }
        rig.settle();
        QCOMPARE(list->currentIndex(), 12 + 4 + 1 + 56); // three apps, the package row, the head
        QCOMPARE(static_cast<PickRow *>(focused())->label(), QStringLiteral("Group 56"));
        QVERIFY2(list->tileCount() < 24, qPrintable(QString::number(list->tileCount())));
        picker->close(std::nullopt);
        QTRY_VERIFY(asking->finished);
        QVERIFY(asking->ok() && !asking->value->has_value());
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void screenshots()
    {
        QFETCH(QSize, window);
        TileRig rig(kTwelve, QSizeF(window));
        auto shoot = [&](const QString &name, QWidget *focus) {
            QTest::qWait(250); // the focus animations run their real length
            rig.home.settle();
            const QImage shot = rig.home.live.scope->grab().toImage();
            QVERIFY(shot.save(Screenshots::dir() + QStringLiteral("/home-%1-%2x%3.png")
                                                       .arg(name)
                                                       .arg(window.width())
                                                       .arg(window.height())));
            const qreal dpr = shot.devicePixelRatio();
            auto at = [&](QWidget *w, QPoint p) {
                const QPoint in = w->mapTo(rig.home.live.scope.get(), p);
                return shot.pixelColor(qRound(in.x() * dpr), qRound(in.y() * dpr));
            };
            // The focused row: its outline in the accent, its inside tinted by it.
            auto *row = static_cast<PickRow *>(focus);
            QVERIFY(row->focused());
            const QRect box = row->contentRectInHost();
            QWidget *host = row->skin()->parentWidget();
            const QColor edge = at(host, QPoint(box.left() + qRound(box.width() * 0.5), box.top()));
            QVERIFY2(Screenshots::near(edge, N3::accent(), 70), qPrintable(edge.name()));
            const QColor inside = at(host, QPoint(box.right() - 8, box.center().y()));
            const QColor a = N3::accent(), bg = N3::surface();
            const QColor tint(qRound(bg.red() * 0.76 + a.red() * 0.24), qRound(bg.green() * 0.76 + a.green() * 0.24),
                              qRound(bg.blue() * 0.76 + a.blue() * 0.24));
            QVERIFY2(Screenshots::near(inside, tint, 24), qPrintable(inside.name() + " " + tint.name()));
        };
        EditTileDialog *dialog = rig.editTile(3);
        QVERIFY(dialog);
        shoot(QStringLiteral("edit-tile"), focused());
        // The dialog's panel lies on the surface colour, over the darkened page.
        const QImage shot = rig.home.live.scope->grab().toImage();
        const QPoint corner = dialog->panel()->mapTo(rig.home.live.scope.get(), QPoint(dialog->panel()->width() - 14, 30));
        QVERIFY(Screenshots::near(shot.pixelColor(corner * shot.devicePixelRatio()), N3::surface(), 30));
        rig.press(Qt::Key_Return);
        ShortcutPicker *picker = rig.overlay<ShortcutPicker>();
        QVERIFY(picker);
        rig.press(Qt::Key_Down);
        shoot(QStringLiteral("shortcut-picker"), focused());
        picker->close(std::nullopt);
    }
};

LURO_TEST(TileDialogsTest)
#include "tst_tile_dialogs.moc"
