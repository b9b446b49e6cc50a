/*
 * Decides by name which variables are withheld from child tools, and builds their environment by
 * copying the program's own and removing those names.
 */
#include "child_environment.h"

#include <QStringList>

namespace ChildEnvironment {

bool isBackendOnly(const QString &name)
{
    // Prefixes, so that a setting the backend learns later is covered the day it comes.
    static const QStringList prefixes{
        QStringLiteral("QUELVO_GEMINI_"),     QStringLiteral("QUELVO_OPENAI_"),
        QStringLiteral("QUELVO_MODEL_"),      QStringLiteral("QUELVO_FREE_"),
        QStringLiteral("QUELVO_RATE_LIMIT_"), QStringLiteral("QUELVO_MAX_PROMPT_"),
        QStringLiteral("QUELVO_PAID_")};
    // Compared as whole names, and written in capitals like the prefixes, because on Windows the
    // name is upper-cased before the comparison. QUELVO_OPENAI_API_KEY needs no entry: the prefix
    // QUELVO_OPENAI_ covers it.
    static const QStringList names{
        QStringLiteral("GEMINI_API_KEY"),           QStringLiteral("QUELVO_JWT_SECRET"),
        QStringLiteral("QUELVO_ACCESS_TOKEN_TTL"),  QStringLiteral("QUELVO_DEFAULT_PROJECTS"),
        QStringLiteral("QUELVO_PBKDF2_ITERATIONS"), QStringLiteral("QUELVO_SIGNUP_PROFILE_WINDOW"),
        QStringLiteral("QUELVO_SITE_URL")};
#ifdef Q_OS_WIN
    // Windows' variable names ignore case.
    const QString upper = name.toUpper();
#else
    const QString &upper = name;
#endif
    if (names.contains(upper))
        return true;
    for (const QString &prefix : prefixes) {
        if (upper.startsWith(prefix))
            return true;
    }
    return false;
}

QProcessEnvironment forTools()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A separate list of the names, so removing entries inside the loop does not disturb the
    // iteration.
    const QStringList keys = environment.keys();
    for (const QString &key : keys) {
        if (isBackendOnly(key))
            environment.remove(key);
    }
    return environment;
}

} // namespace ChildEnvironment
