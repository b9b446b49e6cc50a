#pragma once

#include <optional>
#include <string>

// Which API the generate function forwards to.
enum class ModelProvider {
    Gemini, // generateContent, the program's own request shape
    OpenAi, // an OpenAI-compatible chat-completions API, translated both ways
};

// Command line and environment of quelvo-backend.
struct ServerOptions
{
    std::string host = "127.0.0.1";
    int port = 0; // 0: a free port
    std::string dataDir;
    bool confirmEmail = false; // sign-up answers with the user only, as with e-mail confirmation
    bool watchStdin = false;   // end when standard input closes (the parent went away)
    int threads = 64;
    // Test-only: seconds added to the server's clock, so expiry can be reached without waiting.
    int clockOffset = 0;
    bool help = false;

    // Environment.
    std::optional<std::string> jwtSecret;         // QUELVO_JWT_SECRET
    int accessTokenTtl = 3600;                    // QUELVO_ACCESS_TOKEN_TTL, seconds
    int defaultProjects = 5;                      // QUELVO_DEFAULT_PROJECTS
    int pbkdf2Iterations = 600000;                // QUELVO_PBKDF2_ITERATIONS
    int signupProfileWindow = 600;                // QUELVO_SIGNUP_PROFILE_WINDOW, seconds
    std::string geminiApiKey;                     // GEMINI_API_KEY (never logged)
    std::string geminiModel = "gemini-2.5-flash"; // QUELVO_GEMINI_MODEL
    std::string geminiBaseUrl =
        "https://generativelanguage.googleapis.com";     // QUELVO_GEMINI_BASE_URL
    ModelProvider modelProvider = ModelProvider::Gemini; // QUELVO_MODEL_PROVIDER
    std::string openaiBaseUrl;                           // QUELVO_OPENAI_BASE_URL, e.g. ".../v1"
    std::string openaiApiKey;      // QUELVO_OPENAI_API_KEY (never logged; may stay empty)
    std::string openaiModel;       // QUELVO_OPENAI_MODEL
    std::string siteUrl;           // QUELVO_SITE_URL: where e-mail links land by default
    int rateLimitPerMinute = 30;   // QUELVO_RATE_LIMIT_PER_MINUTE: generate calls of one user
    int freeCallsPerDay = 100;     // QUELVO_FREE_CALLS_PER_DAY: solve and add-backend calls
    int freeCallsPerPaidCall = 10; // QUELVO_FREE_CALLS_PER_PAID_CALL, within the window below
    int freeCallDays = 30;         // QUELVO_FREE_CALL_DAYS: the window of free and paid calls
    int maxPromptBytes = 4 * 1024 * 1024; // QUELVO_MAX_PROMPT_BYTES: a generate request's body
    int modelTimeout = 600; // QUELVO_MODEL_TIMEOUT, seconds to wait for the model's answer

    // Throws std::invalid_argument with a usage message on a bad command line.
    static ServerOptions parse(int argc, char **argv);
    static const char *usage();
};
