/*
 * Keeps an Android label that names a string resource intact while the app is renamed. read()
 * snapshots the manifest and the resource its label names, and must run before the renaming;
 * keepResource() runs after it, puts the snapshot back and writes the new name into the first
 * default values file that defines the resource. Resource files are edited as text, with the XML
 * reader only locating the span to replace, so comments and layout elsewhere in the file survive.
 */
#include "android_label.h"

#include "core/errors.h"
#include "core/files.h"

#include <QDir>
#include <QXmlStreamReader>

namespace {

const QString kManifest = QStringLiteral("android/app/src/main/AndroidManifest.xml");
const QString kResources = QStringLiteral("android/app/src/main/res");

QString applicationLabel(const QString &manifest)
{
    QXmlStreamReader reader(manifest);
    // Each call moves to the next child of the current element. Continuing on the manifest element
    // steps into it, and skipping the others whole means an application element nested deeper is
    // not mistaken for the manifest's own.
    while (reader.readNextStartElement()) {
        if (reader.name() == u"manifest")
            continue;
        if (reader.name() == u"application")
            return reader.attributes().value(QStringLiteral("android:label")).toString();
        reader.skipCurrentElement();
    }
    // A missing application element and XML that breaks off before it both end here, and the
    // caller then treats the label as a literal.
    return {};
}

// Where the text of <string name="resource"> starts and ends in a resource file; none when
// the file does not define it.
std::optional<std::pair<qsizetype, qsizetype>> stringSpan(const QString &xml,
                                                          const QString &resource)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != u"string" ||
            reader.attributes().value(QStringLiteral("name")) != resource)
            continue;
        const qsizetype begin = reader.characterOffset();
        reader.skipCurrentElement();
        // The element never closed properly, so its text has no reliable end; the file then counts
        // as not defining the resource.
        if (reader.hasError())
            return std::nullopt;
        const qsizetype end = xml.lastIndexOf(QLatin1String("</"), reader.characterOffset());
        if (end < begin)
            return std::nullopt;
        return std::make_pair(begin, end);
    }
    return std::nullopt;
}

// The order matters: keepResource edits the first file that defines the resource and stops. The
// rest follow by name, without strings.xml so that it is not listed twice. A folder that does not
// exist gives an empty list.
QStringList valuesFiles(const QString &folder)
{
    QStringList files;
    // strings.xml first: where `flutter create` and Android Studio put app_name.
    const QDir values(folder);
    if (values.exists(QStringLiteral("strings.xml")))
        files << values.filePath(QStringLiteral("strings.xml"));
    for (const QString &name : values.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
        if (name != QLatin1String("strings.xml"))
            files << values.filePath(name);
    return files;
}

} // namespace

std::optional<AndroidLabel> AndroidLabel::read(const ProjectFolder &folder)
{
    const std::optional<QString> manifest = readUtf8FileIfExists(folder.filePath(kManifest));
    if (!manifest)
        return std::nullopt;
    AndroidLabel label;
    label.m_folder = folder.path();
    label.m_manifest = *manifest;
    const QString value = applicationLabel(*manifest);
    // "@string/" is 8 characters long, so "@string/app_name" leaves "app_name". Any other label,
    // such as "My App", leaves m_resource empty, which makes keepResource do nothing.
    if (value.startsWith(QLatin1String("@string/")))
        label.m_resource = value.mid(8);
    return label;
}

QString AndroidLabel::resourceText(const QString &name)
{
    QString text;
    for (const QChar c : name) {
        if (c == u'\\' || c == u'\'' || c == u'"')
            text += u'\\';
        text += c;
    }
    // Only a leading "@" or "?" would make aapt read the text as a reference, so those characters
    // stay plain further in.
    if (text.startsWith(u'@') || text.startsWith(u'?'))
        text.prepend(u'\\');
    // XML escaping comes last, over the backslashes already added: Tom's & Co becomes Tom\'s & Co,
    // then Tom\'s &amp; Co. Quotes are turned back because element text needs no entity for them
    // and the backslash already guards them.
    return text.toHtmlEscaped().replace(QLatin1String("&quot;"), QLatin1String("\""));
}

QString AndroidLabel::keepResource(const QString &name) const
{
    if (m_resource.isEmpty())
        return {};
    const QString manifest = m_folder + u'/' + kManifest;
    // A manifest that has since disappeared also differs from the snapshot and is written again.
    // The whole text goes back, not the label alone.
    if (readUtf8FileIfExists(manifest) != m_manifest)
        writeUtf8FileAtomically(manifest, m_manifest);
    const QString reference = QStringLiteral("@string/") + m_resource;
    for (const QString &file :
         valuesFiles(m_folder + u'/' + kResources + QStringLiteral("/values"))) {
        const QString xml = readUtf8File(file);
        const auto span = stringSpan(xml, m_resource);
        if (!span)
            continue;
        QString updated = xml;
        updated.replace(span->first, span->second - span->first, resourceText(name));
        if (updated != xml)
            writeUtf8FileAtomically(file, updated);
        QStringList translated;
        const QDir resources(m_folder + u'/' + kResources);
        // The pattern needs the hyphen, so the default "values" folder is not among them; these
        // files are read but not written.
        for (const QString &folder :
             resources.entryList({QStringLiteral("values-*")}, QDir::Dirs, QDir::Name)) {
            for (const QString &other : valuesFiles(resources.filePath(folder))) {
                if (stringSpan(readUtf8File(other), m_resource)) {
                    translated << folder;
                    // One defining file is enough, so a folder is named once in the note.
                    break;
                }
            }
        }
        QString note = QStringLiteral("Android: android:label stays ") + reference +
                       QStringLiteral("; its value in ") + QDir(m_folder).relativeFilePath(file) +
                       QStringLiteral(" was changed.");
        if (!translated.isEmpty())
            note += QStringLiteral(" The translations in ") +
                    translated.join(QStringLiteral(", ")) +
                    QStringLiteral(" keep their own names.");
        return note;
    }
    // Reached when none of the default files defines the resource; the manifest has been put back
    // by then, so the reference still stands.
    return QStringLiteral("Android: android:label names ") + reference +
           QStringLiteral(", which no file in ") + kResources +
           QStringLiteral("/values defines (a build script may set it, for example per flavor), "
                          "so the Android name was not changed.");
}
