/*
 * Drives three sign-in widgets with simulated keys and clicks, then checks what reaches the app
 * state, the callbacks or the page stack. Each slot builds its own fixture and shares no members
 * with the others. The notice and the offer sit as root pages in a SignInRig, while the selector
 * stands alone because its choices come out through callbacks. Results that arrive through the
 * event loop are waited for or settled before they are compared.
 */
#include "sign_in_rig.h"
#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/sign_in/add_source_offer.h"
#include "ui/screens/sign_in/first_run_notice.h"
#include "ui/screens/sign_in/provider_kind_selector.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QHBoxLayout>
#include <QTest>

// The first-run notice, the kind selector and the add-source offer.
class NoticeAndOffer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // OK as soon as the notice shows accepts it; accepting again leaves the same settings.
    void noticeAcceptsOnOk()
    {
        SignInRig rig;
        int notices = 0;
        QObject::connect(rig.state.get(), &AppState::changed, [&] { ++notices; });
        AppState *state = rig.state.get();
        auto *notice = new FirstRunNotice([state] { return acceptNotice(*state); });
        rig.nav->setRoot(notice);
        rig.scope->show();
        KitTest::activate(rig.scope.get());
        QVERIFY(SignInRig::waitFor([notice] { return notice->acceptButton()->hasFocus(); }));
        // Held by reference, so the checks after each key press read the current values and not a
        // copy from before.
        const SetupPreferences &setup = rig.state->settings().setup();
        QVERIFY(!setup.noticeAccepted());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The wait wants exactly one change signal per acceptance: a second one arriving in the
        // same step would take the count past 1 and the wait would fail.
        QVERIFY(SignInRig::waitFor([&] { return notices == 1; }));
        QVERIFY(setup.noticeAccepted());
        QVERIFY(setup.remoteGuidePending());
        QVERIFY(setup.firstSetupOwed());
        QVERIFY(rig.state->settings().looks().languageAsked()); // the language question stays away too
        // The notice is still the root page and keeps its focus, so this key accepts a second time
        // and raises the count to 2.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(SignInRig::waitFor([&] { return notices == 2; }));
        QVERIFY(setup.noticeAccepted() && setup.remoteGuidePending() && setup.firstSetupOwed());
    }

    // The selector starts collapsed, with the "more" button in place of the m3u chip. Clicks are
    // only reported; the selected look follows setKind.
    void selectorChoices()
    {
        KitTest::Environment kit;
        ProviderKindSelector selector;
        QList<ProviderKind> chosen;
        int more = 0;
        selector.setOnSelected([&](ProviderKind k) { chosen << k; });
        selector.setOnMore([&] { ++more; });
        selector.show();
        QVERIFY(selector.moreButton()->isVisible());
        QVERIFY(!selector.chip(ProviderKind::m3u)->isVisible());
        QCOMPARE(selector.moreButton()->objectName(), QStringLiteral("source-type-more"));
        QTest::mouseClick(selector.moreButton(), Qt::LeftButton);
        QCOMPARE(more, 1);

        selector.setExpanded(true);
        selector.setKind(ProviderKind::m3u);
        QVERIFY(selector.chip(ProviderKind::xtream)->isVisible());
        QCOMPARE(selector.chip(ProviderKind::m3u)->look(), PageButton::Look::filled);
        // This reports stalker but does not select it: m3u, set above, is still the filled chip
        // further down.
        QTest::mouseClick(selector.chip(ProviderKind::stalker), Qt::LeftButton);
        QCOMPARE(chosen, QList<ProviderKind>{ProviderKind::stalker});

        // Inactive: shown, still selected, inert.
        selector.setActive(false);
        QTest::mouseClick(selector.chip(ProviderKind::xtream), Qt::LeftButton);
        selector.setExpanded(false);
        QTest::mouseClick(selector.moreButton(), Qt::LeftButton);
        // Both counts still stand at 1 from the clicks made while the selector was active, so the
        // two inert clicks added nothing.
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(more, 1);
        selector.setExpanded(true);
        QCOMPARE(selector.chip(ProviderKind::m3u)->look(), PageButton::Look::filled);

        // A media server has no chip: none is selected.
        selector.setKind(ProviderKind::jellyfin);
        for (ProviderKind k : {ProviderKind::xtream, ProviderKind::m3u, ProviderKind::stalker})
            QCOMPARE(selector.chip(k)->look(), PageButton::Look::outlined);
        // A kind without a chip gives a null pointer, so callers have to check before using the
        // result.
        QVERIFY(!selector.chip(ProviderKind::jellyfin));
    }

    void offerOpensTheSourceChoice()
    {
        SignInRig rig;
        auto *host = new QWidget;
        auto *row = new QHBoxLayout(host);
        auto *other = new PageButton(QStringLiteral("Other"), PageButton::Look::outlined, host);
        auto *offer = new AddSourceOffer(rig.services, AddSourceOffer::Options{true, true, false}, host);
        row->addWidget(other);
        row->addWidget(offer);
        rig.nav->setRoot(new TvGroup(host));
        rig.scope->show();
        KitTest::activate(rig.scope.get());
        // With autofocus the button has the focus as soon as the offer shows.
        QVERIFY(SignInRig::waitFor([offer] { return offer->button()->hasFocus(); }));
        QCOMPARE(offer->button()->objectName(), QStringLiteral("add-source-offer"));
        // The host moves the focus away and back with the arrow keys.
        QTest::keyClick(offer->button(), Qt::Key_Left);
        QVERIFY(other->hasFocus());
        QTest::keyClick(other, Qt::Key_Right);
        QVERIFY(offer->button()->hasFocus());

        QTest::keyClick(offer->button(), Qt::Key_Return);
        SignInRig::settle();
        // Depth counts the root too: 1 for the host page plus 1 for the page the offer pushed.
        QCOMPARE(rig.nav->depth(), 2);
        auto *page = qobject_cast<LoginScreen *>(rig.nav->top());
        // The cast gives null if the top page is of another type, so this check must come before
        // the flags are read.
        QVERIFY(page);
        QVERIFY(page->flags().addingSource);
        QVERIFY(page->flags().startAtSourceChoice);
        QVERIFY(!page->flags().addingLiveAccount);
        QCOMPARE(page->view(), LoginScreen::View::sourceChoice);
        // Back on the adding page's source choice closes it.
        QTest::keyClick(page, Qt::Key_Escape);
        SignInRig::settle();
        QCOMPARE(rig.nav->depth(), 1);
    }
};

LURO_TEST(NoticeAndOffer)
#include "tst_notice_and_offer.moc"
