// Reading the stored parent-alert routes: at most 16 members taken in text order up to the
// first fault, and the written form read back to the same ids.
// Seeds: family_routes/*
#include "services/link/family_routes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const FamilyRouteTable::Records records = FamilyRouteTable::parse(bytes);
    if (records.size() > FamilyRouteTable::kMaxRecords)
        std::abort();
    const FamilyRouteTable::Records again = FamilyRouteTable::parse(FamilyRouteTable::text(records));
    if (again.size() != records.size())
        std::abort();
    for (qsizetype i = 0; i < records.size(); ++i)
        if (again.at(i).first != records.at(i).first)
            std::abort();
    return 0;
}
