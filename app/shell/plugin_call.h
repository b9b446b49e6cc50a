#pragma once

#include "engine_context.h"

#include <QCoroTask>

// Calls a plugin method through the engine and waits for its reply.
QCoro::Task<PluginReply> callPlugin(EngineContext *engine, QString channel, QString method,
                                    QVariant arguments);
