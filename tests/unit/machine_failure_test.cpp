// What the SDK and its tools print when the machine lacks something: the texts as the tools
// print them (the files named), each an environment failure with what to do, never the code's.
#include "core/errors.h"
#include "toolchain/machine_failure.h"
#include "toolchain/toolchain_service.h"

#include <gtest/gtest.h>

namespace {

// One row of the table below. The test passes out and err to machineFailureAdvice as separate
// texts, and then as raw bytes inside a CommandResult, so both routes judge the same output.
struct MachineCase
{
    // Only labels a failing row through SCOPED_TRACE, so it plays no part in the matching.
    const char *name;
    const char *out;
    const char *err;
    const char *toDo; // the start of the advice
};

const MachineCase kMachineCases[] = {
    // flutter_tools lib/src/flutter_plugins.dart (Windows without Developer Mode).
    {"symlinks", "",
     "Building with plugins requires symlink support.\n\nPlease enable Developer "
     "Mode in your system settings. Run\n  start ms-settings:developers\nto open "
     "settings.\n",
     "Windows needs Developer Mode"},
    // lib/src/android/gradle.dart (no Android command-line tools).
    {"strip", "Running Gradle task 'bundleRelease'...\n",
     "Release app bundle failed to strip debug symbols from native libraries. Please run flutter "
     "doctor and ensure all Android toolchain requirements are met.\n",
     "the Android SDK's command-line tools are missing"},
    // lib/src/base/user_messages.dart, cmakeMissing; lib/src/linux/build_linux.dart.
    {"no cmake", "",
     "CMake is required for Linux development.\nIt is likely available from your distribution "
     "(e.g.: apt install cmake), or can be downloaded from https://cmake.org/download/\n",
     "CMake is needed"},
    {"no ninja", "", "ninja not found. Run 'flutter doctor' for more information.\n",
     "ninja is needed"},
    {"no build files", "CMake Error at CMakeLists.txt:12 (find_package): gtk+-3.0 not found\n",
     "Unable to generate build files\n", "CMake could not set up the native build"},
    // lib/src/base/user_messages.dart, flutterNoDevelopmentDevice.
    {"no development device", "",
     "Unable to locate a development device; please run 'flutter doctor' for information about "
     "installing additional components.\n",
     "Flutter finds no toolchain"},
    // lib/src/android/gradle_errors.dart: network, licences, Java.
    {"gradle network",
     "> Could not get resource 'https://dl.google.com/dl/android/maven2/a.pom'.\n",
     "Gradle threw an error while downloading artifacts from the network.\n",
     "Gradle could not download"},
    {"licences", "",
     "You have not accepted the license agreements of the following SDK components:\n"
     "[Android SDK Platform 34].\n",
     "the Android SDK licences are not accepted"},
    {"java", "",
     "BUG! exception in phase 'semantic analysis' Unsupported class file major version 65\n",
     "the Java that Gradle runs on"},
    {"agp java", "",
     "Android Gradle plugin requires Java 17 to run. You are currently using Java 11.\n",
     "the Java that Gradle runs on"},
    // pub's lib/src/source/hosted.dart (exit code 69).
    {"pub offline", "Resolving dependencies...\n",
     "Got socket error trying to find package icons_launcher at https://pub.dev.\n",
     "pub could not reach the package server"},
    // The Android Gradle plugin's own path check.
    {"non-ASCII path", "",
     "Your project path contains non-ASCII characters. This will most likely cause the build to "
     "fail on Windows. Please move your project to a different directory.\n",
     "the Android build cannot work in a folder"},
    // lib/src/runner/target_devices.dart on a machine without Chrome.
    {"no Chrome", "No supported devices found with name or id matching 'chrome'.\n", "",
     "Chrome was not found or could not start: install Chrome or set CHROME_EXECUTABLE"},
    {"Chrome fails", "",
     "Failed to launch browser. Make sure you are using an up-to-date Chrome "
     "or Edge.\n",
     "Chrome was not found or could not start: install Chrome or set CHROME_EXECUTABLE"},
};

// Checks each text twice: first the advice by itself, then the Failure that ToolchainService
// builds from a failed command with the same output. The second step shows that the advice reaches
// the message and sets the kind.
TEST(MachineFailure, TheToolsTextsAreTheEnvironmentsWithWhatToDo)
{
    for (const MachineCase &c : kMachineCases) {
        SCOPED_TRACE(c.name);
        // An empty optional means that the text was not recognised as a lack of the machine.
        const std::optional<QString> advice =
            machineFailureAdvice(QString::fromUtf8(c.out), QString::fromUtf8(c.err));
        // An assertion and not an expectation, because the advice is dereferenced from here on. It
        // leaves the whole test, so the rows after an unrecognised one do not run.
        ASSERT_TRUE(advice);
        EXPECT_TRUE(advice->startsWith(QString::fromUtf8(c.toDo))) << advice->toStdString();
        // Apart from out and err, the command failure is the same for every row, so a difference
        // in the result can come only from the texts. The word "ignored" must not lead the
        // message, which the check on its start makes sure of.
        const Failure shown = ToolchainService::failureError(
            CommandFailure(QStringLiteral("ignored"),
                           CommandResult{QStringLiteral("flutter build"), 1, c.out, c.err}),
            QStringLiteral("Build failed"));
        EXPECT_EQ(shown.kind(), FailureKind::Environment);
        // The heading comes first and the advice follows a colon. For the "no cmake" row the
        // message has to begin with "Build failed: CMake is needed".
        EXPECT_TRUE(shown.message().startsWith(QStringLiteral("Build failed: ") + *advice));
        // The tool's own words stay in the message.
        EXPECT_TRUE(
            shown.message().contains(QString::fromUtf8(c.err).trimmed().section(u'\n', 0, 0)));
    }
}

// The opposite direction: errors in the app's Dart code or its Gradle script get no machine advice
// and keep the kind Code. Wording added to the recognised texts must stay narrow enough to leave
// these alone, even where they speak of a failed build or a failed compile.
TEST(MachineFailure, TheAppsOwnFailuresStayTheCodes)
{
    // The second entry joins a compiler error and a general build failure line, so a closing line
    // of that sort must not turn a code error into an environment one.
    const char *const outputs[] = {
        "lib/main.dart:3:1: Error: Expected ';' after this.\n",
        "ERROR: lib/main.dart:1:1: Error: Can't find '}' to match '{'.\nBuild process failed\n",
        "Error: Failed to compile application for the Web.\n",
        "e: file:///p/android/app/build.gradle.kts:12:5: Unresolved reference: foo\n",
    };
    for (const char *output : outputs) {
        SCOPED_TRACE(output);
        // The output goes in as the error text, with a null string for the other stream.
        EXPECT_FALSE(machineFailureAdvice(QString(), QString::fromUtf8(output)));
        // Having no advice is not enough by itself, so the kind is checked as well, through the
        // same conversion that the machine texts take.
        EXPECT_EQ(ToolchainService::failureError(
                      CommandFailure(QStringLiteral("x"),
                                     CommandResult{QStringLiteral("flutter run"), 1, {}, output}),
                      QStringLiteral("Failed"))
                      .kind(),
                  FailureKind::Code);
    }
}

} // namespace
