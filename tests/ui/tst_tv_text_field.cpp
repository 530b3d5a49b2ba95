/*
 * Drives a TvTextField between two buttons with key presses, clicks and focus changes, and checks
 * where the focus ends up, whether the field is open and what text it holds. On a TV the field is
 * first focused while closed, then opened with an OK key or a click, which hands the focus to its
 * inner editor; on a phone or desktop the focus goes straight to that editor. A fresh environment
 * sets the device before a test builds its form, and tests of the plain field switch the device
 * first. Some focus moves finish later, so those checks wait for the result.
 */
#include "support/kit_test.h"
#include "support/manual_animation_clock.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <optional>
#include <QVBoxLayout>

namespace {

// A shown, active window with the field between two buttons, so that Up and Down each have
// somewhere to go. The three pointers are not owned here: the widgets belong to the window's
// widget tree and go with it, and a test may delete one earlier.
struct Form
{
    QWidget window;
    QPushButton *above;
    TvTextField *field;
    QPushButton *below;

    // One line is the default; a larger maxLines gives a field in which Return breaks the line.
    // The wait at the end matters because QApplication::focusWidget() reports a widget only while
    // its window is active.
    explicit Form(int maxLines = 1)
    {
        auto *page = new QWidget;
        auto *col = new QVBoxLayout(page);
        above = new QPushButton(QStringLiteral("above"));
        above->setObjectName(QStringLiteral("above"));
        field = new TvTextField(nullptr, maxLines);
        below = new QPushButton(QStringLiteral("below"));
        below->setObjectName(QStringLiteral("below"));
        col->addWidget(above);
        col->addWidget(field);
        col->addWidget(below);
        auto *group = new TvGroup(page, &window);
        auto *outer = new QVBoxLayout(&window);
        outer->addWidget(group);
        window.resize(400, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
};

} // namespace

class TestTvTextField : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each data row. The Form is a local of the test, so it is
    // gone by the time cleanup() takes the environment away.
    void init() { m_env.emplace(FormFactor::tv, QSizeF(1920, 1080)); }
    void cleanup() { m_env.reset(); }

    void arrowsPassOverAClosedField()
    {
        Form f;
        f.above->setFocus();
        QTest::keyClick(f.above, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), f.field);
        QVERIFY(!f.field->isOpen());
        QCOMPARE(f.field->hintText(), QStringLiteral("Press OK to type"));
        QTest::keyClick(f.field, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), f.below);
        // Once the focus has left, the hint is a single space, not the empty string that a field
        // on a phone gives.
        QCOMPARE(f.field->hintText(), QStringLiteral(" "));
    }

    // The ring comes and goes over the theme's animation time, as a tile's does; the flat look
    // shows and hides it at once.
    void ringAnimates()
    {
        using namespace std::chrono_literals;
        Form f;
        // Made before the key press, so the ring's animation runs on this clock from its start and
        // the values below do not depend on how fast the test runs.
        ManualAnimationClock clock;
        f.above->setFocus();
        QTest::keyClick(f.above, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), f.field);
        QCOMPARE(f.field->ringShown(), 0.0);
        // Half way the ring must have visibly started and not be finished; the wide bounds leave
        // the shape of the easing open.
        clock.advance(N3::anim() / 2);
        QVERIFY2(f.field->ringShown() > 0.2 && f.field->ringShown() < 1, qPrintable(QString::number(f.field->ringShown())));
        // The line edit's parent is the box that carries the ring. The colour is taken one pixel
        // in from its left edge at half height, at the same spot for the half and the full ring,
        // so the two can be compared.
        const QRect box = f.field->findChild<QLineEdit *>()->parentWidget()->geometry();
        const QColor half = f.field->grab().toImage().pixelColor(box.left() + 1, box.center().y());
        // With the half before it this makes one and a half animation times, so the ring must have
        // come to rest at exactly 1.
        clock.advance(N3::anim());
        QCOMPARE(f.field->ringShown(), 1.0);
        const QColor full = f.field->grab().toImage().pixelColor(box.left() + 1, box.center().y());
        QVERIFY2(Screenshots::near(full, N3::accent(), 40), qPrintable(full.name()));
        QVERIFY2(!Screenshots::near(half, full, 8), qPrintable(half.name()));
        QTest::keyClick(f.field, Qt::Key_Down);
        clock.advance(N3::anim() / 2);
        QVERIFY(f.field->ringShown() > 0 && f.field->ringShown() < 0.8);
        clock.advance(N3::anim());
        QCOMPARE(f.field->ringShown(), 0.0);

        // The ring has gone back to 0 by now. The clock is not advanced after the next key press,
        // so a value of 1 shows that nothing was animated.
        m_env->theme().setFlat(true);
        f.above->setFocus();
        QTest::keyClick(f.above, Qt::Key_Down);
        QCOMPARE(f.field->ringShown(), 1.0);
    }

    // A field that goes while it is open, or while it has the focus, moves the focus as it
    // goes; the field must not react to that move any more.
    void goingWhileOpenOrFocused_data()
    {
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<bool>("open");
        QTest::newRow("line, open") << 1 << true;
        QTest::newRow("lines, open") << 4 << true;
        QTest::newRow("line, focused") << 1 << false;
    }
    void goingWhileOpenOrFocused()
    {
        QFETCH(int, maxLines);
        QFETCH(bool, open);
        Form f(maxLines);
        f.field->setFocus();
        // An open field has its focus in the inner editor, a closed one on itself; deletion has to
        // cope with both, so the open rows wait until the editor really has the focus.
        if (open) {
            QTest::keyClick(f.field, Qt::Key_Return);
            QTRY_COMPARE(QApplication::focusWidget(), f.field->editor());
        }
        delete f.field;
        // Runs what the deletion may have left in the event queue, so that a late reaction to the
        // focus move happens here, before the focus is set again.
        QCoreApplication::processEvents();
        f.below->setFocus();
        QCOMPARE(QApplication::focusWidget(), f.below);
    }

    void okOpensAndUpClosesAndMovesUp()
    {
        // Four lines, so that Return inside the editor adds a line break instead of acting as the
        // action key: "one", Return, "two" must give "one\ntwo".
        Form f(4);
        f.field->setFocus();
        QTest::keyClick(f.field, Qt::Key_Return);
        QVERIFY(f.field->isOpen());
        // isOpen() is true at once, but the focus may reach the editor only after events have run,
        // hence the waiting comparison.
        QTRY_COMPARE(QApplication::focusWidget(), f.field->editor());
        QTest::keyClicks(f.field->editor(), QStringLiteral("one"));
        QTest::keyClick(f.field->editor(), Qt::Key_Return);
        QTest::keyClicks(f.field->editor(), QStringLiteral("two"));
        QTest::keyClick(f.field->editor(), Qt::Key_Up); // closes instead of moving the cursor
        QVERIFY(!f.field->isOpen());
        QTRY_COMPARE(QApplication::focusWidget(), f.above);
        QCOMPARE(f.field->text(), QStringLiteral("one\ntwo"));
    }

    // Escape and Back close the field and leave the focus on it, so that OK can open it again;
    // Down closes it and moves on in the same press.
    void closingKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focusAfter");
        QTest::newRow("Escape stays") << int(Qt::Key_Escape) << QStringLiteral("field");
        QTest::newRow("Back stays") << int(Qt::Key_Back) << QStringLiteral("field");
        QTest::newRow("Down moves down") << int(Qt::Key_Down) << QStringLiteral("below");
    }
    void closingKeys()
    {
        QFETCH(int, key);
        QFETCH(QString, focusAfter);
        Form f;
        f.field->setFocus();
        // Select opens the field here, Return does in the other tests; both are OK keys.
        QTest::keyClick(f.field, Qt::Key_Select);
        QTRY_COMPARE(QApplication::focusWidget(), f.field->editor());
        QTest::keyClick(f.field->editor(), Qt::Key(key));
        QVERIFY(!f.field->isOpen());
        QWidget *const expected = focusAfter == QLatin1String("below") ? static_cast<QWidget *>(f.below)
                                                                         : static_cast<QWidget *>(f.field);
        QTRY_COMPARE(QApplication::focusWidget(), expected);
    }

    // Whether the field stays open depends on the action and on the callback together. "next"
    // submits, closes and moves to the button below. "done" with a callback leaves the field open
    // and the focus in the editor, while "done" without one closes it and puts the focus back on
    // the field. The expected names are object names: "TvTextField.text" is the editor,
    // "TvTextField" the field around it.
    void actionKey_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("callback");
        QTest::addColumn<bool>("staysOpen");
        QTest::addColumn<QString>("focusAfter");
        QTest::newRow("next with callback") << int(TvTextField::Action::next) << true << false << "below";
        QTest::newRow("done with callback") << int(TvTextField::Action::done) << true << true << "TvTextField.text";
        QTest::newRow("done without callback") << int(TvTextField::Action::done) << false << false << "TvTextField";
    }
    void actionKey()
    {
        QFETCH(int, action);
        QFETCH(bool, callback);
        QFETCH(bool, staysOpen);
        QFETCH(QString, focusAfter);
        Form f;
        QStringList got;
        f.field->setTextInputAction(TvTextField::Action(action));
        if (callback)
            f.field->setOnSubmitted([&](const QString &t) { got << t; });
        f.field->setFocus();
        QTest::keyClick(f.field, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), f.field->editor());
        QTest::keyClicks(f.field->editor(), QStringLiteral("abc"));
        QTest::keyClick(f.field->editor(), Qt::Key_Return);
        // Without a callback the list must stay empty; with one, the text arrives exactly once.
        QCOMPARE(got, callback ? QStringList{QStringLiteral("abc")} : QStringList{});
        QCOMPARE(f.field->isOpen(), staysOpen);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), focusAfter);
    }

    // A plain field keeps the arrow keys, so its action key "next" is the keyboard's way on.
    void actionKeyOfAPlainField_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("focusAfter");
        QTest::newRow("next") << int(TvTextField::Action::next) << "below";
        QTest::newRow("done") << int(TvTextField::Action::done) << "TvTextField.text";
    }
    void actionKeyOfAPlainField()
    {
        QFETCH(int, action);
        QFETCH(QString, focusAfter);
        // Set before the form is built, so that the field finds itself on a desktop from its
        // construction on.
        m_env->ui().pretend(FormFactor::desktop, 1, QSizeF(1280, 720));
        Form f;
        QStringList got;
        f.field->setTextInputAction(TvTextField::Action(action));
        f.field->setOnSubmitted([&](const QString &t) { got << t; });
        // No OK press is needed on a desktop: focusing the field puts the cursor into the editor,
        // and typing can start.
        f.field->setFocus();
        QTest::keyClicks(f.field->editor(), QStringLiteral("abc"));
        QTest::keyClick(f.field->editor(), Qt::Key_Down); // kept by the text
        QCOMPARE(QApplication::focusWidget(), f.field->editor());
        // Both actions submit the text; they differ in where the focus goes, on to the button for
        // "next" and nowhere for "done".
        QTest::keyClick(f.field->editor(), Qt::Key_Return);
        QCOMPARE(got, QStringList{QStringLiteral("abc")});
        QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
    }

    void menuKey()
    {
        Form f;
        int menus = 0;
        f.field->setFocus();
        QTest::keyClick(f.field, Qt::Key_F10); // no menu action: passed on, nothing happens
        QCOMPARE(QApplication::focusWidget(), f.field);
        // Set after F10 was pressed, so the count of 1 comes from the Menu key alone.
        f.field->setOnMenu([&] { ++menus; });
        QTest::keyClick(f.field, Qt::Key_Menu);
        QCOMPARE(menus, 1);
    }

    void clickElsewhereClosesWithoutMoving()
    {
        Form f;
        f.field->setFocus();
        QTest::keyClick(f.field, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), f.field->editor());
        // Taking the focus away as a mouse click would must close the field, yet the field must
        // not claim the focus back as it does after Escape.
        f.above->setFocus(Qt::MouseFocusReason);
        QVERIFY(!f.field->isOpen());
        // Gives a delayed focus change time to run; the focus has to be on the button after it as
        // well.
        QTest::qWait(10);
        QCOMPARE(QApplication::focusWidget(), f.above);
        // A closed field's editor takes no focus of its own, so moving through the form stops at
        // the field and not at the text inside it.
        QCOMPARE(f.field->editor()->focusPolicy(), Qt::NoFocus);
    }

    void tapOpens()
    {
        Form f;
        // The click goes to the inner editor, not to the field around it, and opens the field
        // without an OK key.
        QTest::mouseClick(f.field->editor(), Qt::LeftButton);
        QVERIFY(f.field->isOpen());
        QTRY_COMPARE(QApplication::focusWidget(), f.field->editor());
    }

    void plainOnOtherDevices()
    {
        m_env->ui().pretend(FormFactor::phone, 1, QSizeF(400, 800));
        Form f;
        QVERIFY(!f.field->isTv());
        f.field->setFocus();
        // Focus set on the field lands in the editor, so there is no closed state to leave and no
        // hint to show.
        QCOMPARE(QApplication::focusWidget(), f.field->editor());
        QTest::keyClicks(f.field->editor(), QStringLiteral("hi"));
        QCOMPARE(f.field->text(), QStringLiteral("hi"));
        QCOMPARE(f.field->hintText(), QString());
    }

    // The field is drawn in the theme: the raised surface inside a line-coloured outline, the
    // accent outline while it has focus; a password field keeps that look.
    void themedInput_data()
    {
        QTest::addColumn<bool>("obscured");
        QTest::newRow("text") << false;
        QTest::newRow("password") << true;
    }
    void themedInput()
    {
        QFETCH(bool, obscured);
        m_env->ui().pretend(FormFactor::desktop, 1, QSizeF(1280, 720));
        Form f;
        f.field->setObscureText(obscured);
        QWidget *edit = f.field->editor();
        // Takes two pixels at half height: the outermost left one, which is the outline, and one
        // six pixels from the right end, which is the surface clear of the outline. The field is
        // empty, so no text can lie under either.
        const auto edgeAndInside = [edit] {
            const QImage shot = edit->grab().toImage();
            const int y = shot.height() / 2;
            return std::pair(shot.pixelColor(0, y), shot.pixelColor(shot.width() - 6, y));
        };
        // The focus goes elsewhere first, so the plain outline is measured before the accent one.
        // The surface inside must be the same both times; the outline is allowed a larger colour
        // difference than the surface.
        f.below->setFocus();
        auto [edge, inside] = edgeAndInside();
        QVERIFY2(Screenshots::near(inside, N3::surface2(), 6), qPrintable(inside.name()));
        QVERIFY2(Screenshots::near(edge, N3::line(), 24), qPrintable(edge.name()));
        f.field->setFocus();
        QCOMPARE(QApplication::focusWidget(), edit);
        std::tie(edge, inside) = edgeAndInside();
        QVERIFY2(Screenshots::near(edge, N3::accent(), 24), qPrintable(edge.name()));
        QVERIFY2(Screenshots::near(inside, N3::surface2(), 6), qPrintable(inside.name()));
    }

    void dropKeyboardFocusClears()
    {
        Form f;
        f.below->setFocus();
        ::dropKeyboardFocus();
        // No widget at all may hold the focus afterwards, not even another one in the same window.
        QCOMPARE(QApplication::focusWidget(), nullptr);
    }

private:
    // Optional, so that it can be built and destroyed around each test while the test object
    // itself lives on.
    std::optional<KitTest::Environment> m_env;
};
LURO_TEST(TestTvTextField)

#include "tst_tv_text_field.moc"
