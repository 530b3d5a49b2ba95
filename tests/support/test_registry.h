#pragma once

#include <QObject>

#include <functional>

// Every test class of an area registers itself here; the area's one executable runs them all.
using TestFactory = std::function<QObject *()>;
int registerTestClass(const char *name, TestFactory factory);

#define LURO_TEST(Class) \
    static const int luroTestRegistration_##Class = registerTestClass(#Class, [] { return new Class; });
