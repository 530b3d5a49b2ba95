// Precompiled header shared by the library, the runner, the tests and the benchmarks.
#pragma once
#include <QtCore/QtCore>
#include <QtGui/QtGui>
#include <QtWidgets/QtWidgets>
#include <QtNetwork/QtNetwork>
#include <QtConcurrent/QtConcurrent>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <memory>
#include <optional>
#include <functional>
#include <vector>
#include <string>
