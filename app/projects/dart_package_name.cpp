/*
 * Tests whether a name can serve as a Dart package name and turns a folder name into one that can.
 * Both go through the same test: the characters first, then a lookup in a set of reserved words
 * built once, on first use. A folder name is tried as it is, then in lower case, and gets a prefix
 * only when both fail.
 */
#include "dart_package_name.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace DartPackageName {

namespace {

// flutter_tools lib/src/commands/create_base.dart: `_keywords`, then `_packageDependencies`
// (a package of the same name as one the app depends on would shadow it).
const QSet<QString> &reservedNames()
{
    static const QSet<QString> names = [] {
        const QStringList words =
            QStringLiteral(
                "abstract as assert async await break case catch class const continue covariant "
                "default deferred do dynamic else enum export extends extension external factory "
                "false final finally for function get hide if implements import in inout "
                "interface is late library mixin native new null of on operator out part patch "
                "required rethrow return set show source static super switch sync this throw "
                "true try typedef var void while with yield "
                "collection flutter flutter_test meta")
                .split(u' ');
        return QSet<QString>(words.begin(), words.end());
    }();
    return names;
}

bool isLowerIdentifier(const QString &name)
{
    if (name.isEmpty() || (name.front() >= u'0' && name.front() <= u'9'))
        return false;
    // Plain ASCII ranges, since QChar::isLower() would also let accented letters through.
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
}

} // namespace

bool isValid(const QString &name)
{
    return isLowerIdentifier(name) && !reservedNames().contains(name);
}

QString forFolder(const QString &folderName)
{
    if (isValid(folderName))
        return folderName;
    const QString lower = folderName.toLower();
    if (isValid(lower))
        return lower;
    // "2048" becomes "app_2048" and "Class" becomes "app_class". Callers must pass only letters,
    // digits and underscores, as the prefix leaves other characters in place.
    return QStringLiteral("app_") + lower;
}

} // namespace DartPackageName
