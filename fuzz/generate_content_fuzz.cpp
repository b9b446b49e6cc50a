// Any body: checkRequest never crashes, refuses with a reason, and what it accepts is one JSON
// object with one content of one part holding the non-empty prompt it reports, and at most a
// generationConfig holding a temperature from 0 to 2.
#include "generate_content.h"
#include "json_text.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

// The object has exactly these members, each once.
bool hasOnly(const Json &object, std::initializer_list<const char *> required,
             std::initializer_list<const char *> optional = {})
{
    if (!object.is_object())
        return false;
    size_t present = 0;
    for (const char *name : required) {
        if (object.count(name) != 1)
            return false;
        ++present;
    }
    for (const char *name : optional)
        present += object.count(name);
    return object.size() == present;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char *>(data), size);
    const GenerateContent::RequestCheck check = GenerateContent::checkRequest(body, 1 << 20);
    GenerateContent::answerHasText(body);
    if (!check.accepted()) {
        require((check.status == 400 || check.status == 413) && !check.problem.empty());
        return 0;
    }
    const Json request = JsonText::parse(body);
    require(hasOnly(request, {"contents"}, {"generationConfig"}));
    const Json &contents = request.at("contents");
    require(contents.is_array() && contents.size() == 1 && hasOnly(contents[0], {"parts"}));
    const Json &parts = contents[0].at("parts");
    require(parts.is_array() && parts.size() == 1 && hasOnly(parts[0], {"text"}));
    const Json &text = parts[0].at("text");
    require(text.is_string() && !check.prompt.empty() && text.get<std::string>() == check.prompt);
    if (request.contains("generationConfig")) {
        const Json &config = request.at("generationConfig");
        require(hasOnly(config, {"temperature"}));
        const Json &temperature = config.at("temperature");
        require(temperature.is_number() && check.temperature &&
                *check.temperature == temperature.get<double>() && *check.temperature >= 0 &&
                *check.temperature <= 2);
    } else {
        require(!check.temperature);
    }
    return 0;
}
