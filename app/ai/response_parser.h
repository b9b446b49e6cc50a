#pragma once

#include "generated_code.h"

#include <QString>

// Turns the model's answer into files and dependencies. It never fails: what does not fit the
// answer layout is dropped with a console warning, and an answer without a usable file yields
// a minimal default "main.dart" so that the steps after it always have something to write.
class ResponseParser
{
public:
    static GeneratedCode parse(const QString &answer);

    // The default main file, and its variant for an answer the parser could not handle.
    static const QString &defaultMainCode();
    static const QString &errorMainCode();

    // True for a record that holds nothing but one of the default main files: the answer had
    // no usable code.
    static bool holdsOnlyDefaultCode(const GeneratedCode &record);
};
