// quelvo-backend: a local stand-in for the program's Supabase project.
#include "auth_routes.h"
#include "functions_proxy.h"
#include "http_server.h"
#include "jwt.h"
#include "proof_route.h"
#include "rest_routes.h"
#include "secret_file.h"
#include "secure_random.h"
#include "seed_data.h"
#include "server_context.h"
#include "sha256.h"
#include "storage_routes.h"
#include "time_text.h"

#include <httplib.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#endif
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

namespace {

thread_local std::chrono::steady_clock::time_point requestStart;

// Static: the thread that watches standard input is never joined and may outlive main's scope.
std::atomic<bool> stopRequested = false;
std::atomic<bool> listening = true;

// One line per request on standard error: method, path (never the query, which may hold keys),
// status and time. No header or body is ever written.
void logRequest(const httplib::Request &request, const httplib::Response &response)
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - requestStart);
    char line[512];
    std::snprintf(line, sizeof line, "%s %s %.200s %d %.1fms\n", isoTimeUtc(nowSeconds()).c_str(),
                  request.method.c_str(), request.path.c_str(), response.status,
                  double(elapsed.count()) / 1000.0);
    std::fputs(line, stderr);
}

std::string anonKey(const std::string &secret)
{
    // Fixed claims, so the key stays the same for as long as the secret does.
    return Jwt::sign(
        Json{{"iss", "quelvo-backend"}, {"role", "anon"}, {"iat", 1700000000}, {"exp", 4102444800}},
        secret);
}

#ifdef _WIN32
// Ctrl-C, Ctrl-Break and the console's close ask the watcher to stop the server.
using StopSignals = int;
StopSignals blockStopSignals()
{
    SetConsoleCtrlHandler(
        [](DWORD) -> BOOL {
            stopRequested = true;
            return TRUE;
        },
        TRUE);
    return 0;
}
#else
using StopSignals = sigset_t;
// SIGTERM and SIGINT are blocked in every thread (the watcher waits for them); a client that
// goes away mid-answer is no reason to end.
StopSignals blockStopSignals()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return stopSignals;
}
#endif

// The database holds password hashes and the users' data: owner only.
void prepareDataFolder(const std::string &dataDir)
{
#ifdef _WIN32
    // The folder lies in the user's own profile, which other users cannot read.
    std::filesystem::create_directories(dataDir);
#else
    ::umask(077);
    std::filesystem::create_directories(dataDir);
    ::chmod(dataDir.c_str(), 0700);
#endif
}

void configureServer(httplib::Server &server, std::atomic<int> &listeningSocket)
{
    // Headers and body go out in separate writes; without this each answer waits for the
    // client's delayed ACK (40 ms).
    server.set_tcp_nodelay(true);
    // The library listens with a backlog of 5: a burst of new connections then waits a second
    // for SYN retransmits. The socket is kept to listen again with a longer one.
    server.set_socket_options([&listeningSocket](int socket) {
        httplib::default_socket_options(socket);
        listeningSocket = socket;
    });
    // Where connections wait in the lobby (Linux) its deadlines rule; elsewhere a connection
    // holds a worker and these bound each wait.
    server.set_keep_alive_timeout(5);
    server.set_keep_alive_max_count(10000);
    server.set_read_timeout(10);
    server.set_payload_max_length(32 * 1024 * 1024);
    server.set_pre_routing_handler([](const httplib::Request &, httplib::Response &) {
        requestStart = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_logger(logRequest);
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request &, httplib::Response &response) {
            if (!response.body.empty() || response.status != 404)
                return httplib::Server::HandlerResponse::Unhandled;
            response.set_content(R"({"message":"no Route matched with those values"})",
                                 "application/json");
            return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler([](const httplib::Request &, httplib::Response &response,
                                    std::exception_ptr) {
        response.status = 500;
        response.set_content(R"({"message":"An unexpected error occurred"})", "application/json");
    });
}

// The port bound (a free one when the options ask for 0); 0 or less when none could be.
int bindPort(httplib::Server &server, const ServerOptions &options,
             const std::atomic<int> &listeningSocket)
{
    int port = options.port;
    if (port == 0)
        port = server.bind_to_any_port(options.host);
    else if (!server.bind_to_port(options.host, port))
        port = -1;
    if (port > 0 && listeningSocket >= 0)
        ::listen(listeningSocket, SOMAXCONN);
    return port;
}

void registerRoutes(httplib::Server &server, ServerContext &context)
{
    SeedData::apply(context);
    registerAuthRoutes(server, context);
    registerRestRoutes(server, context);
    registerStorageRoutes(server, context);
    registerFunctionsProxy(server, context);
    registerProofRoute(server, context);
}

// A stop request that comes before the server runs would be lost (stop() only acts on a running
// server), so the watcher keeps asking until listening has ended.
std::thread startStopWatcher(httplib::Server &server, [[maybe_unused]] StopSignals stopSignals)
{
    return std::thread([&server, stopSignals] {
        while (listening) {
#ifdef _WIN32
            if (!stopRequested)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
#else
            const timespec interval{0, 50 * 1000 * 1000};
            if (!stopRequested && sigtimedwait(&stopSignals, nullptr, &interval) > 0)
                stopRequested = true;
#endif
            if (stopRequested) {
                server.stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    });
}

// With --watch-stdin: the parent's end of the pipe closes when the parent dies.
void stopWhenStandardInputCloses()
{
    std::thread([] {
        char buffer[256];
        while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
        }
        stopRequested = true;
    }).detach();
}

// The start line the program reads: where to reach the server and with which key.
void printStartLine(const ServerContext &context)
{
    const Json start{{"url", context.baseUrl},
                     {"anon_key", context.anonKey},
                     {"logo_url", signedLogoUrl(context, 10LL * 365 * 24 * 3600)},
                     {"proof_key", context.proofKey}};
    std::cout << start.dump() << std::endl;
}

int serve(const ServerOptions &options)
{
    setClockOffset(options.clockOffset);
    const StopSignals stopSignals = blockStopSignals();
    prepareDataFolder(options.dataDir);
    const std::string jwtSecret =
        options.jwtSecret.value_or(readOrCreateSecret(options.dataDir + "/jwt_secret"));
    Store store(options.dataDir + "/quelvo.db");
    // Earlier versions let anyone holding this key call the model; nothing accepts it now.
    std::filesystem::remove(options.dataDir + "/function_key");
    ServerContext context{
        options, store, jwtSecret, anonKey(jwtSecret), hexText(SecureRandom::bytes(32)), {}};

    HttpServer::Limits limits;
    limits.workers = options.threads;
    HttpServer server(limits);
    std::atomic<int> listeningSocket = -1;
    configureServer(server, listeningSocket);
    const int port = bindPort(server, options, listeningSocket);
    if (port <= 0) {
        std::cerr << "quelvo-backend: cannot listen on " << options.host << ':' << options.port
                  << '\n';
        return 1;
    }
    const std::string urlHost = options.host == "0.0.0.0" ? "127.0.0.1" : options.host;
    context.baseUrl = "http://" + urlHost + ':' + std::to_string(port);
    registerRoutes(server, context);

    std::thread watcher = startStopWatcher(server, stopSignals);
    if (options.watchStdin)
        stopWhenStandardInputCloses();
    printStartLine(context);

    server.listen_after_bind();
    server.finish();
    listening = false;
    watcher.join();
    std::fputs("quelvo-backend: stopped\n", stderr);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    ServerOptions options;
    try {
        options = ServerOptions::parse(argc, argv);
    } catch (const std::invalid_argument &error) {
        std::cerr << "quelvo-backend: " << error.what() << '\n' << ServerOptions::usage();
        return 2;
    }
    if (options.help) {
        std::cout << ServerOptions::usage();
        return 0;
    }
    try {
        return serve(options);
    } catch (const std::exception &error) {
        std::cerr << "quelvo-backend: " << error.what() << '\n';
        return 1;
    }
}
