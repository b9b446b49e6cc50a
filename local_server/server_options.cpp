/*
 * Turns the command line and the environment into one ServerOptions value. parse walks the
 * arguments first, returns early for --help, insists on a data directory and then reads the
 * environment. The two sources set different fields, so neither overrides the other. Fields start
 * at the defaults declared in the struct. A number that is malformed or out of range ends the call
 * with std::invalid_argument, so the caller gets no half-filled options.
 */
#include "server_options.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace {

// Counting 366 days for each year rounds up; the product, 316224000, still fits a 32-bit int.
constexpr int tenYears = 10 * 366 * 24 * 3600;

int parseInt(std::string_view text, const std::string &what, int min, int max)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end must be compared as well:
    // "12x" yields 12 and is still refused. A leading blank or plus sign is refused too.
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        throw std::invalid_argument(what + " must be a whole number from " + std::to_string(min) +
                                    " to " + std::to_string(max));
    return value;
}

std::optional<std::string> environment(const char *name)
{
    const char *value = std::getenv(name);
    // A variable set to the empty string counts as unset, so an empty QUELVO_GEMINI_MODEL still
    // gives the default model.
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

} // namespace

const char *ServerOptions::usage()
{
    // The numbers in parentheses repeat defaults declared in the struct, so the two have to be
    // changed together.
    return "usage: quelvo-backend --data DIR [--port N] [--host ADDRESS] [--confirm-email]\n"
           "                      [--threads N] [--watch-stdin] [--clock-offset SECONDS]\n"
           "       quelvo-backend --help\n"
           "Prints one JSON line {\"url\",\"anon_key\",\"logo_url\"} when it is ready; ends on\n"
           "SIGTERM or SIGINT (and with --watch-stdin when standard input closes).\n"
           "Environment: QUELVO_JWT_SECRET, QUELVO_ACCESS_TOKEN_TTL, QUELVO_DEFAULT_PROJECTS,\n"
           "QUELVO_PBKDF2_ITERATIONS, QUELVO_SIGNUP_PROFILE_WINDOW, QUELVO_SITE_URL,\n"
           "GEMINI_API_KEY, QUELVO_GEMINI_MODEL, QUELVO_GEMINI_BASE_URL,\n"
           "QUELVO_MODEL_PROVIDER (gemini or openai), QUELVO_OPENAI_BASE_URL,\n"
           "QUELVO_OPENAI_API_KEY, QUELVO_OPENAI_MODEL, QUELVO_RATE_LIMIT_PER_MINUTE (30),\n"
           "QUELVO_FREE_CALLS_PER_DAY (100), QUELVO_FREE_CALLS_PER_PAID_CALL (10),\n"
           "QUELVO_FREE_CALL_DAYS (30), QUELVO_MAX_PROMPT_BYTES (4194304),\n"
           "QUELVO_MODEL_TIMEOUT (600 seconds).\n"
           "--clock-offset is for tests only: it moves the server's clock by SECONDS (negative\n"
           "for the past), so tokens and sign-up windows expire without waiting.\n";
}

ServerOptions ServerOptions::parse(int argc, char **argv)
{
    ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Advances i past the value, so the loop does not read it as an option. The next argument
        // is taken whatever it looks like, which lets "--clock-offset -60" work.
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc)
                throw std::invalid_argument(std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (arg == "--port")
            options.port = parseInt(value(), "--port", 0, 65535);
        else if (arg == "--data")
            options.dataDir = value();
        else if (arg == "--host")
            options.host = value();
        else if (arg == "--threads")
            options.threads = parseInt(value(), "--threads", 2, 1024);
        else if (arg == "--confirm-email")
            options.confirmEmail = true;
        else if (arg == "--watch-stdin")
            options.watchStdin = true;
        else if (arg == "--clock-offset")
            options.clockOffset = parseInt(value(), "--clock-offset", -tenYears, tenYears);
        else if (arg == "--help")
            options.help = true;
        else
            throw std::invalid_argument("unknown argument " + std::string(arg));
    }
    // Help needs neither --data nor a valid environment. The loop has still run to its end, so an
    // unknown argument beside --help throws.
    if (options.help)
        return options;
    if (options.dataDir.empty())
        throw std::invalid_argument("--data DIR is required");

    // Stays an empty optional when unset, unlike the strings below, so the caller can tell that no
    // secret was given.
    options.jwtSecret = environment("QUELVO_JWT_SECRET");
    // A number setting keeps its default when the variable is not set.
    const auto number = [](const char *name, int &setting, int min, int max) {
        // The variable's name doubles as the label in parseInt's message, so the error says which
        // setting is wrong.
        if (auto text = environment(name))
            setting = parseInt(*text, name, min, max);
    };
    number("QUELVO_ACCESS_TOKEN_TTL", options.accessTokenTtl, 1, 7 * 24 * 3600);
    number("QUELVO_DEFAULT_PROJECTS", options.defaultProjects, 0, 1000000);
    number("QUELVO_PBKDF2_ITERATIONS", options.pbkdf2Iterations, 1, 100000000);
    number("QUELVO_SIGNUP_PROFILE_WINDOW", options.signupProfileWindow, 0, 86400);
    options.geminiApiKey = environment("GEMINI_API_KEY").value_or("");
    options.geminiModel = environment("QUELVO_GEMINI_MODEL").value_or(options.geminiModel);
    options.geminiBaseUrl = environment("QUELVO_GEMINI_BASE_URL").value_or(options.geminiBaseUrl);
    if (auto provider = environment("QUELVO_MODEL_PROVIDER")) {
        // Gemini is already the default, so naming it changes nothing; it is tested just to keep
        // it from being refused. Case counts: "OpenAI" is refused.
        if (*provider == "openai")
            options.modelProvider = ModelProvider::OpenAi;
        else if (*provider != "gemini")
            throw std::invalid_argument("QUELVO_MODEL_PROVIDER must be gemini or openai");
    }
    options.openaiBaseUrl = environment("QUELVO_OPENAI_BASE_URL").value_or("");
    options.openaiApiKey = environment("QUELVO_OPENAI_API_KEY").value_or("");
    options.openaiModel = environment("QUELVO_OPENAI_MODEL").value_or("");
    options.siteUrl = environment("QUELVO_SITE_URL").value_or("");
    number("QUELVO_RATE_LIMIT_PER_MINUTE", options.rateLimitPerMinute, 1, 1000000);
    number("QUELVO_FREE_CALLS_PER_DAY", options.freeCallsPerDay, 0, 1000000);
    number("QUELVO_FREE_CALLS_PER_PAID_CALL", options.freeCallsPerPaidCall, 0, 1000000);
    number("QUELVO_FREE_CALL_DAYS", options.freeCallDays, 1, 3660);
    // Below the server's own limit on a body (32 MB), which answers before any route.
    number("QUELVO_MAX_PROMPT_BYTES", options.maxPromptBytes, 1, 32 * 1024 * 1024 - 1);
    number("QUELVO_MODEL_TIMEOUT", options.modelTimeout, 1, 86400);
    return options;
}
