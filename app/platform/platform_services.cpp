#include "platform/platform_services.h"

#include "platform/owner_stack.h"

namespace {

OwnerStack<ServiceRegistry> &registries()
{
    static OwnerStack<ServiceRegistry> stack;
    return stack;
}

class AbsentService final : public PlatformService
{
public:
    explicit AbsentService(QString name) : m_name(std::move(name)) {}
    QString name() const override { return m_name; }
    bool isAbsent() const override { return true; }

private:
    QString m_name;
};

} // namespace

ServiceRegistry::ServiceRegistry()
{
    registries().add(this);
}

ServiceRegistry::~ServiceRegistry()
{
    registries().remove(this);
}

void ServiceRegistry::registerService(PlatformServices::Slot slot, std::shared_ptr<PlatformService> service)
{
    m_services[static_cast<size_t>(slot)] = std::move(service);
}

PlatformService *ServiceRegistry::service(PlatformServices::Slot slot) const
{
    return m_services[static_cast<size_t>(slot)].get();
}

QStringList ServiceRegistry::registeredNames() const
{
    QStringList names;
    for (const auto &s : m_services) {
        if (s)
            names << s->name();
    }
    return names;
}

namespace PlatformServices {

PlatformService *service(Slot slot)
{
    const ServiceRegistry *registry = registries().newest();
    return registry ? registry->service(slot) : nullptr;
}

QStringList registeredNames()
{
    const ServiceRegistry *registry = registries().newest();
    return registry ? registry->registeredNames() : QStringList();
}

std::shared_ptr<PlatformService> absent(const QString &name)
{
    return std::make_shared<AbsentService>(name);
}

} // namespace PlatformServices
