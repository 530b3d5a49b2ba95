#include "support/kit_test.h"
#include "support/test_registry.h"

#include "ui/kit/navigation/navigator.h"
#include "ui/kit/widgets/focus_highlight_mode.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/live/tv_guide_key.h"
#include "ui/screens/remote/remote_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A page of two rows of tiles in a focus group, counting the keys its page node sees.
class TilesPage final : public QWidget
{
public:
    explicit TilesPage(bool refusesBack = false) : m_refusesBack(refusesBack)
    {
        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        for (int i = 0; i < 2; ++i) {
            auto *tile = new FocusTile;
            tile->setObjectName(QStringLiteral("tile-%1").arg(i));
            tile->setMinimumSize(200, 80);
            tile->setOnTap([this, i] { taps << i; });
            column->addWidget(tile);
            tiles << tile;
        }
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new TvGroup(inner));
    }
    QList<FocusTile *> tiles;
    QList<int> taps;
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        keys << event->key();
        if (m_refusesBack && event->key() == Qt::Key_Back) {
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    bool m_refusesBack;
};

// The program's outer layers as the root puts them: the guide key around the page stack.
struct KeysRig
{
    KitTest::Environment kit{FormFactor::tv, QSizeF(1280, 720)};
    std::unique_ptr<TvGuideKey> root;
    Navigator *nav = nullptr;
    TilesPage *first = nullptr;

    KeysRig()
    {
        nav = new Navigator;
        root = std::make_unique<TvGuideKey>(nav);
        root->resize(1280, 720);
        first = new TilesPage;
        nav->setRoot(first);
        KitTest::activate(root.get());
    }
    TilesPage *push(TilesPage *page)
    {
        nav->push(page);
        QCoreApplication::processEvents();
        return page;
    }
    bool press(const QString &name) { return RemoteKeys::pressRemoteKey(name, nav); }
};

} // namespace

class RemoteKeysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        for (const char *name : {"up", "down", "left", "right", "ok", "back", "guide", "fullscreen", "playpause", "rewind",
                                 "forward", "volumeup", "volumedown", "mute", "home"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        for (const char *name : {"subtitles_on", "subtitles_off", "subtitles", "Up", ""})
            QTest::newRow(name[0] ? name : "empty") << QString::fromLatin1(name) << false;
    }
    void keyTable()
    {
        QFETCH(QString, name);
        QFETCH(bool, known);
        KeysRig rig;
        rig.first->tiles.at(0)->setFocus();
        QCOMPARE(rig.press(name), known);
        QCOMPARE(RemoteKeys::qtKeyOf(name).has_value(), known && name != QLatin1String("home"));
    }

    // Up with nothing focused focuses the first item and moves nothing further; then Down moves
    // by the arrow rule and OK activates the focused tile.
    void arrowsAndOk()
    {
        KeysRig rig;
        QApplication::focusWidget() ? QApplication::focusWidget()->clearFocus() : void();
        QTRY_VERIFY(!QApplication::focusWidget() || !qobject_cast<FocusTile *>(QApplication::focusWidget()));
        QVERIFY(rig.press(QStringLiteral("up")));
        QCOMPARE(QApplication::focusWidget(), rig.first->tiles.at(0));
        QVERIFY(rig.press(QStringLiteral("down")));
        QCOMPARE(QApplication::focusWidget(), rig.first->tiles.at(1));
        QVERIFY(rig.press(QStringLiteral("ok")));
        QTRY_COMPARE(rig.first->taps, QList<int>{1});
    }

    // Home pops to the first page and changes nothing there; Back closes a page that does not
    // take Back itself.
    void homeAndBack()
    {
        KeysRig rig;
        rig.first->tiles.at(0)->setFocus();
        QVERIFY(rig.press(QStringLiteral("home")));
        QCOMPARE(rig.nav->depth(), 1);
        TilesPage *second = rig.push(new TilesPage);
        rig.push(new TilesPage)->tiles.at(0)->setFocus();
        QCOMPARE(rig.nav->depth(), 3);
        QVERIFY(rig.press(QStringLiteral("home")));
        QCOMPARE(rig.nav->depth(), 1);
        Q_UNUSED(second);

        TilesPage *plain = rig.push(new TilesPage);
        plain->tiles.at(0)->setFocus();
        QVERIFY(rig.press(QStringLiteral("back")));
        QCOMPARE(rig.nav->depth(), 1);

        TilesPage *refusing = rig.push(new TilesPage(true));
        refusing->tiles.at(0)->setFocus();
        QVERIFY(rig.press(QStringLiteral("back")));
        QCOMPARE(rig.nav->depth(), 2);
        QVERIFY(refusing->keys.contains(Qt::Key_Back));
        // On the first page Back has nothing to close.
        rig.nav->pop();
        rig.first->tiles.at(0)->setFocus();
        QVERIFY(rig.press(QStringLiteral("back")));
        QCOMPARE(rig.nav->depth(), 1);
    }

    // The guide key where the app refuses the guide (no ready state here, as in Kids mode) opens
    // nothing and answers true; the program-wide guide layer and keyboard highlight let the
    // remote's keys pass.
    void guideAndApplicationFilters()
    {
        KeysRig rig;
        FocusHighlightMode highlight;
        highlight.setKeyboard(false);
        rig.push(new TilesPage)->tiles.at(0)->setFocus();
        QVERIFY(rig.press(QStringLiteral("guide")));
        QCOMPARE(rig.nav->depth(), 2);
        QVERIFY(rig.press(QStringLiteral("down")));
        QVERIFY(!highlight.isKeyboard());
        // A key of this device's own keyboard switches it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(highlight.isKeyboard());
    }

    // Text: into the box inside a focused wrapper, as a keyboard edit; a focused button takes
    // none; submit runs the box's search.
    void text()
    {
        KeysRig rig;
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *wrapper = new QWidget;
        wrapper->setFocusPolicy(Qt::StrongFocus);
        auto *inner = new QVBoxLayout(wrapper);
        auto *field = new TvTextField(wrapper);
        QStringList searched;
        field->setOnSubmitted([&searched](const QString &text) { searched << text; });
        inner->addWidget(field);
        auto *button = new QPushButton(QStringLiteral("Go"));
        column->addWidget(wrapper);
        column->addWidget(button);
        rig.nav->push(page);
        QCoreApplication::processEvents();
        auto *line = qobject_cast<QLineEdit *>(field->editor());
        QVERIFY(line);
        line->setText(QStringLiteral("old"));
        QSignalSpy edits(line, &QLineEdit::textEdited);

        wrapper->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), wrapper);
        QVERIFY(RemoteKeys::typeFromRemote(QStringLiteral("cartoons"), false));
        QCOMPARE(field->text(), QStringLiteral("cartoons"));
        QCOMPARE(line->cursorPosition(), 8);
        QCOMPARE(edits.size(), 1);
        QVERIFY(searched.isEmpty());
        QVERIFY(RemoteKeys::typeFromRemote(QStringLiteral("cars"), true));
        QCOMPARE(field->text(), QStringLiteral("cars"));
        QCOMPARE(searched, QStringList{QStringLiteral("cars")});

        button->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), button);
        QVERIFY(!RemoteKeys::typeFromRemote(QStringLiteral("x"), false));
        button->clearFocus();
        QApplication::focusWidget() ? QApplication::focusWidget()->clearFocus() : void();
        if (!QApplication::focusWidget())
            QVERIFY(!RemoteKeys::typeFromRemote(QStringLiteral("x"), false));
    }
};

LURO_TEST(RemoteKeysTest)
#include "tst_remote_keys.moc"
