/*
 * Converts a generated code record to JSON and back. Two writers emit the same members: one
 * appends text straight into a single string in a fixed order, the other builds a Json value. The
 * reader takes such an object whole or not at all, so a caller never receives a half-filled
 * record. Member names, and the rule that an optional member without a value is left out, must
 * agree in all three.
 */
#include "generated_code.h"

namespace {

const QString kCode = QStringLiteral("Code");
const QString kDependencies = QStringLiteral("Dependencies");
const QString kInstruction = QStringLiteral("Instruction");
const QString kStatus = QStringLiteral("status");

void appendKey(QString &out, const QString &key)
{
    out += u'"';
    out += key;
    out += QLatin1String("\":");
}

} // namespace

// Copies stretches that need no escape in one piece. For a"b, the quotation mark at index 1
// flushes a, sets plainFrom to 2 and appends its escape, and the final slice adds b. The text must
// not be a view into out, whose buffer can move as it grows.
void appendJsonString(QString &out, QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += u'"';
    qsizetype plainFrom = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        out += text.sliced(plainFrom, i - plainFrom);
        plainFrom = i + 1;
        switch (c) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\b':
            out += QLatin1String("\\b");
            break;
        case u'\f':
            out += QLatin1String("\\f");
            break;
        default: {
            const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF], 0};
            out += QLatin1String(escape);
        }
        }
    }
    // After a final escaped character plainFrom equals the size, and this adds an empty slice.
    out += text.sliced(plainFrom);
    out += u'"';
}

QString GeneratedCode::toJsonText() const
{
    qsizetype estimate = 64 + instruction.size();
    for (const GeneratedFile &file : files)
        estimate += file.filename.size() + file.code.size() + file.code.size() / 16 + 32;
    QString out;
    out.reserve(estimate);

    out += u'{';
    appendKey(out, kCode);
    out += u'[';
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (i > 0)
            out += u',';
        out += QLatin1String("{\"filename\":");
        appendJsonString(out, files[i].filename);
        out += QLatin1String(",\"code\":");
        appendJsonString(out, files[i].code);
        out += u'}';
    }
    out += u']';
    // An empty list is still written, as "Dependencies":[], and so stays distinct from an absent
    // one.
    if (dependencies) {
        out += u',';
        appendKey(out, kDependencies);
        out += u'[';
        for (qsizetype i = 0; i < dependencies->size(); ++i) {
            if (i > 0)
                out += u',';
            appendJsonString(out, dependencies->at(i));
        }
        out += u']';
    }
    out += u',';
    appendKey(out, kInstruction);
    appendJsonString(out, instruction);
    if (status) {
        out += u',';
        appendKey(out, kStatus);
        appendJsonString(out, *status);
    }
    out += u'}';
    return out;
}

Json GeneratedCode::toJson() const
{
    Json code = Json::array();
    // The global toJson needs the :: because the member of the same name hides it here.
    for (const GeneratedFile &file : files)
        code.push_back(Json{{"filename", ::toJson(file.filename)}, {"code", ::toJson(file.code)}});
    Json object = Json::object();
    object["Code"] = std::move(code);
    if (dependencies) {
        Json list = Json::array();
        for (const QString &name : *dependencies)
            list.push_back(::toJson(name));
        object["Dependencies"] = std::move(list);
    }
    object["Instruction"] = ::toJson(instruction);
    if (status)
        object["status"] = ::toJson(*status);
    return object;
}

std::optional<GeneratedCode> GeneratedCode::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    GeneratedCode record;
    const auto code = value.find("Code");
    if (code == value.end() || !code->is_array())
        return std::nullopt;
    for (const Json &entry : *code) {
        auto filename = stringMember(entry, "filename");
        auto text = stringMember(entry, "code");
        // One entry lacking either string discards the whole record, including files already read.
        if (!filename || !text)
            return std::nullopt;
        record.files.append(GeneratedFile{*filename, *text});
    }
    if (const auto deps = value.find("Dependencies"); deps != value.end()) {
        if (!deps->is_array())
            return std::nullopt;
        QStringList names;
        for (const Json &name : *deps) {
            if (!name.is_string())
                return std::nullopt;
            names.append(toQString(name.get_ref<const std::string &>()));
        }
        record.dependencies = std::move(names);
    }
    auto instruction = stringMember(value, "Instruction");
    if (!instruction)
        return std::nullopt;
    record.instruction = *instruction;
    // Presence is tested first, so a missing status is accepted, while one that stringMember
    // cannot deliver rejects the record.
    if (value.contains("status")) {
        auto status = stringMember(value, "status");
        if (!status)
            return std::nullopt;
        record.status = *status;
    }
    return record;
}
