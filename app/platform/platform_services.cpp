#include "platform/platform_services.h"

#include <array>

namespace {

constexpr int kSlotCount = 5;

std::array<std::shared_ptr<PlatformService>, kSlotCount> &registry()
{
    static std::array<std::shared_ptr<PlatformService>, kSlotCount> registered;
    return registered;
}

class StandInService final : public PlatformService
{
public:
    explicit StandInService(QString name) : m_name(std::move(name)) {}
    QString name() const override { return m_name; }
    bool isStandIn() const override { return true; }

private:
    QString m_name;
};

} // namespace

namespace PlatformServices {

void registerService(Slot slot, std::shared_ptr<PlatformService> service)
{
    registry()[static_cast<int>(slot)] = std::move(service);
}

PlatformService *service(Slot slot)
{
    return registry()[static_cast<int>(slot)].get();
}

QStringList registeredNames()
{
    QStringList names;
    for (const auto &s : registry()) {
        if (s)
            names << s->name();
    }
    return names;
}

std::shared_ptr<PlatformService> standIn(const QString &name)
{
    return std::make_shared<StandInService>(name);
}

} // namespace PlatformServices
