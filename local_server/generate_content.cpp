/*
 * Checks a request body against one fixed JSON shape while it is being parsed, and tests whether a
 * model's answer carries text. checkRequest does the size and nesting checks first, then runs the
 * SAX parser, which reports each token to ShapeCheck. ShapeCheck keeps a stack with one frame per
 * open object or array; a callback that returns false ends the parse and leaves its reason in
 * problem. checkRequest turns that reason into a 400, or moves the prompt and temperature out.
 * answerHasText instead builds the whole value and walks down it.
 */
#include "generate_content.h"

#include "json_text.h"
#include "json_value.h"

#include <vector>

namespace GenerateContent {

namespace {

// Where the parser is in the one shape accepted. Anything else ends the parse at once, so a
// body nested or repeated without end costs no more than its first unexpected token.
enum class Place { Root, Contents, Content, Parts, Part, Config };

struct Frame
{
    Place place;
    unsigned seen = 0;  // members present (objects) or elements (arrays)
    // Keeps the last key after its value is read, until the next key overwrites it. It stays empty
    // for arrays, so at() does not match inside one.
    std::string member; // the member whose value comes next (objects)
};

// Members of each object, in bit order.
const std::vector<std::string> &membersOf(Place place)
{
    // The order here fixes the bits in Frame::seen: contents is bit 0, which end_object tests as
    // 1u, and generationConfig is bit 1. A name put in front of contents would shift that test to
    // the wrong member.
    static const std::vector<std::string> root{"contents", "generationConfig"};
    static const std::vector<std::string> content{"parts"};
    static const std::vector<std::string> part{"text"};
    static const std::vector<std::string> config{"temperature"};
    static const std::vector<std::string> none;
    switch (place) {
    case Place::Root:
        return root;
    case Place::Content:
        return content;
    case Place::Part:
        return part;
    case Place::Config:
        return config;
    case Place::Contents:
    case Place::Parts:
        break;
    }
    return none;
}

// A member's name for a message: the caller wrote it, so it is cut short and its quotes escaped.
std::string shownName(const std::string &name)
{
    constexpr size_t longest = 100;
    // The cut counts bytes and may split a UTF-8 character; the replace handler then writes U+FFFD
    // where the default one would throw.
    std::string shown =
        Json(name.substr(0, longest)).dump(-1, ' ', false, Json::error_handler_t::replace);
    if (name.size() > longest)
        shown.insert(shown.size() - 1, "…");
    return shown;
}

class ShapeCheck : public nlohmann::json_sax<Json>
{
public:
    std::string problem;
    std::string prompt;
    std::optional<double> temperature;

    bool null() override { return refuse("a value of an unexpected type"); }
    bool boolean(bool) override { return refuse("a value of an unexpected type"); }
    bool number_integer(number_integer_t value) override { return number(double(value)); }
    bool number_unsigned(number_unsigned_t value) override { return number(double(value)); }
    bool number_float(number_float_t value, const string_t &) override { return number(value); }
    bool binary(binary_t &) override { return refuse("a value of an unexpected type"); }

    bool string(string_t &value) override
    {
        if (!at(Place::Part, "text"))
            return refuse("a text where none belongs");
        if (value.empty())
            return refuse("the prompt text is empty");
        prompt = std::move(value);
        return true;
    }

    bool start_object(std::size_t) override
    {
        if (m_stack.empty())
            return open(Place::Root);
        if (m_stack.back().place == Place::Contents)
            return element("contents holds one content") && open(Place::Content);
        if (m_stack.back().place == Place::Parts)
            return element("a content holds one part") && open(Place::Part);
        if (at(Place::Root, "generationConfig"))
            return open(Place::Config);
        return refuse("an object where none belongs");
    }

    bool key(string_t &name) override
    {
        Frame &frame = m_stack.back();
        const std::vector<std::string> &members = membersOf(frame.place);
        for (size_t i = 0; i < members.size(); ++i) {
            if (members[i] != name)
                continue;
            // For a second "temperature" seen is already 1, and 1 & (1u << 0) is nonzero, so the
            // repeat is refused before its value is read.
            if (frame.seen & (1u << i))
                return refuse(shownName(name) + " appears twice");
            frame.seen |= 1u << i;
            frame.member = name;
            return true;
        }
        return refuse("the member " + shownName(name) + " is not accepted");
    }

    bool end_object() override
    {
        // Copied, since pop_back() destroys the frame that the checks below still read.
        const Frame frame = m_stack.back();
        m_stack.pop_back();
        switch (frame.place) {
        case Place::Root:
            // A root with only generationConfig has seen = 2, and 2 & 1 is 0, so contents is
            // reported missing. The other objects know a single member, so a nonzero seen is
            // enough for them.
            return (frame.seen & 1u) || refuse("\"contents\" is missing");
        case Place::Content:
            return frame.seen != 0 || refuse("the content has no \"parts\"");
        case Place::Part:
            return frame.seen != 0 || refuse("the part has no \"text\"");
        case Place::Config:
            return frame.seen != 0 || refuse("\"generationConfig\" has no \"temperature\"");
        case Place::Contents:
        case Place::Parts:
            break;
        }
        return true;
    }

    bool start_array(std::size_t) override
    {
        if (at(Place::Root, "contents"))
            return open(Place::Contents);
        if (at(Place::Content, "parts"))
            return open(Place::Parts);
        return refuse("an array where none belongs");
    }

    bool end_array() override
    {
        const Frame frame = m_stack.back();
        m_stack.pop_back();
        if (frame.seen == 0)
            return refuse(frame.place == Place::Contents ? "contents is empty"
                                                         : "the content has no part");
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        if (problem.empty())
            problem = "the body is not JSON";
        return false;
    }

private:
    bool refuse(std::string why)
    {
        problem = std::move(why);
        return false;
    }
    bool at(Place place, const char *member) const
    {
        // The stack is empty until the root object opens, so a bare text, number or array as the
        // whole body matches no place and is refused.
        return !m_stack.empty() && m_stack.back().place == place && m_stack.back().member == member;
    }
    bool open(Place place)
    {
        m_stack.push_back({place, 0, {}});
        return true;
    }
    // Counts the element on the enclosing array's frame, so it must run before open() pushes
    // another. The first element raises seen to 1 and passes; a second raises it to 2 and is
    // refused with `limit` as the reason.
    bool element(const char *limit) { return ++m_stack.back().seen == 1 || refuse(limit); }
    bool number(double value)
    {
        if (!at(Place::Config, "temperature"))
            return refuse("a number where none belongs");
        // Both bounds are accepted: 2 passes, 2.1 and -1 do not. Written as a negated range, the
        // test would also refuse NaN, for which both comparisons are false.
        if (!(value >= 0 && value <= 2))
            return refuse("the temperature must be from 0 to 2");
        temperature = value;
        return true;
    }

    std::vector<Frame> m_stack;
};

} // namespace

RequestCheck checkRequest(std::string_view body, std::size_t maxBytes)
{
    RequestCheck check;
    if (body.size() > maxBytes) {
        check.status = 413;
        check.problem = "The request is too large: at most " + std::to_string(maxBytes) +
                        " bytes are accepted (QUELVO_MAX_PROMPT_BYTES)";
        return check;
    }
    if (JsonText::nestsDeeperThan(body)) {
        check.status = 400;
        check.problem = JsonText::tooDeepMessage;
        return check;
    }
    ShapeCheck shape;
    // By default sax_parse wants the whole body to be one value, so text after the closing brace
    // fails too.
    if (!Json::sax_parse(body, &shape) || shape.prompt.empty()) {
        check.status = 400;
        check.problem =
            "Only the program's request is accepted "
            "({\"contents\":[{\"parts\":[{\"text\":…}]}],"
            "\"generationConfig\":{\"temperature\":…}}): " +
            (shape.problem.empty() ? std::string("the prompt text is missing") : shape.problem);
        return check;
    }
    check.prompt = std::move(shape.prompt);
    check.temperature = shape.temperature;
    return check;
}

bool answerHasText(std::string_view body)
{
    const Json parsed = JsonText::parse(body);
    if (parsed.is_discarded())
        return false;
    // Each step gives null when its level is absent or of another type, and the later ones then
    // stay null: {"candidates":[]} has no first element, so the result is false. jsonMember takes
    // a reference, hence the test before each dereference.
    const Json *candidate = firstElement(jsonMember(parsed, "candidates"));
    const Json *content = candidate ? jsonMember(*candidate, "content") : nullptr;
    const Json *part = content ? firstElement(jsonMember(*content, "parts")) : nullptr;
    const Json *text = part ? jsonMember(*part, "text") : nullptr;
    return text && text->is_string() && !text->get_ref<const std::string &>().empty();
}

} // namespace GenerateContent
