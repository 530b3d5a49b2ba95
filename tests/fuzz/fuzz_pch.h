// Precompiled header of the fuzz build: the Qt and standard headers nearly every file needs.
#pragma once
#include <QtCore/QtCore>
#include <QtNetwork/QtNetwork>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <functional>
#include <vector>
#include <string>
