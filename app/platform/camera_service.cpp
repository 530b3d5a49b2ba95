/*
 * Stands in for a camera on a system without one.
 */
#include "platform/camera_service.h"

namespace {

class NoCamera final : public CodeCamera
{
public:
    bool start() override { return false; }
};

} // namespace

std::unique_ptr<CodeCamera> UnavailableCamera::qrScanner()
{
    return std::make_unique<NoCamera>();
}

QCoro::Task<std::optional<QByteArray>> UnavailableCamera::takePhoto(qint64)
{
    throw LuroError(QStringLiteral("This device has no camera."));
    // Never reached, but it makes this function a coroutine, so the error reaches the caller when
    // the task is awaited.
    co_return std::nullopt;
}
