// makeHttpTransport() of the app library: Qt Network comes with network.so, on the first request.
#include "network_module.h"

namespace {

class DeferredHttpTransport : public HttpTransport
{
public:
    // Raises the module's Failure when it cannot be loaded; the next request tries again.
    void start(HttpRequest request, Completion done) override
    {
        if (!m_loaded)
            m_loaded = networkModule().makeTransport();
        m_loaded->start(std::move(request), std::move(done));
    }

    void abort() override
    {
        // Nothing was sent before the module came.
        if (m_loaded)
            m_loaded->abort();
    }

private:
    std::unique_ptr<HttpTransport> m_loaded;
};

} // namespace

std::unique_ptr<HttpTransport> makeHttpTransport()
{
    return std::make_unique<DeferredHttpTransport>();
}
