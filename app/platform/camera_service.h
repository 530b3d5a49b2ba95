#pragma once

#include "luro_error.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QWidget;

// A running camera that reads QR codes: the codes decoded in each frame arrive in order through
// codesSeen. UI thread only.
class CodeCamera : public QObject
{
    Q_OBJECT
public:
    // Starts the camera; false when it cannot be opened.
    virtual bool start() = 0;
    // The camera's live picture, made on the first call; null without one.
    virtual QWidget *view() { return nullptr; }

Q_SIGNALS:
    void codesSeen(const QStringList &texts);
};

// The device's camera: a QR-code scanner and one new photo. UI thread only.
class CameraService
{
public:
    virtual ~CameraService() = default;

    // A scanner set to QR codes, not yet started.
    virtual std::unique_ptr<CodeCamera> qrScanner() = 0;
    // One new photo from the camera, the rear one preferred, as the bytes of its file: none when
    // the user cancels, empty bytes when the file is over maxBytes. Raises LuroError when the
    // camera cannot be used.
    virtual QCoro::Task<std::optional<QByteArray>> takePhoto(qint64 maxBytes) = 0;
};

// This system has no camera: the scanner never starts and no photo can be taken.
class UnavailableCamera final : public CameraService
{
public:
    std::unique_ptr<CodeCamera> qrScanner() override;
    QCoro::Task<std::optional<QByteArray>> takePhoto(qint64 maxBytes) override;
};
