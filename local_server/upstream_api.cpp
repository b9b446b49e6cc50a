#include "upstream_api.h"

#include <httplib.h>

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
                                     const std::string &body, const std::string &contentType) const
{
    httplib::Client client(m_origin);
    client.set_connection_timeout(30);
    client.set_read_timeout(m_readTimeout);
    client.set_write_timeout(60);
    client.set_follow_location(false);
    httplib::Headers sent;
    for (const auto &[name, value] : headers)
        sent.emplace(name, value);
    const httplib::Result result = client.Post(m_prefix + path, sent, body, contentType);
    Reply reply;
    if (!result) {
        reply.failure = httplib::to_string(result.error());
        return reply;
    }
    reply.reached = true;
    reply.status = result->status;
    reply.body = result->body;
    reply.contentType = result->get_header_value("Content-Type");
    return reply;
}
