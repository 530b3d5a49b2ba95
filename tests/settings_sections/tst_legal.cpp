/*
 * Tests the legal documents' reader, the reading of release numbers, and the licence page with the
 * notices behind it. Page tests build a SettingsRig, push a page through pushPage and wait for
 * focus or for loaded() before checking anything, because the push is not awaited. Keys go
 * straight to the reader through key(), or through KeysJourney when a test follows the focus as a
 * user would. NoticesAssets swaps the process-wide asset root, which AppPaths::asset also reads in
 * shippedNotices, so its destructor has to put the shipped root back before the next test.
 */
#include "settings_rig.h"
#include "section_services.h"

#include "keys_journey.h"
#include "support/test_registry.h"

#include "legal_documents.h"
#include "native_licences.h"
#include "platform/app_paths.h"
#include "platform/detach.h"
#include "platform/licence_registry.h"
#include "services/maker_site.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/screens/settings/legal_document_screen.h"
#include "ui/screens/settings/licence_page.h"

#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Puts the page on the rig's navigator and hands back the same pointer. What push returns goes to
// detach, so the test carries on while the page is open; callers therefore wait for focus or
// loading themselves.
template<typename Page>
Page *pushPage(SettingsRig &rig, Page *page)
{
    detach(rig.nav->push(page, fadeRoute(QStringLiteral("reader"))), QStringLiteral("reader"));
    rig.show();
    return page;
}

// Delivers one key press directly to the widget with sendEvent, which returns after the widget has
// handled it, so state can be compared on the next line. The repeat flag marks the press as
// auto-repeat, which QTest::keyClick offers no way to do. No release follows.
void key(QWidget *to, Qt::Key k, bool repeat = false)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(to, &press);
}

// Counts entries and not mentions: an entry that lists the name twice still adds 1, so a result
// above 1 means separate entries.
int countPackage(const QList<LicenceEntry> &entries, const QString &name)
{
    int n = 0;
    for (const LicenceEntry &entry : entries)
        n += entry.packages.contains(name) ? 1 : 0;
    return n;
}

// Points the assets at a folder of its own while it lives, with or without the notices file.
class NoticesAssets
{
public:
    explicit NoticesAssets(bool withNotices)
    {
        // The old root is read before setAssetRoot replaces it, since the destructor needs it to
        // undo the change.
        m_shipped = AppPaths::assetRoot();
        if (withNotices) {
            QDir(m_dir.path()).mkpath(QStringLiteral("playback"));
            // The file object ends with this block, which closes it and writes its text out before
            // the folder becomes the asset root.
            QFile file(m_dir.filePath(QStringLiteral("playback/windows-notices.txt")));
            file.open(QIODevice::WriteOnly);
            file.write("Test notices\nsecond line\n");
        }
        AppPaths::setAssetRoot(m_dir.path());
    }
    // The body runs before the members are destroyed, so the root points away from the temporary
    // folder before QTemporaryDir deletes it.
    ~NoticesAssets() { AppPaths::setAssetRoot(m_shipped); }

private:
    QTemporaryDir m_dir;
    QString m_shipped;
};

} // namespace

// The legal documents, their reader and the open-source notices.
class LegalTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first column is an index into the documents array in onlineCopy, so the rows and that
    // array have to keep the same order.
    void onlineCopy_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("online");
        QTest::newRow("privacy policy") << 0 << true;
        QTest::newRow("terms of use") << 1 << false;
        QTest::newRow("copyright") << 2 << false;
    }
    // Only the privacy policy offers its online copy, on the maker's origin.
    void onlineCopy()
    {
        QFETCH(int, which);
        QFETCH(bool, online);
        const LuroLegalDocument *documents[] = {&LegalDocuments::privacyPolicy(), &LegalDocuments::termsOfUse(),
                                                &LegalDocuments::copyrightAndContent()};
        ServiceRegistry services;
        // The test keeps its own share of the launcher, so it can read the opened URLs after the
        // click.
        auto launcher = std::make_shared<RecordingLinkLauncher>();
        services.registerService(PlatformServices::Slot::LinkLauncher, launcher);
        SettingsRig rig;
        auto *page = pushPage(rig, new LegalDocumentScreen(*documents[which]));
        QTRY_VERIFY(page->reader()->hasFocus());
        // A document without an online copy has a null button, which the cast to bool turns into
        // false.
        QCOMPARE(bool(page->onlineButton()), online);
        QVERIFY(!page->document().sections.isEmpty());
        if (!online)
            return;
        page->onlineButton()->click();
        // Comparing whole lists also proves that one click opened one address and not two.
        QCOMPARE(launcher->opened, QList<QUrl>{QUrl(MakerSite::origin().toString() + QStringLiteral("/privacy.html"))});
    }

    // The keys move the text by 120 and 420 pixels, repeats too, and never past either end.
    void keysAndEnds()
    {
        // The low window leaves more text outside the view, so that the range can exceed a whole
        // page step, as the wait below requires.
        SettingsRig rig(QSizeF(1280, 480));
        auto *page = pushPage(rig, new LegalDocumentScreen(LegalDocuments::termsOfUse()));
        ReaderScroll *reader = page->reader();
        QTRY_VERIFY(reader->hasFocus());
        QTRY_VERIFY(reader->maximum() > ReaderScroll::kPageStep);
        QVERIFY(reader->verticalScrollBar()->isVisible());
        key(reader, Qt::Key_Down);
        // The target is set while the key is handled and can be compared at once; the offset may
        // reach it later and is waited for.
        QCOMPARE(reader->target(), ReaderScroll::kLineStep);
        QTRY_COMPARE(reader->offset(), ReaderScroll::kLineStep);
        // Page Up near the top stops at the top.
        key(reader, Qt::Key_PageUp);
        // From 120, a page step of 420 would lead to -300, so the reader has to stop at 0.
        QTRY_COMPARE(reader->offset(), 0);
        // Held Arrow Down: every repeat moves on.
        for (int i = 0; i < 3; ++i)
            key(reader, Qt::Key_Down, true);
        // Three repeats from 0 give 3 * 120 = 360. The range was seen to exceed 420 above, so qMin
        // takes effect only if it has shrunk since.
        QCOMPARE(reader->target(), qMin(3 * ReaderScroll::kLineStep, reader->maximum()));
        QTRY_COMPARE(reader->offset(), qMin(3 * ReaderScroll::kLineStep, reader->maximum()));
        // At the end more Arrow Down and Page Down leave it there.
        for (int i = 0; i < 40; ++i)
            key(reader, Qt::Key_PageDown);
        QTRY_COMPARE(reader->offset(), reader->maximum());
        // Both a fresh press and a repeat are tried at the end, because either could push the
        // target past the maximum.
        key(reader, Qt::Key_Down);
        key(reader, Qt::Key_Down, true);
        QCOMPARE(reader->target(), reader->maximum());
        // The terms of use have no online button, so Down at the end must leave the focus in the
        // text.
        QVERIFY(reader->hasFocus());
        // Back leaves the page.
        QTest::keyClick(reader, Qt::Key_Escape);
        // The page may be gone by now, so its pointer is compared and not followed.
        QTRY_VERIFY(rig.nav->top() != page);
    }

    // The privacy policy: Down at the end goes on to the online button, Up comes back.
    void downReachesOnlineButton()
    {
        SettingsRig rig;
        auto *page = pushPage(rig, new LegalDocumentScreen(LegalDocuments::privacyPolicy()));
        ReaderScroll *reader = page->reader();
        QTRY_VERIFY(reader->hasFocus());
        for (int i = 0; i < 40; ++i)
            key(reader, Qt::Key_PageDown);
        // Down may hand the focus on only from the end of the text, so the test waits for the
        // offset to arrive there first.
        QTRY_COMPARE(reader->offset(), reader->maximum());
        key(reader, Qt::Key_Down);
        QVERIFY(page->onlineButton()->hasFocus());
        KeysJourney::press(Qt::Key_Up);
        QVERIFY(reader->hasFocus());
        // The Up that brings the focus back must not scroll as well.
        QCOMPARE(reader->offset(), reader->maximum());
    }

    // With the remote: to "Privacy policy" by the arrows, OK opens it with the text focused, Back
    // returns to the row.
    void byTheKeys()
    {
        SettingsRig rig;
        rig.open();
        QVERIFY(rig.openArea(QStringLiteral("Help, support & about")));
        QVERIFY2(KeysJourney::moveFocusTo(QStringLiteral("settings-row-Privacy policy"), Qt::Key_Down, 30),
                 KeysJourney::focusChain().constData());
        KeysJourney::press(Qt::Key_Return);
        rig.settle();
        // The cast gives null for any other kind of page, so the next check also proves that OK
        // opened the right one.
        auto *page = qobject_cast<LegalDocumentScreen *>(rig.nav->top());
        QVERIFY(page);
        QTRY_VERIFY(page->reader()->hasFocus());
        KeysJourney::press(Qt::Key_Down);
        QTRY_COMPARE(page->reader()->offset(), ReaderScroll::kLineStep);
        KeysJourney::press(Qt::Key_Escape);
        rig.settle();
        QTRY_COMPARE(rig.nav->top(), static_cast<QWidget *>(rig.screen.data()));
        QTRY_VERIFY(KeysJourney::focusIn(QStringLiteral("settings-row-Privacy policy")));
    }

    void releaseNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("number");
        // The rows cover a plain number, a "v" prefix with a suffix, and a package version whose
        // later digits must not be picked up: "5.1.6-0+deb12u1" gives "5.1.6". Text without a
        // number gives an empty string.
        QTest::newRow("mpv") << QStringLiteral("mpv 0.35.1") << QStringLiteral("0.35.1");
        QTest::newRow("mpv tag") << QStringLiteral("mpv v0.42.0-dirty") << QStringLiteral("0.42.0");
        QTest::newRow("ffmpeg package") << QStringLiteral("5.1.6-0+deb12u1") << QStringLiteral("5.1.6");
        QTest::newRow("none") << QStringLiteral("unknown") << QString();
    }
    void releaseNumbers()
    {
        QFETCH(QString, text);
        QFETCH(QString, number);
        QCOMPARE(NativeLicences::releaseNumber(text), number);
    }

    // The page lists the three notices once each beside the build's own, with the engine's
    // versions; without the notices file the producer stops after the engine's entry.
    void licencePage_data()
    {
        QTest::addColumn<bool>("withNotices");
        QTest::newRow("with the notices file") << true;
        QTest::newRow("without it") << false;
    }
    void licencePage()
    {
        QFETCH(bool, withNotices);
        // Declared first and so destroyed last: the temporary root is in place before registration
        // and stays until the rig and the registry are gone.
        NoticesAssets assets(withNotices);
        LicenceRegistry registry;
        registerNativeLicences(registry);
        // The second registration is deliberate: it must add no second producer, or the page would
        // list the notices twice.
        registerNativeLicences(registry);
        QCOMPARE(registry.producerCount(), 1);
        SettingsRig rig;
        auto *page = pushPage(rig, new LicencePage(registry));
        // Loading gets 15 seconds in place of the 5 that QTRY_VERIFY allows by default.
        QTRY_VERIFY_WITH_TIMEOUT(page->loaded(), 15000);
        const QList<LicenceEntry> &entries = page->entries();
        QCOMPARE(entries.size(), LicenceRegistry::builtWith().size() + (withNotices ? 3 : 1));
        for (const QString &name : {QStringLiteral("Qt"), QStringLiteral("QtKeychain"), QStringLiteral("QCoro"),
                                    QStringLiteral("OpenSSL"), QStringLiteral("Luro playback engine")})
            QCOMPARE(countPackage(entries, name), 1);
        QCOMPARE(countPackage(entries, QStringLiteral("Native playback dependency notices")), withNotices ? 1 : 0);
        QCOMPARE(countPackage(entries, QStringLiteral("Big Buck Bunny (demo video)")), withNotices ? 1 : 0);
        // The build's own entries come first, so their count is the index of the engine's entry,
        // and the index after it holds the text of the notices file.
        const QString engine = entries[LicenceRegistry::builtWith().size()].text;
        QVERIFY2(engine.startsWith(QStringLiteral("Luro uses libmpv ")), qPrintable(engine));
        QVERIFY(engine.contains(QStringLiteral("/tree/v")));
        QVERIFY(engine.count(u'\n') >= 16);
        if (withNotices)
            QCOMPARE(entries[LicenceRegistry::builtWith().size() + 1].text, QStringLiteral("Test notices\nsecond line\n"));
    }

    // The shipped notices file is there and names the engine's libraries.
    void shippedNotices()
    {
        QFile file(AppPaths::asset(QStringLiteral("playback/windows-notices.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("FFmpeg") && text.contains("mpv"));
    }
};
LURO_TEST(LegalTest)

#include "tst_legal.moc"
