#pragma once

#include <QString>

// The user's interface size, stored by value name in the preference "interfaceSize".
enum class InterfaceSize { verySmall, compact, standard, large, extraLarge };

// The value name of a size ("verySmall", ..., "extraLarge").
QString interfaceSizeName(InterfaceSize size);
// The size a stored name stands for; any other text reads as standard.
InterfaceSize interfaceSizeFromName(const QString &name);
