#pragma once

#include <QList>
#include <QString>

// The fixed table of stock pictures and clips that every prompt offers the model as dummy data.
// The names are part of the prompts; the URLs are build configuration (stock_media.json).
class StockMediaCatalogue
{
public:
    struct Entry
    {
        QString name;
        QString url;
    };

    // Built once, on first use.
    static const StockMediaCatalogue &instance();

    const QList<Entry> &entries() const { return m_entries; }
    // "{" + "name: url" pairs joined by ", " + "}".
    const QString &text() const { return m_text; }

private:
    StockMediaCatalogue();

    QList<Entry> m_entries;
    QString m_text;
};
