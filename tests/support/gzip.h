#pragma once

#include <QByteArray>

// gzip-compresses bytes in one go (tests and fake servers only).
QByteArray gzipCompress(const QByteArray &data, int level = 6);
