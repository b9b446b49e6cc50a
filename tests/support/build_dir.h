#pragma once

#include <QString>

// The build folder whose programs the tests start: $QUELVO_BUILD_DIR, else the one the tests were
// built in.
QString buildDir();
