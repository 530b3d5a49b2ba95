/*
 * Readies windows, their background and the screen scale for tests of the kit's widgets.
 */
#include "support/kit_test.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace KitTest {

void activate(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    // QVERIFY by default returns from this function only, so after a failure the caller carries
    // on.
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void onBackground(QWidget &window, QSize size)
{
    window.resize(size);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, N3::bg());
    window.setPalette(pal);
    window.setAutoFillBackground(true);
}

Environment::Environment(FormFactor form, QSizeF screen)
{
    m_ui.pretend(form, 1, screen);
    m_ui.setTimeScale(1);
}

} // namespace KitTest
