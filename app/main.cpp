#include "main.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/platform_services.h"
#include "platform/secure/secure_storage_service.h"
#include "services/device.h"
#include "ui/friendly_error.h"
#include "ui/widgets/art_cache.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Tells the user once, at start, when no credential store answers: the player keeps working,
// it only cannot remember sign-ins.
QCoro::Task<void> reportSecureStorage(QPointer<QLabel> notice)
{
    auto *service = PlatformServices::get<SecureStorageService>(PlatformServices::Slot::SecureStorage);
    const std::shared_ptr<SecureStore> store = service ? service->store() : nullptr;
    bool available = false;
    if (store) {
        auto probe = store->probe();
        available = co_await std::move(probe);
    }
    if (!available && notice) {
        notice->setText(Luro::tr(secureStorageUnavailableMessage()));
        notice->show();
    }
}

} // namespace

QWidget *luroMain(QWidget *window, const QStringList &arguments)
{
    Q_UNUSED(arguments);
    if (!window)
        return nullptr;
    setDetachedErrorText([](const std::exception_ptr &error) { return friendlyError(error); });
    auto *root = new QWidget(window);
    root->setObjectName(QStringLiteral("rootView"));
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, QColor(0x10, 0x12, 0x18));
    palette.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
    root->setPalette(palette);
    auto *layout = new QVBoxLayout(root);

    // The artwork cache of the program, within the device's picture budget.
    auto *art = new ArtCache(programArtCacheConfig(Device::budget().imageCacheBytes),
                             std::make_unique<HttpArtFetcher>());
    art->setParent(root);
    setProgramArtCache(art);

    auto *notice = new QLabel(root);
    notice->setObjectName(QStringLiteral("secureStorageNotice"));
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    notice->hide();
    layout->addWidget(notice);

    auto *title = new QLabel(QStringLiteral("Luro Player"), root);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSize(32);
    title->setFont(font);
    layout->addWidget(title, 1);

    detach(reportSecureStorage(notice), QStringLiteral("Secure storage check"));
    return root;
}
