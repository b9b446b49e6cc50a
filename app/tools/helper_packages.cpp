/*
 * Looks a package up in the two dependency sections of pubspec.yaml's text and, when it is in
 * neither, builds the command that adds it.
 */
#include "helper_packages.h"

#include "yaml_block_editor.h"

namespace HelperPackages {

bool declared(const QString &pubspec, const QString &package)
{
    const YamlBlockEditor yaml(pubspec);
    for (const char *section : {"dependencies", "dev_dependencies"}) {
        for (const int line : yaml.topLevelKeyLines(QString::fromUtf8(section))) {
            // One match is enough, even when a section's key stands in the text more than once.
            if (!yaml.childKeyLines(line, package).isEmpty())
                return true;
        }
    }
    return false;
}

QString addCommand(const QString &pubspec, const QString &package, bool development)
{
    if (declared(pubspec, package))
        return {};
    return QStringLiteral("flutter pub add ") + (development ? QStringLiteral("dev:") : QString()) +
           package;
}

} // namespace HelperPackages
