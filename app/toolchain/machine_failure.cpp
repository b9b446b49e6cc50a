/*
 * Turns the output of a command into a fixed piece of advice by looking for known message
 * fragments in it. A constant table pairs groups of fragments with one advice text each, and the
 * lookup walks it from top to bottom until a fragment is found. Nothing is kept between calls, so
 * the result depends only on the two texts and on the order of the entries. The lookup sees no
 * exit code: it would give advice for a successful run that merely printed one of the fragments.
 */
#include "machine_failure.h"

#include <initializer_list>

namespace {

// Any of `said` in the output means `toDo`. The texts are the tools' own, from the files named
// above each entry; the first entry that matches wins, so narrower ones come first.
struct MachineFailure
{
    // Neither the list nor its strings own their characters. That holds here because the entries
    // are built in place in a constant at namespace scope from string literals, which last as long
    // as the program. An entry put together inside a function and returned from it would be left
    // pointing at a list that is gone.
    std::initializer_list<QLatin1String> said;
    // Handed back as it stands, with nothing filled in from the output, so the wording has to fit
    // every fragment of its entry.
    QLatin1String toDo;
};

// Order matters where one fragment contains another. Output with "matching 'chrome'" also contains
// the second entry's text, and gets the Chrome advice only because that entry is tried first;
// "matching 'pixel'" falls through to the second. Likewise the general "Unable to generate build
// files" stays last, so that a missing ninja named in the same output is reported by name.
// Fragments stop before the parts that vary: "Could not GET 'http" covers both http and https
// addresses. Literals split over two lines are joined, so the space at the break is part of the
// match.
const MachineFailure machineFailures[] = {
    // flutter_tools lib/src/runner/target_devices.dart ("No supported devices found with name or
    // id matching '$id'."), lib/src/web/chrome.dart (launch failures) and
    // lib/src/web/web_device.dart (CHROME_EXECUTABLE).
    {{QLatin1String("No supported devices found with name or id matching 'chrome'"),
      QLatin1String("Failed to launch browser"), QLatin1String("Cannot find Chrome")},
     QLatin1String("Chrome was not found or could not start: install Chrome or set "
                   "CHROME_EXECUTABLE to a Chrome or Edge program, then try again.")},
    {{QLatin1String("No supported devices found with name or id matching")},
     QLatin1String("this computer has no such device. Choose another platform, or start or "
                   "connect the device (`flutter devices` lists what Flutter sees).")},
    {{QLatin1String("No supported devices connected")},
     QLatin1String("no device to run on. Start or connect one (`flutter devices` lists what "
                   "Flutter sees).")},
    // lib/src/base/user_messages.dart, flutterNoDevelopmentDevice.
    {{QLatin1String("Unable to locate a development device")},
     QLatin1String("Flutter finds no toolchain to run or build with on this computer. Install "
                   "what `flutter doctor` lists, then try again.")},
    // lib/src/windows/build_windows.dart.
    {{QLatin1String("Unable to find suitable Visual Studio toolchain")},
     QLatin1String("Visual Studio with the \"Desktop development with C++\" workload is "
                   "needed. Install it, then try again (`flutter doctor` tells what is "
                   "missing).")},
    // lib/src/flutter_plugins.dart, createPluginSymlinks on Windows without Developer Mode.
    {{QLatin1String("Building with plugins requires symlink support")},
     QLatin1String("Windows needs Developer Mode to build an app with plugins. Turn it on "
                   "(run `start ms-settings:developers`), then try again.")},
    // lib/src/android/android_sdk.dart and lib/src/android/gradle.dart.
    {{QLatin1String("No Android SDK found"), QLatin1String("Unable to locate Android SDK")},
     QLatin1String("the Android SDK is needed. Install Android Studio, or set ANDROID_HOME to "
                   "the SDK, then try again (`flutter doctor` tells what is missing).")},
    // lib/src/android/gradle.dart: the app bundle's symbols are checked with the SDK's
    // command-line tools (apkanalyzer).
    {{QLatin1String("failed to strip debug symbols from native libraries")},
     QLatin1String("the Android SDK's command-line tools are missing. Install \"Android SDK "
                   "Command-line Tools (latest)\" with Android Studio's SDK Manager, then try "
                   "again.")},
    // lib/src/android/gradle_errors.dart, licenseNotAcceptedHandler.
    {{QLatin1String("You have not accepted the license agreements of the following SDK "
                    "components")},
     QLatin1String("the Android SDK licences are not accepted. Run `flutter doctor "
                   "--android-licenses`, accept them, then try again.")},
    // lib/src/android/gradle_errors.dart: networkErrorHandler and the handshake handlers.
    {{QLatin1String("Gradle threw an error while downloading artifacts from the network"),
      QLatin1String("> Could not get resource 'http"), QLatin1String("Could not GET 'http"),
      QLatin1String("java.net.UnknownHostException"),
      QLatin1String("java.io.IOException: Unable to tunnel through proxy"),
      QLatin1String("Remote host terminated the handshake")},
     QLatin1String("Gradle could not download what the build needs. Check the internet "
                   "connection (and any proxy), then try again.")},
    // lib/src/android/gradle_errors.dart: incompatibleJavaAndGradleVersionsHandler and
    // jvm11RequiredHandler (AGP's "Android Gradle plugin requires Java 17 to run").
    {{QLatin1String("Unsupported class file major version"),
      QLatin1String("Android Gradle plugin requires Java"),
      QLatin1String("is incompatible with the Java version that Flutter is using for Gradle")},
     QLatin1String("the Java that Gradle runs on does not suit this project's Gradle. Point "
                   "Flutter at a suitable JDK (`flutter config --jdk-dir <folder>`; `flutter "
                   "doctor -v` shows the one in use), then try again.")},
    // The Android Gradle plugin's path check (Windows).
    {{QLatin1String("Your project path contains non-ASCII characters")},
     QLatin1String("the Android build cannot work in a folder whose path holds letters outside "
                   "ASCII. Move the project to such a folder, then try again.")},
    // pub's lib/src/source/hosted.dart (exit code 69, "unavailable").
    {{QLatin1String("Got socket error trying to find package"),
      QLatin1String("Got TLS error trying to find package")},
     QLatin1String("pub could not reach the package server. Check the internet connection (or "
                   "PUB_HOSTED_URL), then try again.")},
    // lib/src/base/user_messages.dart (cmakeMissing, ninjaMissing) and
    // lib/src/linux/build_linux.dart.
    {{QLatin1String("CMake is required for Linux development"),
      QLatin1String("cmake not found. Run 'flutter doctor'")},
     QLatin1String("CMake is needed to build for Linux. Install it (for example `sudo apt "
                   "install cmake`), then try again.")},
    {{QLatin1String("ninja is required for Linux development"),
      QLatin1String("ninja not found. Run 'flutter doctor'")},
     QLatin1String("ninja is needed to build for Linux. Install it (for example `sudo apt "
                   "install ninja-build`), then try again.")},
    {{QLatin1String("Unable to generate build files")},
     QLatin1String("CMake could not set up the native build: a library or tool it needs is "
                   "missing on this computer (the lines above name it). Install it, then try "
                   "again (`flutter doctor` tells what is missing).")},
};

} // namespace

// Matching is by exact, case-sensitive substring, so a tool that rewords its message simply gets
// no advice. Two empty texts match nothing, as no fragment is empty.
std::optional<QString> machineFailureAdvice(const QString &stdoutText, const QString &stderrText)
{
    // The table's order decides, not the place in the output: if a late line matches an early
    // entry, that entry wins over one matched by the first line.
    for (const MachineFailure &failure : machineFailures) {
        for (const QLatin1String said : failure.said) {
            // The streams are searched one by one, since a tool may report on either. Joining them
            // could create a match across the seam that neither stream contains.
            if (stdoutText.contains(said) || stderrText.contains(said))
                return QString(failure.toDo);
        }
    }
    return std::nullopt;
}
