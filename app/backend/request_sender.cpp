#include "request_sender.h"

#include "core/errors.h"

#include <coroutine>
#include <utility>

namespace {

// The end of one request, awaited by the send that started it and filled by the transport's
// completion, which may come after the send's caller has dropped the send. Copies share it: GCC 12
// awaits a copy of an awaiter named in co_await.
class PendingResult
{
public:
    void complete(HttpResult result) const
    {
        m_state->result = std::move(result);
        if (m_state->waiter)
            std::exchange(m_state->waiter, {}).resume();
    }

    bool await_ready() const noexcept { return m_state->result.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) const noexcept { m_state->waiter = waiter; }
    HttpResult await_resume() const { return std::move(*m_state->result); }

private:
    struct State
    {
        std::optional<HttpResult> result;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace

RequestSender::RequestSender(std::unique_ptr<HttpTransport> transport)
    : m_transport(std::move(transport))
{
}

QCoro::Task<HttpAnswer> RequestSender::send(HttpRequest request)
{
    PendingResult pending;
    m_transport->start(std::move(request),
                       [pending](HttpResult result) { pending.complete(std::move(result)); });
    HttpResult result = co_await pending;
    if (const auto *failure = std::get_if<HttpTransportFailure>(&result))
        throw NetworkError(failure->text);
    co_return std::get<HttpAnswer>(std::move(result));
}

void RequestSender::abort()
{
    m_transport->abort();
}
