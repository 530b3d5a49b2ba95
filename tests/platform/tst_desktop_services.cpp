#include "support/await.h"
#include "support/test_registry.h"

#include "platform/desktop_services.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Receives the addresses the desktop would have opened, so no browser starts.
class UrlCatcher final : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

class TestFileChooser : public QObject
{
    Q_OBJECT
private:
    static QFileDialog *dialogOf(QWidget &parent)
    {
        return parent.findChild<QFileDialog *>(QStringLiteral("fileChooserDialog"));
    }

private Q_SLOTS:
    void choosesFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("list.m3u"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QWidget parent;
        parent.show();
        QtFileChooser chooser;
        auto task = chooser.chooseFile(&parent, QStringLiteral("Open playlist"),
                                       {QStringLiteral("Playlists (*.m3u *.m3u8)")});
        QFileDialog *dialog = dialogOf(parent);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Open playlist"));
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Playlists (*.m3u *.m3u8)")});
        dialog->setDirectory(dir.path());
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
        const auto chosen = awaitTask(std::move(task));
        QVERIFY(chosen.ok());
        QCOMPARE(*chosen.value, path);
    }

    void cancelGivesEmptyText()
    {
        QWidget parent;
        parent.show();
        QtFileChooser chooser;
        auto task = chooser.chooseFile(&parent, QStringLiteral("Open"), {});
        QFileDialog *dialog = dialogOf(parent);
        QVERIFY(dialog);
        dialog->reject();
        const auto chosen = awaitTask(std::move(task));
        QVERIFY(chosen.ok());
        QVERIFY(chosen.value->isEmpty());
    }

    void parentGoneEndsWithEmptyText()
    {
        auto parent = std::make_unique<QWidget>();
        parent->show();
        QtFileChooser chooser;
        auto task = chooser.chooseFile(parent.get(), QStringLiteral("Open"), {});
        QVERIFY(dialogOf(*parent));
        parent.reset();
        const auto chosen = awaitTask(std::move(task), 2000);
        QVERIFY(chosen.ok());
        QVERIFY(chosen.value->isEmpty());
    }
};
LURO_TEST(TestFileChooser)

class TestLinkLauncher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void webAddressesOnly_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https watch page") << QStringLiteral("https://www.example.org/watch?v=abc123") << true;
        QTest::newRow("http") << QStringLiteral("http://example.org/") << true;
        QTest::newRow("upper-case scheme") << QStringLiteral("HTTPS://example.org/") << true;
        QTest::newRow("file") << QStringLiteral("file:///usr/bin/xterm") << false;
        QTest::newRow("custom scheme") << QStringLiteral("luro://play/1") << false;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("mailto") << QStringLiteral("mailto:someone@example.org") << false;
        QTest::newRow("no host") << QStringLiteral("https:///path") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void webAddressesOnly()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        UrlCatcher catcher;
        for (const char *scheme : {"http", "https", "file", "luro", "javascript", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
        DesktopLinkLauncher launcher;
        const QUrl url(address);
        const bool result = launcher.openUrl(url);
        for (const char *scheme : {"http", "https", "file", "luro", "javascript", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        QCOMPARE(result, opened);
        QCOMPARE(catcher.opened, opened ? QList<QUrl>{url} : QList<QUrl>{});
    }
};
LURO_TEST(TestLinkLauncher)

#include "tst_desktop_services.moc"
