#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The QR code of a picture file. CPU-bound: run it as a one-shot background job; any thread.
namespace QrPicture {

// The long sides tried for a picture whose long side is longSide, in order: 1000, 600, 1600,
// 400 and 2400, each capped at longSide, each once.
QList<int> trySizes(int longSide);

// The first text that is not blank of the four decodings of one picture (the luminance with
// local-block then global-histogram thresholding, then the same with dark and light swapped);
// untrimmed. None when all four fail.
std::optional<QString> read(const QImage &picture);

} // namespace QrPicture

// The QR code's text of a picture file of 1 to 20,971,520 bytes, tried at the sizes of
// QrPicture::trySizes (never enlarged, area-averaged) until one decodes; none otherwise.
// tried, when given, hears each size tried.
std::optional<QString> readQrFromPicture(const QByteArray &bytes, const std::function<void(QSize)> &tried = {});
