#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// An HTTP(S) API this server calls on a client's behalf (the generative model), at a base
// address that may carry a path prefix ("http://127.0.0.1:8080/v1").
class UpstreamApi
{
public:
    struct Reply
    {
        bool reached = false;
        int status = 0;
        std::string body;
        std::string contentType;
        std::string failure;    // why it was not reached
        bool cancelled = false; // ended because `cancelled` said so
    };
    using Headers = std::vector<std::pair<std::string, std::string>>;
    // Asked a few times a second while the request is under way; true ends it.
    using Cancelled = std::function<bool()>;

    // `readTimeout`: seconds to wait for the answer once the request is sent.
    explicit UpstreamApi(const std::string &baseUrl, int readTimeout = 600);

    // `path` starts with '/' and follows the base address's own path. Redirects are answers.
    Reply post(const std::string &path, const Headers &headers, const std::string &body,
               const std::string &contentType, const Cancelled &cancelled = {}) const;

private:
    std::string m_origin; // scheme://host[:port]
    std::string m_prefix; // the base address's path, without a trailing slash
    int m_readTimeout;
};
