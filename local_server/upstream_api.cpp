/*
 * Sends a POST to a remote HTTP API and reports the outcome as a Reply, while a second thread can
 * end the request early. The constructor splits the base address; post makes a new client for each
 * call, starts a CancelWatch beside it, blocks in the request, then joins the watch to learn
 * whether it cancelled. An HTTP error status still counts as reached.
 */
#include "upstream_api.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Ends the client's request from another thread as soon as `cancelled` says so; the library's
// stop() shuts the socket down under the blocked read.
class CancelWatch
{
public:
    CancelWatch(httplib::Client &client, const UpstreamApi::Cancelled &cancelled)
    {
        // An empty callback needs no thread, and finish() then returns false.
        if (!cancelled)
            return;
        m_thread = std::thread([this, &client, cancelled] {
            std::unique_lock lock(m_mutex);
            while (!m_done) {
                // Wakes at once when finish() is called, otherwise every 100 ms. The callback runs
                // on this thread with the mutex held, so a slow one delays finish().
                if (m_changed.wait_for(lock, std::chrono::milliseconds(100),
                                       [this] { return m_done; }))
                    break;
                // Again until the request ends: a stop while it still connects misses it.
                if (m_cancelled || cancelled()) {
                    m_cancelled = true;
                    client.stop();
                }
            }
        });
    }
    ~CancelWatch() { finish(); }
    CancelWatch(const CancelWatch &) = delete;
    CancelWatch &operator=(const CancelWatch &) = delete;

    // Stops watching; true when the request was cancelled.
    bool finish()
    {
        {
            const std::lock_guard guard(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        // After the join m_cancelled can be read without the lock. The destructor's second call
        // finds nothing left to join.
        if (m_thread.joinable())
            m_thread.join();
        return m_cancelled;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_cancelled = false;
    std::thread m_thread;
};

} // namespace

UpstreamApi::UpstreamApi(const std::string &baseUrl, int readTimeout) : m_readTimeout(readTimeout)
{
    const size_t scheme = baseUrl.find("://");
    const size_t pathStart =
        scheme == std::string::npos ? std::string::npos : baseUrl.find('/', scheme + 3);
    m_origin = baseUrl.substr(0, pathStart);
    m_prefix = pathStart == std::string::npos ? "" : baseUrl.substr(pathStart);
    while (!m_prefix.empty() && m_prefix.back() == '/')
        m_prefix.pop_back();
}

UpstreamApi::Reply UpstreamApi::post(const std::string &path, const Headers &headers,
                                     const std::string &body, const std::string &contentType,
                                     const Cancelled &cancelled) const
{
    httplib::Client client(m_origin);
    client.set_connection_timeout(30);
    client.set_read_timeout(m_readTimeout);
    client.set_write_timeout(60);
    client.set_follow_location(false);
    httplib::Headers sent;
    for (const auto &[name, value] : headers)
        sent.emplace(name, value);
    // Declared after `client`, so it is destroyed first, while its reference to the client is
    // still valid.
    CancelWatch watch(client, cancelled);
    const httplib::Result result = client.Post(m_prefix + path, sent, body, contentType);
    Reply reply;
    reply.cancelled = watch.finish();
    // A cancel wins even when an answer arrived in the meantime.
    if (!result || reply.cancelled) {
        reply.failure =
            reply.cancelled ? "the caller went away" : httplib::to_string(result.error());
        return reply;
    }
    reply.reached = true;
    reply.status = result->status;
    reply.body = result->body;
    reply.contentType = result->get_header_value("Content-Type");
    return reply;
}
