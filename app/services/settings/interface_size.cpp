/*
 * Translates interface sizes to and from their text names through one shared table, with standard
 * as the answer for whatever the table does not hold.
 */
#include "services/settings/interface_size.h"

#include <QStringView>

namespace {

struct SizeName
{
    InterfaceSize size;
    const char16_t *name;
};

// A size without a row here would be named "standard" and so lost on reading back.
constexpr SizeName kSizeNames[] = {
    {InterfaceSize::verySmall, u"verySmall"},
    {InterfaceSize::compact, u"compact"},
    {InterfaceSize::standard, u"standard"},
    {InterfaceSize::large, u"large"},
    {InterfaceSize::extraLarge, u"extraLarge"},
};

} // namespace

QString interfaceSizeName(InterfaceSize size)
{
    for (const SizeName &entry : kSizeNames) {
        if (entry.size == size)
            return QString::fromUtf16(entry.name);
    }
    return QStringLiteral("standard");
}

InterfaceSize interfaceSizeFromName(const QString &name)
{
    for (const SizeName &entry : kSizeNames) {
        if (name == QStringView(entry.name))
            return entry.size;
    }
    return InterfaceSize::standard;
}
