/*
 * Opens the sign-in form once in each language and checks what the user would see: the translated
 * button text, the side it stands on and the fit of the labels. The language table is shared by
 * the whole process, so it is loaded before the page is built and English is put back after the
 * page is gone.
 */
#include "sign_in_rig.h"
#include "support/await.h"
#include "support/test_registry.h"
#include "support/text_fit.h"

#include "i18n.h"
#include "ui/screens/sign_in/login_screen.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

// The sign-in page in the shipped German and Arabic tables at 1280×720: its texts translated, laid
// out right to left in Arabic, and no one-line text cut shorter than it is.
class TstLoginLanguages : public QObject
{
    Q_OBJECT

    static QStringList shownTexts(QWidget *window)
    {
        // Visibility is asked relative to the window, so a widget counts even if the window itself
        // is not on screen. Empty texts are left out.
        QStringList out;
        for (QLabel *label : window->findChildren<QLabel *>()) {
            if (label->isVisibleTo(window) && !label->text().isEmpty())
                out << label->text();
        }
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (button->isVisibleTo(window) && !button->text().isEmpty())
                out << button->text();
        }
        return out;
    }

private Q_SLOTS:
    void page_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("German") << QStringLiteral("de");
        QTest::newRow("Arabic") << QStringLiteral("ar");
    }
    void page()
    {
        QFETCH(QString, code);
        I18n language;
        QVERIFY(awaitTask(language.load(code)).ok());
        {
            // The block ends the rig's life before the language changes back below.
            SignInRig rig(FormFactor::desktop, QSize(1280, 720));
            // As the root view sets it for the language.
            const bool rtl = code == QLatin1String("ar");
            // Set before the page is opened, so it is laid out in this direction from the start.
            rig.scope->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
            LoginScreen *screen = rig.openPage();
            QVERIFY(screen);
            screen->openForm();
            SignInRig::settle();
            shoot(rig.scope.get(), QStringLiteral("login_form_%1_1280x720").arg(code));
            const QStringList shown = shownTexts(rig.scope.get());
            const QString signIn = I18n::table().value(QStringLiteral("Sign in"));
            // A key missing from the table gives an empty string, which would make the search
            // below meaningless.
            QVERIFY(!signIn.isEmpty());
            QVERIFY2(shown.contains(signIn), qPrintable(shown.join(u" | ")));
            QVERIFY(!shown.contains(QStringLiteral("Sign in")));
            // The form stands at the reading start, the phone's panel after it.
            for (QAbstractButton *button : rig.scope->findChildren<QAbstractButton *>()) {
                if (button->isVisibleTo(rig.scope.get()) && button->text() == signIn) {
                    const int centre = button->mapTo(rig.scope.get(), button->rect().center()).x();
                    // 640 is half of the 1280 pixel window: the button's centre lies left of it in
                    // German and right of it in Arabic.
                    QVERIFY2(rtl ? centre > 640 : centre < 640, qPrintable(QString::number(centre)));
                }
            }
            const QStringList tooLong = TextFit::cutLabels(rig.scope.get());
            QVERIFY2(tooLong.isEmpty(), qPrintable(tooLong.join(u"\n")));
        }
        QVERIFY(awaitTask(language.load(QStringLiteral("en"))).ok());
    }
};

LURO_TEST(TstLoginLanguages)
#include "tst_login_languages.moc"
