#pragma once

#include <QCoroTask>
#include <QString>

// Deletes a folder with everything in it, as QDir::removeRecursively does (links are removed,
// never followed; a failure does not stop the rest; true for a folder that does not exist), but
// with turns of the event loop between entries: a built project holds tens of thousands.
QCoro::Task<bool> removeFolderRecursively(QString path);
