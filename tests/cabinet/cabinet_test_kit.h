#pragma once

// What the cabinet tests share: skins by id, items to put in cases and painters' pictures.
#include "models/media.h"
#include "ui/kit/widgets/art_cache.h"
#include "ui/screens/cabinet/cabinet_skin.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#include <QImage>
#include <QPainter>
#include <QSizeF>

#include <memory>
#include <optional>

inline const CabinetSkin &skinOf(const char *id)
{
    return CabinetSkin::byId(QString::fromLatin1(id));
}

inline MediaItem cabinetItem(const QString &name, MediaKind kind = MediaKind::movie, std::optional<QString> icon = std::nullopt)
{
    return MediaItem({.id = name, .kind = kind, .name = name, .icon = std::move(icon)});
}

// What a painter draws on a clear picture of that size.
template<typename Painter>
QImage painted(const Painter &painter, QSizeF size)
{
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    painter.paint(p, size);
    p.end();
    return image;
}

// A cover picture of one colour, as PNG bytes.
inline QByteArray cabinetPng(QColor colour)
{
    QImage img(120, 180, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// The program's artwork cache in a folder of its own, for as long as it lives; downloads still
// running end before it goes.
struct CabinetArtCache
{
    QTemporaryDir dir;
    std::unique_ptr<ArtCache> cache;
    CabinetArtCache()
    {
        ArtCacheConfig config;
        config.folder = dir.path() + QStringLiteral("/art");
        cache = std::make_unique<ArtCache>(config, std::make_unique<HttpArtFetcher>());
        setProgramArtCache(cache.get());
    }
    ~CabinetArtCache()
    {
        (void)QTest::qWaitFor([this] { return cache->runningDownloads() == 0 && cache->waitingDownloads() == 0; }, 5000);
        setProgramArtCache(nullptr);
    }
};
