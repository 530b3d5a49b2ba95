/*
 * Activates settings rows, answers the dialogs they open and compares what was written with what
 * the row then shows. Each test builds its own SettingsRig and opens it with sample sections or
 * one made in place, so no choice or stored value passes from test to test. Work behind a row runs
 * as coroutines on the event loop, so a test settles the rig after an activation or an answer
 * before it checks the result. Write callbacks append to a string list, which shows both the order
 * and the number of writes.
 */
#include "settings_rig.h"

#include "support/test_registry.h"

#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "ui/kit/widgets/choice_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/settings/settings_rows.h"
#include "ui/screens/updates/update_offer.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Looks the card up by object name, which is a fixed prefix plus the section title. The result is
// null when no such card exists, so callers verify it before use.
SettingsSectionCard *cardOf(SettingsRig &rig, const QString &title)
{
    return rig.screen->findChild<SettingsSectionCard *>(QStringLiteral("settings-section-") + title);
}

// Gives the rows in card order. A row that is not a SettingsListRow goes in under its object name
// instead of being skipped, so an unexpected widget in the card makes the comparison fail.
QStringList rowTitles(SettingsSectionCard *card)
{
    QStringList titles;
    for (QWidget *row : card->rows()) {
        if (auto *listRow = qobject_cast<SettingsListRow *>(row))
            titles << listRow->title();
        else
            titles << row->objectName();
    }
    return titles;
}

// Null while no choice dialog exists, which lets a test verify that activating a row opened one.
ChoiceDialog *choiceDialog(SettingsRig &rig)
{
    return rig.scope->findChild<ChoiceDialog *>(QStringLiteral("choice-dialog"));
}

} // namespace

class TstSettingsRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The advanced rule: hidden by default behind "All settings" (Show), shown with their pill
    // after Show (then Hide), the choice per section, and every section's choice forgotten when
    // "showAdvanced" changes.
    void advancedRows()
    {
        SettingsRig rig;
        QStringList writes;
        rig.open({}, sampleSections(&writes));
        QVERIFY(rig.openArea(QStringLiteral("Watching & playback")));
        SettingsSectionCard *player = cardOf(rig, QStringLiteral("Player"));
        SettingsSectionCard *display = cardOf(rig, QStringLiteral("Display"));
        QVERIFY(player && display);
        // With "showAdvanced" off, one of the three Player rows is left; the other two appear once
        // the section is expanded below.
        QCOMPARE(rowTitles(player), QStringList{QStringLiteral("Picture-in-picture")});
        QVERIFY(player->allSettingsRow());
        QCOMPARE(player->allSettingsRow()->value(), QStringLiteral("Show"));
        QVERIFY(!display->allSettingsRow());

        player->allSettingsRow()->activate();
        rig.settle();
        QCOMPARE(rowTitles(player), (QStringList{QStringLiteral("Play videos with"), QStringLiteral("Hardware decoding"),
                                                 QStringLiteral("Picture-in-picture")}));
        QCOMPARE(player->allSettingsRow()->value(), QStringLiteral("Hide"));
        QVERIFY(rig.row(QStringLiteral("Play videos with"))->hasAdvancedPill());
        QVERIFY(!rig.row(QStringLiteral("Picture-in-picture"))->hasAdvancedPill());
        // Display has no "All settings" row before or after Player is expanded, so expanding one
        // section does not bring the row to its neighbour.
        QVERIFY(!display->allSettingsRow());

        player->allSettingsRow()->activate();
        rig.settle();
        QCOMPARE(rowTitles(player), QStringList{QStringLiteral("Picture-in-picture")});

        // Shown by the section's own choice, then "showAdvanced" goes on and off again: the
        // choice went with the first change.
        player->allSettingsRow()->activate();
        rig.settle();
        rig.setBool(QStringLiteral("showAdvanced"), true);
        QCOMPARE(rowTitles(player).size(), 3);
        QCOMPARE(player->allSettingsRow()->value(), QStringLiteral("Hide"));
        // Going off again takes the card from three rows to one. Had the section's own choice
        // outlived the first change, three rows would still be shown here.
        rig.setBool(QStringLiteral("showAdvanced"), false);
        QCOMPARE(rowTitles(player), QStringList{QStringLiteral("Picture-in-picture")});
        QVERIFY(rig.screen->rows().overrides().isEmpty());
    }

    // A stored value outside the options shows the first option's label; picking the option
    // that is current still writes it; dismissing the picker writes nothing.
    void choiceRow()
    {
        SettingsRig rig;
        QStringList writes;
        // "gone" is neither "dark" nor "light", so the row falls back to the first option, "Dark".
        // The later check that the only write is "light" also shows that the fallback itself is
        // not written.
        QString stored = QStringLiteral("gone");
        auto shown = [](const SettingsScreen &) { return true; };
        // The builder captures by reference and passes the present value of stored, so a section
        // built again after a write starts from the written value.
        QList<SettingsSectionEntry> sections{{QStringLiteral("Display"), shown, [&](SettingsScreen &s) {
            return QList<QWidget *>{s.rows().choice(
                QStringLiteral("palette"),
                [&](QString v) -> QCoro::Task<void> {
                    // The callback has no await in it, so the list and the stored value are both
                    // updated before it returns to its caller.
                    writes << v;
                    stored = v;
                    co_return;
                },
                {{QStringLiteral("dark"), QStringLiteral("Dark")}, {QStringLiteral("light"), QStringLiteral("Light")}},
                QStringLiteral("Colours"), stored)};
        }}};
        rig.open({}, sections);
        QVERIFY(rig.openArea(QStringLiteral("Watching & playback")));
        SettingsListRow *row = rig.row(QStringLiteral("Colours"));
        QVERIFY(row);
        QCOMPARE(row->value(), QStringLiteral("Dark"));

        row->activate();
        rig.settle();
        QVERIFY(choiceDialog(rig));
        // Closing with a value stands for picking that option, without sending keys to the dialog.
        choiceDialog(rig)->close(QStringLiteral("light"));
        rig.settle();
        QCOMPARE(writes, QStringList{QStringLiteral("light")});
        QCOMPARE(row->value(), QStringLiteral("Light"));

        row->activate();
        rig.settle();
        QVERIFY(choiceDialog(rig)->row(QStringLiteral("light"))->property("selected").toBool());
        // Focus can arrive after the dialog is built, so this check retries instead of reading it
        // once.
        QTRY_VERIFY(choiceDialog(rig)->row(QStringLiteral("light"))->hasFocus());
        choiceDialog(rig)->close(QStringLiteral("light"));
        rig.settle();
        // The second entry equals the first: picking the current option is a write of its own and
        // is not dropped as unchanged.
        QCOMPARE(writes, (QStringList{QStringLiteral("light"), QStringLiteral("light")}));

        row->activate();
        rig.settle();
        // An empty optional means the picker was dismissed, so the count has to stay at the two
        // writes made above.
        choiceDialog(rig)->close(std::nullopt);
        rig.settle();
        QCOMPARE(writes.size(), 2);
    }

    // The switch row writes the opposite of what it shows.
    void switchRow()
    {
        SettingsRig rig;
        QStringList writes;
        rig.open({}, sampleSections(&writes));
        QVERIFY(rig.openArea(QStringLiteral("Watching & playback")));
        rig.row(QStringLiteral("24-hour clock"))->activate();
        rig.settle();
        // Comparing the whole list also proves that one activation makes exactly one write.
        QCOMPARE(writes, QStringList{QStringLiteral("clock=1")});
    }

    // The press column holds a button's object name, or "back" for the Escape key. When answered
    // is false the answer column is not compared. "save of nothing" and "cancel" both carry an
    // empty answer and differ only in answered: an empty text that was saved is still an answer.
    void textDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("answer");
        QTest::newRow("reset after an edit") << "edited" << "settings-text-reset" << true << "Mozilla/5.0";
        QTest::newRow("save keeps the spaces") << "  two words  " << "settings-text-save" << true << "  two words  ";
        QTest::newRow("save of nothing") << "" << "settings-text-save" << true << "";
        QTest::newRow("cancel") << "edited" << "settings-text-cancel" << false << "";
        QTest::newRow("back") << "edited" << "back" << false << "";
    }
    // Opens the dialog with "Luro/1.0" in the field, replaces the text, leaves by the given way
    // and checks what the awaiting caller receives. In the reset case the field holds "edited" but
    // the answer is the reset text "Mozilla/5.0", so the edit is thrown away.
    void textDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QString, press);
        QFETCH(bool, answered);
        QFETCH(QString, answer);
        SettingsRig rig;
        rig.open({}, sampleSections(nullptr));
        SettingsTextOptions options;
        options.initial = QStringLiteral("Luro/1.0");
        options.reset = QStringLiteral("Mozilla/5.0");
        // The outer optional stays empty until the dialog's task has finished, and the inner one
        // is empty when the dialog was left without an answer. Saving an empty text therefore
        // gives a set outer, a set inner and "" inside.
        std::optional<std::optional<QString>> result;
        // The coroutine takes everything as parameters and captures nothing. Parameters are kept
        // in the coroutine frame, while captures would die with this temporary lambda at the first
        // suspension. The result pointer refers to a local, so the task has to finish before the
        // test returns.
        detach(
            [](QWidget *from, SettingsTextOptions options, std::optional<std::optional<QString>> *result) -> QCoro::Task<void> {
                auto asking = SettingsTextDialog::ask(from, QStringLiteral("User agent"),
                                                      QStringLiteral("What the player calls itself."), options);
                *result = co_await std::move(asking);
            }(rig.screen, options, &result),
            QStringLiteral("Text dialog"));
        rig.settle();
        auto *dialog = rig.scope->findChild<SettingsTextDialog *>(QStringLiteral("settings-text-dialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->field()->text(), QStringLiteral("Luro/1.0"));
        dialog->field()->setText(typed);
        if (press == u"back")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->findChild<QPushButton *>(press)->click();
        rig.settle();
        // Checked before the inner optional is read: this shows that the dialog ended at all,
        // whichever way it was left.
        QVERIFY(result.has_value());
        QCOMPARE(result->has_value(), answered);
        if (answered)
            QCOMPARE(**result, answer);
    }

    // The outcome travels as an int and is cast back in the test. An empty snack means that no
    // message is expected. Without an answer the title stays "Check for updates" while the
    // subtitle and the snack bar both report the failure.
    void updateRow_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("snack");
        QTest::newRow("offer") << int(FakeUpdates::Outcome::offer) << "Update Luro now"
                               << "Luro 1.0.76 is ready. Your login, profiles and settings stay as they are." << "";
        QTest::newRow("nothing new") << int(FakeUpdates::Outcome::nothingNew) << "Check for updates"
                                     << "You have Luro 1.0.75. Luro also checks by itself twice a day."
                                     << "You have the latest version of Luro (1.0.75).";
        QTest::newRow("no answer") << int(FakeUpdates::Outcome::unanswered) << "Check for updates"
                                   << "Couldn't check for updates. Try again later."
                                   << "Couldn't check for updates. Try again later.";
    }
    // The check for updates, its three outcomes; a check that got no answer is not told as
    // "the latest version".
    void updateRow()
    {
        QFETCH(int, outcome);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, snack);
        SettingsRig rig;
        rig.updates->outcome = FakeUpdates::Outcome(outcome);
        rig.open({}, sampleSections(nullptr));
        SettingsListRow *row = rig.screen->updateRow();
        QCOMPARE(row->title(), QStringLiteral("Check for updates"));
        // An offer opens its dialog, answered Later here.
        const auto closeOffer = [&rig] {
            // An offer that was already answered may still be a child of the navigator, so
            // dismissed ones are passed over. The return value says whether an open offer was
            // found, and the callers compare it with the outcome: true for "offer", false for the
            // other two.
            for (UpdateOfferDialog *offer : rig.nav->findChildren<UpdateOfferDialog *>()) {
                if (!offer->isDismissed()) {
                    offer->close(false);
                    rig.settle();
                    return true;
                }
            }
            return false;
        };
        row->activate();
        rig.settle();
        QCOMPARE(closeOffer(), outcome == int(FakeUpdates::Outcome::offer));
        QCOMPARE(rig.updates->calls.count(QStringLiteral("check")), 1);
        QVERIFY(!rig.screen->updateBusy());
        QCOMPARE(row->title(), title);
        QCOMPARE(row->subtitle(), subtitle);
        SnackBar *bar = SnackBar::current(rig.screen);
        // With no snack bar the left side is a null QString, which compares equal to the empty
        // text in the table.
        QCOMPARE(bar ? bar->text() : QString(), snack);
        // It checks again even with an offer on the row.
        row->activate();
        rig.settle();
        QCOMPARE(closeOffer(), outcome == int(FakeUpdates::Outcome::offer));
        // The count goes from 1 to 2, so the second activation asked again instead of only
        // reopening the known offer.
        QCOMPARE(rig.updates->calls.count(QStringLiteral("check")), 2);
    }

    // "Clear cache" against the fake panel: cleared and told; with the panel failing, the run
    // ends without "Cache cleared" and the first message stays.
    void clearCache_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("snack");
        QTest::newRow("cleared") << false << "Cache cleared";
        QTest::newRow("reload fails") << true << "Clearing cache and reloading…";
    }
    // Signs in to the fake panel, presses the button and follows the run by the requests the panel
    // receives and by the snack bar text.
    void clearCache()
    {
        QFETCH(bool, fails);
        QFETCH(QString, snack);
        FakeXtreamServer panel;
        SettingsRig rig;
        rig.signIn(panel);
        // Signing in makes requests of its own, so the count is taken after it. Only a number
        // above this one shows that the button led to a request.
        const qsizetype asked = panel.requests().size();
        rig.open({}, sampleSections(nullptr));
        QVERIFY(rig.openArea(QStringLiteral("Devices & storage")));
        QPushButton *button = rig.screen->clearCacheButton();
        QVERIFY(button && button->isVisible());
        // The panel is switched to errors only after sign-in and opening have worked, so the
        // failure falls on the reload alone.
        if (fails)
            panel.setMode(FakeXtreamServer::Mode::ServerError);
        button->click();
        // Waiting for a request comes first because in the failing case the expected text is the
        // message of a run still in progress, which could match before the panel was asked.
        QTRY_VERIFY_WITH_TIMEOUT(panel.requests().size() > asked, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(SnackBar::current(rig.screen) ? SnackBar::current(rig.screen)->text() : QString(), snack,
                                  20000);
        // Settling and comparing once more catches a message that replaces the expected one late,
        // such as "Cache cleared" after a failed reload.
        rig.settle();
        QCOMPARE(SnackBar::current(rig.screen)->text(), snack);
        QVERIFY(button->isEnabled());
    }
};

LURO_TEST(TstSettingsRows)
#include "tst_settings_rows.moc"
