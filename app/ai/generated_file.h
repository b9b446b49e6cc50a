#pragma once

#include <QString>

// One source file of a model answer or of a project's lib folder.
struct GeneratedFile
{
    QString filename; // a bare name such as "home_page.dart"; ".dart" may be missing
    QString code;

    bool operator==(const GeneratedFile &) const = default;
};
