#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment every tool the program runs gets (flutter, dart, keytool, and through them
// the project's build scripts and the app): the program's own, without the settings only the
// local backend may read. The model's keys and the charging rules stay with `quelvo-backend`,
// which inherits them unchanged.
namespace ChildEnvironment {

// GEMINI_API_KEY, QUELVO_OPENAI_API_KEY and every other model, charging or signing setting of
// the local backend.
bool isBackendOnly(const QString &name);
// The system environment without them.
QProcessEnvironment forTools();

} // namespace ChildEnvironment
