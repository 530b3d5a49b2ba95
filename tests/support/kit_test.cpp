#include "support/kit_test.h"

#include "ui/theme/n3.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace KitTest {

void activate(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
}

Environment::Environment(UiEnv::Form form, QSizeF screen)
{
    N3::reset();
    UiEnv::set(form, 1, screen);
    UiEnv::setTimeScale(1);
}

Environment::~Environment()
{
    N3::reset();
    UiEnv::set(UiEnv::Form::desktop, 1, QSizeF(1280, 800));
    UiEnv::setTimeScale(1);
}

} // namespace KitTest
