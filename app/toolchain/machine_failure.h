#pragma once

#include <QString>

#include <optional>

// What to do, when a failed SDK command's output says the machine lacks something (a tool, a
// device, a licence, the network) rather than that the app's code is wrong; none otherwise.
// The model could only rewrite working code for these, so they never go to it.
std::optional<QString> machineFailureAdvice(const QString &stdoutText, const QString &stderrText);
