#pragma once

// What the cabinet tests share: skins by id, items to put in cases and painters' pictures.
#include "models/media.h"
#include "ui/screens/cabinet/cabinet_skin.h"

#include <QImage>
#include <QPainter>
#include <QSizeF>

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
