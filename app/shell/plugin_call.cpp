/*
 * Turns the engine's callback into an awaitable reply, which callback and coroutine share through
 * a shared_ptr.
 */
#include "plugin_call.h"

#include <QCoroSignal>
#include <QPointer>

#include <memory>
#include <optional>

namespace {

class ReplyWaiter : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void replied();
};

} // namespace

QCoro::Task<PluginReply> callPlugin(EngineContext *engine, QString channel, QString method,
                                    QVariant arguments)
{
    auto reply = std::make_shared<std::optional<PluginReply>>();
    auto waiter = std::make_unique<ReplyWaiter>();
    QPointer<ReplyWaiter> guard = waiter.get();
    engine->invokeMethod(channel, method, arguments, [reply, guard](const PluginReply &r) {
        *reply = r;
        if (guard)
            Q_EMIT guard->replied();
    });
    // A reply that came during invokeMethod has already emitted its signal, and waiting for it now
    // would never end. The guard covers the opposite case, a reply after the coroutine is gone.
    if (!*reply)
        co_await qCoro(waiter.get(), &ReplyWaiter::replied);
    co_return std::move(**reply);
}

#include "plugin_call.moc"
