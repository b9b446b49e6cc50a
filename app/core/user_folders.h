#pragma once

#include <QString>

// Where the program keeps the user's files: the platform's own folders, or, when QUELVO_HOME
// names a folder, folders inside it. Windows takes its known folders from the registry, not from
// the environment, so this one switch is what moves them there (a second installation, a test).
namespace UserFolders {

// Settings, the saved sign-in, locks: the platform's configuration folder, or QUELVO_HOME/config.
QString config();
// The local backend's data and its announcement: the platform's data folder, or QUELVO_HOME/data.
QString data();
// The user's documents, where projects live; empty when the platform names none.
// QUELVO_HOME/Documents under the switch.
QString documents();

} // namespace UserFolders
