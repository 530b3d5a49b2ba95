/*
 * Takes pictures of several settings pages at two window sizes and checks a few pixels in each, so
 * that a blank or unthemed picture fails. One rig serves the whole run: every page or dialog is
 * closed again before the next is opened, because all pictures are taken of the same scope.
 * Settling comes before each picture, and focus is set first where the accent colour is looked
 * for.
 */
#include "section_dialogs.h"
#include "settings_rig.h"

#include "keys_journey.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "legal_documents.h"
#include "platform/detach.h"
#include "platform/licence_registry.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/settings/feedback_dialog.h"
#include "ui/screens/settings/legal_document_screen.h"
#include "ui/screens/settings/licence_page.h"
#include "ui/screens/settings/settings_rows.h"
#include "ui/screens/settings/tabbed_settings.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>


// Pictures of the feedback form, a legal document, the licence page and the Recording and
// Artwork sections at both window sizes.
class SectionShots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screenshots_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("720p") << QSize(1280, 720);
        QTest::newRow("1080p") << QSize(1920, 1080);
    }
    void screenshots()
    {
        QFETCH(QSize, window);
        // The size becomes part of each file name, such as "settings_recording_1280x720", so the
        // two rows do not overwrite each other's pictures.
        const QString size = QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
        SettingsRig rig(window);
        // A plain QWidget paints a style sheet background only with this attribute. The selector
        // goes by object name, so the colour applies to the host and is not inherited by the
        // widgets inside it.
        rig.scope->setAttribute(Qt::WA_StyledBackground);
        rig.scope->setObjectName(QStringLiteral("shot-host"));
        rig.scope->setStyleSheet(QStringLiteral("QWidget#shot-host{background:%1;}").arg(N3::bg().name()));
        rig.open();
        rig.setBool(QStringLiteral("showAdvanced"), true);

        // Recording and Artwork & info.
        QVERIFY(rig.openArea(QStringLiteral("Devices & storage")));
        SettingsListRow *rewind = rig.row(QStringLiteral("Live rewind"));
        QVERIFY(rewind && rewind->isVisible());
        // The accent colour that the pixel check looks for belongs to the focused state, so the
        // focus has to be in place before the picture.
        rewind->setFocus();
        rig.settle();
        QImage recording = KeysJourney::shoot(rig.scope.get(), QStringLiteral("settings_recording_") + size);
        QVERIFY(anyPixelNear(recording, rig.scope.get(), rewind, N3::accent()));
        rig.areas().goBack();
        rig.settle();
        QVERIFY(rig.openArea(QStringLiteral("Watching & playback")));
        QWidget *test = rig.screen->findChild<QPushButton *>(QStringLiteral("settings-tmdb-test"));
        QVERIFY(test && test->isVisible());
        test->setFocus();
        // The area is taller than the window: the button is brought into view first.
        revealGently(test, std::chrono::milliseconds(0));
        rig.settle();
        QImage artwork = KeysJourney::shoot(rig.scope.get(), QStringLiteral("settings_artwork_") + size);
        QVERIFY(anyPixelNear(artwork, rig.scope.get(), test, N3::accent()));

        // The feedback form with its error.
        auto shown = startTask(showFeedbackDialog(rig.screen));
        rig.settle();
        auto *dialog = rig.scope->findChild<FeedbackDialog *>(QStringLiteral("feedback-dialog"));
        QVERIFY(dialog);
        // The form turns down a message as short as this one, which keeps it open and shows the
        // error that the picture needs.
        dialog->message()->setText(QStringLiteral("ok"));
        dialog->sendButton()->click();
        rig.settle();
        QImage feedback = KeysJourney::shoot(rig.scope.get(), QStringLiteral("settings_feedback_") + size);
        auto *error = dialog->findChild<QLabel *>(QStringLiteral("feedback-error"));
        QVERIFY(error && error->isVisible());
        QVERIFY(anyPixelNear(feedback, rig.scope.get(), error, N3::danger(), 60));
        // The scrim darkens the page behind the form.
        QVERIFY(KeysJourney::pixelOf(feedback, rig.scope.get(), rig.scope.get(), QPoint(4, window.height() - 4)).lightness()
                <= N3::bg().lightness());
        // The form has to be closed and its flow finished before the next page is pushed, or it
        // would still lie over the following pictures.
        dialog->close();
        QTRY_VERIFY(shown->finished);

        // The privacy policy, scrolled to its end with the online button.
        auto *policy = new LegalDocumentScreen(LegalDocuments::privacyPolicy());
        detach(rig.nav->push(policy, fadeRoute(QStringLiteral("LegalDocumentScreen"))), QStringLiteral("policy"));
        rig.settle();
        // The picture shows the page as it opens, with its title in view; no key is sent to the
        // text before it.
        QTRY_VERIFY(policy->reader()->hasFocus());
        QImage top = KeysJourney::shoot(rig.scope.get(), QStringLiteral("legal_privacy_") + size);
        // A point 2 pixels from the left edge at half height lies beside the text, so it has to
        // show the page's background.
        QVERIFY(Screenshots::near(KeysJourney::pixelOf(top, rig.scope.get(), policy, QPoint(2, policy->height() / 2)),
                                  N3::bg(), 10));
        QVERIFY(anyPixelNear(top, rig.scope.get(), policy->titleLabel(), N3::text(), 60));
        rig.nav->pop();
        rig.settle();

        // No producer is added here, so the page is pictured without the native notices. The
        // registry is a local that the page was built with, and the page is popped before the
        // function ends.
        LicenceRegistry registry;
        auto *licences = new LicencePage(registry);
        detach(rig.nav->push(licences, fadeRoute(QStringLiteral("LicensePage"))), QStringLiteral("licences"));
        rig.settle();
        QTRY_VERIFY(licences->loaded());
        // Settled a second time, because the entries that have just loaded still need to be laid
        // out before the picture.
        rig.settle();
        QImage list = KeysJourney::shoot(rig.scope.get(), QStringLiteral("licences_") + size);
        auto *first = licences->findChild<QLabel *>(QStringLiteral("licence-packages"));
        QVERIFY(first && first->isVisible());
        QVERIFY(anyPixelNear(list, rig.scope.get(), first, N3::text(), 60));
        rig.nav->pop();
        rig.settle();
    }
};
LURO_TEST(SectionShots)

#include "tst_section_shots.moc"
