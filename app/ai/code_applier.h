#pragma once

#include "generated_code.h"

#include "toolchain/operation_control.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// Moves code between GeneratedCode records and a project folder: writes a record's files into
// lib, adds its dependencies to pubspec.yaml (and fetches them), reads the project's current
// code back, and merges an answer of changed files into the whole set. Files live directly in
// lib; nothing is ever written outside it. Every operation first raises "No project selected"
// for an empty folder.
class CodeApplier
{
public:
    // Writes each file with code into lib, replacing what was there; a failing write is logged
    // and skipped. The writes never suspend, so a stop cannot land between two files.
    static QCoro::Task<> saveFiles(QString projectFolder, GeneratedCode record);
    // Adds the record's new dependencies to pubspec.yaml and runs "flutter pub get" once when
    // something was added; the command's failure only reaches the console, a stop
    // (StoppedByUser) passes out.
    // "flutter pub get" runs as a child of the operation the control belongs to.
    static QCoro::Task<> applyDependencies(QString projectFolder, GeneratedCode record,
                                           OperationControlPointer control = {});
    // The non-empty .dart files directly in lib, in directory order; never fails after the
    // project check (a failure yields a record without files).
    static QCoro::Task<GeneratedCode> currentCode(QString projectFolder);
    // The current files with the update's files replacing or added to them.
    static QCoro::Task<GeneratedCode> mergeWithCurrent(QString projectFolder, GeneratedCode update);
    // lib/main.dart, or empty text when there is none.
    static QCoro::Task<QString> readMainFile(QString projectFolder);
    // lib/_Explanation.dart; raises "File not found: _Explanation.dart".
    static QCoro::Task<QString> readExplanation(QString projectFolder);

    // The name a record's file gets inside lib: ".dart" added when missing, then only the
    // last path component. No value when that component could still leave lib on some
    // platform (a drive or stream designator).
    static std::optional<QString> libFileName(const QString &filename);
};
