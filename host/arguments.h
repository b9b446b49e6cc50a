#pragma once

#include <string>
#include <string_view>
#include <vector>

// UTF-16 text as UTF-8; an empty string when the text is not valid UTF-16 (an unpaired
// surrogate) or is empty.
std::string toUtf8(std::u16string_view text);

// Whether `bytes` are valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The process's command-line arguments for the engine, without the program path, in order.
// An argument that cannot be turned into UTF-8 becomes an empty string in its place. On Windows
// the command line is read from the system (argc and argv are not used); elsewhere it is argv.
std::vector<std::string> argumentsForEngine(int argc, char **argv);

// The same from an already split UTF-16 command line (first element: the program path).
std::vector<std::string> argumentsForEngine(const std::vector<std::u16string> &commandLine);
