#pragma once

#include "platform/platform_services.h"

// The program's networks of the phone set-up: the system's interfaces and the maker's relay.
class SystemSetupNetwork final : public SetupNetwork
{
public:
    QString name() const override { return QStringLiteral("Phone set-up network"); }
    QString relayBase() const override;
    QCoro::Task<std::optional<QString>> homeAddress() override;
};
