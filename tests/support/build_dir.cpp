/*
 * Reads the environment on each call; an empty variable counts as unset.
 */
#include "build_dir.h"

QString buildDir()
{
    const QString dir = qEnvironmentVariable("QUELVO_BUILD_DIR");
    return dir.isEmpty() ? QStringLiteral(QUELVO_BUILD_DIR) : dir;
}
