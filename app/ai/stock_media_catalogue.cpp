/*
 * Pairs a fixed list of names with the URLs found for them in a JSON constant, and joins the pairs
 * into one string for prompts. The work happens in the constructor, which runs on the first call
 * for the shared instance; after that the accessors only hand out the finished list and text.
 */
#include "stock_media_catalogue.h"

#include "ai/stock_media_data.h"
#include "core/json.h"

#include <QByteArray>

namespace {

// The order is the order of the prompt text.
constexpr const char *kNames[] = {
    "boy1",
    "boy2",
    "boy3",
    "girl1",
    "girl2",
    "girl3",
    "Oldman",
    "oldwoman",
    "worker",
    "doctor",
    "patient",
    "family",
    "couple1",
    "couple2",
    "bullying kid",
    "wedding",
    "carpenter",
    "electrician",
    "plumber",
    "car mechanic",
    "sad man",
    "sad woman",
    "happy childern",
    "students",
    "teacher",
    "fruits",
    "Vegetables",
    "product heel shoes",
    "product perfume",
    "product bag",
    "product t shirt",
    "product dress",
    "product weddingdress",
    "house",
    "Beach",
    "mountains",
    "aeroplane",
    "Bus",
    "sports car1",
    "sports car2",
    "taxi",
    "bike",
    "cake",
    "dish1",
    "dish2",
    "dish3",
    "burger",
    "video1",
    "Video2",
    "Video3",
    "Video4",
    "Video5",
    "Video6",
    "unknown or anonymous",
    "pizza",
    "pasta",
};

} // namespace

const StockMediaCatalogue &StockMediaCatalogue::instance()
{
    static const StockMediaCatalogue catalogue;
    return catalogue;
}

StockMediaCatalogue::StockMediaCatalogue()
{
    const std::optional<Json> urls = parseJson(QByteArray(kStockMediaJson));
    for (const char *name : kNames) {
        // A name the data file lacks keeps an empty URL; the catalogue test catches it.
        QString url;
        // When the JSON does not parse, the loop still runs and each name gets an empty URL, so
        // the list keeps its length and order.
        if (urls)
            url = stringMember(*urls, name).value_or(QString());
        m_entries.append(Entry{QString::fromUtf8(name), url});
    }

    m_text = QStringLiteral("{");
    // The separator goes before each pair except the first, so two entries would give "{boy1:
    // url1, boy2: url2}".
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (i > 0)
            m_text += QStringLiteral(", ");
        m_text += m_entries[i].name + QStringLiteral(": ") + m_entries[i].url;
    }
    m_text += u'}';
}
