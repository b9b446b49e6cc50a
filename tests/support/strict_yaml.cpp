/*
 * Finds the first syntax error or repeated mapping key in a YAML text by walking libyaml's events
 * with a stack of the open collections. Built without libyaml, problem() reports nothing for
 * whatever text it gets, so callers need available() to tell a checked text from an unchecked one.
 */
#include "strict_yaml.h"

#ifdef QUELVO_TEST_HAVE_LIBYAML
#include <yaml.h>

#include <set>
#include <string>
#include <vector>
#endif

namespace StrictYaml {

#ifdef QUELVO_TEST_HAVE_LIBYAML

namespace {

struct Collection
{
    bool mapping = false;
    // A mapping starts with a key, and each node that ends directly inside it flips this.
    bool expectKey = true;
    std::set<std::string> keys;
};

// A node ended inside the collection on top: in a mapping, keys and values take turns.
void nodeEnded(std::vector<Collection> &open)
{
    if (!open.empty() && open.back().mapping)
        open.back().expectKey = !open.back().expectKey;
}

QString where(const yaml_mark_t &mark)
{
    return QStringLiteral("line ") + QString::number(mark.line + 1) + QStringLiteral(", column ") +
           QString::number(mark.column + 1);
}

} // namespace

bool available()
{
    return true;
}

std::optional<QString> problem(const QByteArray &text)
{
    yaml_parser_t parser;
    yaml_parser_initialize(&parser);
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char *>(text.constData()),
                                 static_cast<size_t>(text.size()));
    std::vector<Collection> open;
    std::optional<QString> found;
    bool done = false;
    while (!done && !found) {
        yaml_event_t event;
        if (!yaml_parser_parse(&parser, &event)) {
            found = QString::fromUtf8(parser.problem ? parser.problem : "unreadable") +
                    QStringLiteral(" at ") + where(parser.problem_mark);
            // A failed parse leaves no event to delete, so this skips the deletion below.
            break;
        }
        switch (event.type) {
        case YAML_MAPPING_START_EVENT:
            open.push_back({true, true, {}});
            break;
        case YAML_SEQUENCE_START_EVENT:
            open.push_back({false, false, {}});
            break;
        case YAML_MAPPING_END_EVENT:
        case YAML_SEQUENCE_END_EVENT:
            // The order matters: the closed collection is itself a node of its parent. In "a: [1,
            // 2]" the sequence is the value of a, so its end makes the outer mapping expect a key
            // again.
            open.pop_back();
            nodeEnded(open);
            break;
        case YAML_SCALAR_EVENT:
            // Only scalars in key position are compared, by their text alone, so 1 and "1" count
            // as the same key. Values, sequence items and a lone top-level scalar pass.
            if (!open.empty() && open.back().mapping && open.back().expectKey) {
                const std::string key(reinterpret_cast<const char *>(event.data.scalar.value),
                                      event.data.scalar.length);
                if (!open.back().keys.insert(key).second) {
                    found = QStringLiteral("Duplicate mapping key \"") +
                            QString::fromStdString(key) + QStringLiteral("\" at ") +
                            where(event.start_mark);
                }
            }
            nodeEnded(open);
            break;
        case YAML_ALIAS_EVENT:
            // An alias is not compared as a key but still takes a turn; without this, keys and
            // values after it would be swapped.
            nodeEnded(open);
            break;
        case YAML_STREAM_END_EVENT:
            done = true;
            break;
        default:
            break;
        }
        yaml_event_delete(&event);
    }
    yaml_parser_delete(&parser);
    return found;
}

#else

bool available()
{
    return false;
}

std::optional<QString> problem(const QByteArray &)
{
    return std::nullopt;
}

#endif

} // namespace StrictYaml
