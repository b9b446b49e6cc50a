# Shared body of the stand-in `flutter` and `dart` tools (sourced, not run).
#
# Environment:
#   QUELVO_FAKE_SDK_LOG        append each call: the tool name, each argument on its own line, then "---"
#   QUELVO_FAKE_SDK_CWD_LOG    append each call's working directory, one line per call
#   QUELVO_FAKE_SDK_FAIL       comma-separated commands to fail, matched as a word prefix of the call,
#                              with or without the tool name: "create", "pub get", "build apk",
#                              "flutter run", "dart run rename_app:main", "run" (both tools' run)
#   QUELVO_FAKE_SDK_EXIT_CODE  exit code of a requested failure (default 1)
#   QUELVO_FAKE_SDK_STDERR     standard error text of a requested failure (default a short line;
#                              set it empty, or set QUELVO_FAKE_SDK_STDERR_EMPTY where an empty
#                              variable cannot exist (Windows), for an empty standard error)
#   QUELVO_FAKE_SDK_STDOUT     standard output text of a requested failure, printed before its
#                              standard error (the SDK prints compile errors and "no device" there)
#   QUELVO_FAKE_SDK_SLEEP      seconds to wait before acting (for tests that watch a busy state)
#   QUELVO_FAKE_SDK_CHATTER    set: a line to each stream ten times a second while waiting
#   QUELVO_FAKE_SDK_PID_LOG    append the process ids of a call that waits: its own, its sleep's
#   QUELVO_FAKE_FLUTTER_STARTER  build scripts of the project `flutter create` writes: kotlin
#                              (build.gradle.kts, the default, as today's SDK) or groovy
#   QUELVO_FAKE_FLUTTER_RUN_STAYS  set: `flutter run` stays until SIGTERM or SIGINT ends it, as the
#                              real one does; unset, it returns once the app has started
#   QUELVO_FAKE_FLUTTER_RUN_LOG_LINES  the app prints this many lines once `flutter run` started it
#
# Only bash and coreutils are needed: a fresh machine may have no python.

set -u
shopt -s extglob
shopt -u patsub_replacement 2>/dev/null || true

FAKE_FLUTTER_VERSION=3.19.6
FAKE_DART_VERSION=3.3.4

fake_log_call() { # tool args...
    if [[ -n "${QUELVO_FAKE_SDK_LOG:-}" ]]; then
        { printf '%s\n' "$@"; printf -- '---\n'; } >>"$QUELVO_FAKE_SDK_LOG"
    fi
    if [[ -n "${QUELVO_FAKE_SDK_CWD_LOG:-}" ]]; then
        printf '%s\n' "$PWD" >>"$QUELVO_FAKE_SDK_CWD_LOG"
    fi
}

# Fails the call when QUELVO_FAKE_SDK_FAIL names it.
fake_maybe_fail() { # tool args...
    [[ -n "${QUELVO_FAKE_SDK_FAIL:-}" ]] || return 0
    local tool=$1
    shift
    local call="$*" full="$tool $*" wanted
    local IFS=,
    for wanted in $QUELVO_FAKE_SDK_FAIL; do
        [[ -n "$wanted" ]] || continue
        if [[ "$call" == "$wanted" || "$call" == "$wanted "* || "$full" == "$wanted" || "$full" == "$wanted "* ]]; then
            [[ -z "${QUELVO_FAKE_SDK_STDOUT:-}" ]] || printf '%s' "$QUELVO_FAKE_SDK_STDOUT"
            if [[ -n "${QUELVO_FAKE_SDK_STDERR+x}" || -n "${QUELVO_FAKE_SDK_STDERR_EMPTY:-}" ]]; then
                printf '%s' "${QUELVO_FAKE_SDK_STDERR:-}" >&2
            else
                printf 'Simulated failure of "%s"\n' "$full" >&2
            fi
            exit "${QUELVO_FAKE_SDK_EXIT_CODE:-1}"
        fi
    done
}

# The wait runs in a child of its own, as a real build's daemons do: stopping this script alone
# would leave it behind.
fake_sleep() {
    [[ -n "${QUELVO_FAKE_SDK_SLEEP:-}" ]] || return 0
    sleep "$QUELVO_FAKE_SDK_SLEEP" &
    local sleeper=$! tick=0
    if [[ -n "${QUELVO_FAKE_SDK_PID_LOG:-}" ]]; then
        printf '%s\n%s\n' "$$" "$sleeper" >>"$QUELVO_FAKE_SDK_PID_LOG"
    fi
    if [[ -n "${QUELVO_FAKE_SDK_CHATTER:-}" ]]; then
        while kill -0 "$sleeper" 2>/dev/null; do
            tick=$((tick + 1))
            printf 'Progress %d\n' "$tick"
            printf 'Note %d\n' "$tick" >&2
            sleep 0.1
        done
    fi
    wait "$sleeper"
}

die() { # code message
    printf '%s\n' "$2" >&2
    exit "$1"
}

# Writes stdin to FILE with every __NAME__ replaced by the project name; creates the folders.
emit() { # file
    local text=""
    IFS= read -r -d '' text || true
    mkdir -p -- "$(dirname -- "$1")"
    printf '%s' "${text//__NAME__/"$PROJECT_NAME"}" >"$1"
}

xml_escape() {
    local s=$1
    s=${s//&/&amp;}
    s=${s//</&lt;}
    s=${s//>/&gt;}
    s=${s//\"/&quot;}
    printf '%s' "$s"
}

read_file() { # file -> FILE_TEXT (exact bytes, trailing line feeds kept)
    FILE_TEXT=""
    IFS= read -r -d '' FILE_TEXT <"$1" || true
}

require_pubspec() {
    [[ -f pubspec.yaml ]] || die 1 "Expected to find project root in current working directory."
}

pubspec_name() {
    local line
    while IFS= read -r line; do
        if [[ "$line" == name:* ]]; then
            line=${line#name:}
            line=${line##+([[:space:]])}
            printf '%s' "${line%%+([[:space:]])}"
            return
        fi
    done <pubspec.yaml
}

# The names under the top-level keys dependencies: and dev_dependencies:, one per line.
pubspec_dependencies() {
    local line section=""
    while IFS= read -r line || [[ -n "$line" ]]; do
        line=${line%$'\r'}
        if [[ "$line" =~ ^([A-Za-z_][A-Za-z0-9_]*):[[:space:]]*$ ]]; then
            section=${BASH_REMATCH[1]}
        elif [[ "$line" =~ ^[^[:space:]#] ]]; then
            section=""
        elif [[ "$section" == dependencies || "$section" == dev_dependencies ]] &&
             [[ "$line" =~ ^\ \ ([A-Za-z_][A-Za-z0-9_]*): ]]; then
            printf '%s\n' "${BASH_REMATCH[1]}"
        fi
    done <pubspec.yaml
}

has_dependency() { # name
    local dep
    while IFS= read -r dep; do
        [[ "$dep" == "$1" ]] && return 0
    done < <(pubspec_dependencies)
    return 1
}

# The value of KEY in the top-level SECTION of FILE, quotes removed: KEY at the section's first
# indentation, or under SUB (one level deeper) when SUB is given.
yaml_value() { # file section key [sub]
    local line in_section=0 in_sub=0 indent="" sub_indent="" value lead
    while IFS= read -r line || [[ -n "$line" ]]; do
        line=${line%$'\r'}
        [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
        if [[ "$line" =~ ^[^[:space:]] ]]; then
            [[ "$line" =~ ^$2:[[:space:]]*(#.*)?$ ]] && in_section=1 || in_section=0
            indent="" in_sub=0
            continue
        fi
        ((in_section)) || continue
        lead=${line%%[^ ]*}
        [[ -n "$indent" ]] || indent=$lead
        if [[ -n "${4:-}" ]]; then
            if [[ "$lead" == "$indent" ]]; then
                [[ "$line" =~ ^\ *$4:[[:space:]]*(#.*)?$ ]] && in_sub=1 || in_sub=0
                sub_indent=""
                continue
            fi
            ((in_sub)) || continue
            [[ -n "$sub_indent" ]] || sub_indent=$lead
            [[ "$lead" == "$sub_indent" ]] || continue
        elif [[ "$lead" != "$indent" ]]; then
            continue
        fi
        if [[ "$line" =~ ^\ *$3:[[:space:]]*(.*)$ ]]; then
            value=${BASH_REMATCH[1]}
            value=${value%%+([[:space:]])#*}
            value=${value%%+([[:space:]])}
            value=${value#[\"\']}
            printf '%s' "${value%[\"\']}"
            return 0
        fi
    done <"$1"
    return 1
}

pubspec_section_value() { # section key
    yaml_value pubspec.yaml "$1" "$2"
}

package_version() {
    case "$1" in
        rename_app) echo 1.6.1 ;;
        rename) echo 3.0.2 ;;
        change_app_package_name) echo 1.4.0 ;;
        flutter_native_splash) echo 2.4.1 ;;
        icons_launcher) echo 3.0.0 ;;
        flutter_launcher_icons) echo 0.13.1 ;;
        cupertino_icons) echo 1.0.6 ;;
        flutter_lints) echo 3.0.2 ;;
        *) echo 1.0.0 ;;
    esac
}

# Adds "  NAME: ^VERSION" after the last entry of SECTION (dependencies or dev_dependencies), or
# in a new section at the end.
pubspec_add_dependency() { # name [section]
    local section=${2:-dependencies}
    local -a lines=()
    local line i section_start=-1 last_entry=-1
    while IFS= read -r line || [[ -n "$line" ]]; do lines+=("$line"); done <pubspec.yaml
    for ((i = 0; i < ${#lines[@]}; i++)); do
        line=${lines[i]%$'\r'}
        if ((section_start < 0)); then
            [[ "$line" =~ ^$section:[[:space:]]*$ ]] && section_start=$i && last_entry=$i
        elif [[ "$line" =~ ^[^[:space:]#] ]]; then
            break
        elif [[ "$line" =~ ^[[:space:]]+[^[:space:]#] ]]; then
            last_entry=$i
        fi
    done
    local entry="  $1: ^$(package_version "$1")"
    {
        if ((section_start < 0)); then
            printf '%s\n' "${lines[@]}" "$section:" "$entry"
        else
            for ((i = 0; i < ${#lines[@]}; i++)); do
                printf '%s\n' "${lines[i]}"
                ((i == last_entry)) && printf '%s\n' "$entry"
            done
        fi
    } >pubspec.yaml.fake-sdk-tmp
    mv -f pubspec.yaml.fake-sdk-tmp pubspec.yaml
}

# pub refuses a pubspec.yaml whose mapping holds a key twice (package:yaml's loader, through
# pub's lib/src/pubspec.dart), with exit code 65 (data). Only the top level is checked here.
pubspec_check_keys() {
    local line number=0 key
    local -A seen=()
    while IFS= read -r line || [[ -n "$line" ]]; do
        number=$((number + 1))
        line=${line%$'\r'}
        [[ "$line" =~ ^([A-Za-z_][A-Za-z0-9_-]*)[[:space:]]*: ]] || continue
        key=${BASH_REMATCH[1]}
        if [[ -n "${seen[$key]:-}" ]]; then
            die 65 "Error on line $number, column 1 of pubspec.yaml: Duplicate mapping key.
  ╷
$number │ $line
  │ ^^^^^^^^^^
  ╵"
        fi
        seen[$key]=1
    done <pubspec.yaml
}

pub_get() {
    require_pubspec
    pubspec_check_keys
    local name dep first=1
    name=$(pubspec_name)
    echo "Resolving dependencies..."
    mkdir -p .dart_tool
    {
        printf '# Generated by pub\n# See https://dart.dev/tools/pub/glossary#lockfile\npackages:\n'
        while IFS= read -r dep; do
            case "$dep" in
                flutter | flutter_test)
                    printf '  %s:\n    dependency: "direct main"\n    description: flutter\n    source: sdk\n    version: "0.0.0"\n' "$dep" ;;
                *)
                    printf '  %s:\n    dependency: "direct main"\n    description:\n      name: %s\n      url: "https://pub.dev"\n    source: hosted\n    version: "%s"\n' \
                        "$dep" "$dep" "$(package_version "$dep")" ;;
            esac
        done < <(pubspec_dependencies)
        printf 'sdks:\n  dart: ">=%s <4.0.0"\n  flutter: ">=3.18.0-18.0.pre.54"\n' "$FAKE_DART_VERSION"
    } >pubspec.lock
    {
        printf '{\n  "configVersion": 2,\n  "packages": [\n'
        while IFS= read -r dep; do
            ((first)) || printf ',\n'
            first=0
            printf '    {\n      "name": "%s",\n      "rootUri": "file:///fake-pub-cache/%s-%s",\n      "packageUri": "lib/",\n      "languageVersion": "3.0"\n    }' \
                "$dep" "$dep" "$(package_version "$dep")"
        done < <(pubspec_dependencies)
        ((first)) || printf ',\n'
        printf '    {\n      "name": "%s",\n      "rootUri": "../",\n      "packageUri": "lib/",\n      "languageVersion": "3.3"\n    }\n  ],\n  "generator": "pub",\n  "generatorVersion": "%s"\n}\n' \
            "$name" "$FAKE_DART_VERSION"
    } >.dart_tool/package_config.json
    echo "Got dependencies!"
}

pub_add() {
    require_pubspec
    [[ $# -gt 0 ]] || die 64 "Must specify at least one package to be added."
    echo "Resolving dependencies..."
    # "dev:NAME" or --dev puts it under dev_dependencies (pub's lib/src/command/add.dart).
    local package section dev=0 argument
    for argument in "$@"; do [[ "$argument" == --dev ]] && dev=1; done
    for argument in "$@"; do
        [[ "$argument" == --dev ]] && continue
        package=$argument section=dependencies
        ((dev)) && section=dev_dependencies
        if [[ "$package" == dev:* ]]; then
            package=${package#dev:} section=dev_dependencies
        fi
        [[ "$package" =~ ^[a-z_][a-z0-9_]*$ ]] || die 65 "Not a valid package name: \"$package\""
        if has_dependency "$package"; then
            echo "\"$package\" is already in \"$section\". Will try to update the constraint."
        else
            pubspec_add_dependency "$package" "$section"
            echo "+ $package $(package_version "$package")"
        fi
    done
    echo "Changed $# dependencies!"
    pub_get >/dev/null
}

pub_command() {
    local sub=${1:-}
    [[ $# -gt 0 ]] && shift
    case "$sub" in
        get) pub_get ;;
        add) pub_add "$@" ;;
        run) dart_run "$@" ;;
        *) die 64 "Could not find a subcommand named \"$sub\" for \"pub\"." ;;
    esac
}

# --- the tool packages that `dart run` starts --------------------------------------------------

MANIFEST=android/app/src/main/AndroidManifest.xml

# The app module's build script: Groovy, or Kotlin DSL where that is the only one.
app_gradle() {
    if [[ ! -f android/app/build.gradle && -f android/app/build.gradle.kts ]]; then
        printf '%s' android/app/build.gradle.kts
    else
        printf '%s' android/app/build.gradle
    fi
}

# Sets android:label of the app's manifest to LABEL (escaped already); fails without a manifest.
set_manifest_label() { # label
    [[ -f $MANIFEST ]] || return 1
    read_file "$MANIFEST"
    FILE_TEXT=${FILE_TEXT/android:label=\"*([^\"])\"/"android:label=\"$1\""}
    printf '%s' "$FILE_TEXT" >"$MANIFEST"
}

# Sets the <string> that follows each of KEYS in PLIST to LABEL; fails without the file.
set_plist_strings() { # plist label key...
    local plist=$1 label=$2 line i replace=0 key
    shift 2
    [[ -f "$plist" ]] || return 1
    local -a lines=()
    while IFS= read -r line || [[ -n "$line" ]]; do lines+=("$line"); done <"$plist"
    for ((i = 0; i < ${#lines[@]}; i++)); do
        if ((replace)) && [[ "${lines[i]}" == *"<string>"* ]]; then
            lines[i]=$'\t'"<string>$label</string>"
            replace=0
        fi
        for key in "$@"; do
            [[ "${lines[i]}" == *"<key>$key</key>"* ]] && replace=1
        done
    done
    printf '%s\n' "${lines[@]}" >"$plist"
}

# The `rename` package's setAppName: the manifest's label, the iOS display and bundle names and
# the web page's title.
set_app_label() { # name
    local label
    label=$(xml_escape "$1")
    set_manifest_label "$label" && echo "Android appname changed successfully to : $1"
    set_plist_strings ios/Runner/Info.plist "$label" CFBundleDisplayName CFBundleName &&
        echo "IOS appname changed successfully to : $1"
    if [[ -f web/index.html ]]; then
        read_file web/index.html
        FILE_TEXT=${FILE_TEXT/<title>*([^<])<\/title>/"<title>$label</title>"}
        printf '%s' "$FILE_TEXT" >web/index.html
    fi
}

# rename_app's lib/rename_app.dart and lib/utils.dart: the application element's android:label
# becomes the name (a resource reference too), CFBundleDisplayName in ios/Runner/Info.plist (and
# Info-Debug.plist, Info-Release.plist) where the key is there, and "name" and "short_name" in
# web/manifest.json; web/index.html is left alone.
rename_app_steps() { # name
    local label plist
    label=$(xml_escape "$1")
    set_manifest_label "$label" && echo "✅ FINISHED RENAMING [ANDROID] PROJECT"
    for plist in ios/Runner/Info.plist ios/Runner/Info-Debug.plist ios/Runner/Info-Release.plist; do
        set_plist_strings "$plist" "$label" CFBundleDisplayName && echo "✅ FINISHED RENAMING [IOS] PROJECT"
    done
    if [[ -f web/manifest.json ]]; then
        # The value as a JSON string (the names this is tested with need no more escapes).
        local json=$1 out="" key line
        json=${json//\\/\\\\}
        json=${json//\"/\\\"}
        while IFS= read -r line || [[ -n "$line" ]]; do
            for key in name short_name; do
                if [[ "$line" =~ ^([[:space:]]*\"$key\"[[:space:]]*:[[:space:]]*)\"([^\"\\]|\\.)*\"(.*)$ ]]; then
                    line="${BASH_REMATCH[1]}\"$json\"${BASH_REMATCH[3]}"
                fi
            done
            out+="$line"$'\n'
        done <web/manifest.json
        printf '%s' "$out" >web/manifest.json
        echo "✅ FINISHED RENAMING [WEB] PROJECT"
    fi
}

# rename_app 1.6 (bin/main.dart, lib/constants.dart): an argument that does not split at "=" into
# exactly two parts prints the help and stops the parsing, but the tool goes on with no name,
# changes nothing and still reports success with exit code 0. No argument at all prints the help.
RENAME_APP_HELP='XXX PLEASE PROVIDE THE APP NAME XXX

You can provide app name in the following ways
1) Same name for all apps
	>  flutter pub run rename_app:main all="My App Name"
2) Seperate name for specified platform(s) and same for all others
	> flutter pub run rename_app:main android="Anroid Name" ios="IOS Name" others="Others Name"
3) Seperate name for each platform
	> flutter pub run rename_app:main android="Android Name" ios="IOS Name" web="Web Name" mac="Mac Name" windows="Windows Name" '

tool_rename_app() { # args like all=NAME android=NAME ios=NAME
    if [[ $# -eq 0 ]]; then
        printf '%s\n' "$RENAME_APP_HELP"
        return 0
    fi
    local arg name="" rest
    for arg in "$@"; do
        rest=${arg#*=}
        if [[ "$arg" != *=* || "$rest" == *=* ]]; then
            printf '%s\n' "$RENAME_APP_HELP"
            break
        fi
        case "$arg" in
            all=*) name=$rest; break ;;
            android=*) name=$rest ;;
        esac
    done
    printf '📱 Android App Name: %s\n' "${name:-null}"
    [[ -z "$name" ]] || rename_app_steps "$name"
    printf -- '--------------------------------\n✅  RENAMED APPS SUCCESSFULLY!\n--------------------------------\n'
}

tool_rename() { # setAppName|setBundleId --targets T --value V
    local command=${1:-} value="" have_value=0
    [[ $# -gt 0 ]] && shift
    while [[ $# -gt 0 ]]; do
        case "$1" in
            --value | -v) value=${2-}; have_value=1; shift ;;
            --value=*) value=${1#--value=}; have_value=1 ;;
        esac
        shift
    done
    ((have_value)) || die 64 "Option value is mandatory."
    case "$command" in
        setAppName) set_app_label "$value" ;;
        setBundleId) change_package "$value" ;;
        *) die 64 "Could not find a command named \"$command\"." ;;
    esac
}

# change_app_package_name (lib/change_app_package_name.dart runs the Android steps, then the iOS
# ones): lib/platforms/android/android_rename_steps.dart takes the first applicationId of the app
# module's script and replaces that text everywhere in the script (namespace too where it is the
# same), rewrites any package= attribute of the manifests and moves MainActivity;
# lib/platforms/ios/ios_rename_steps.dart takes the first PRODUCT_BUNDLE_IDENTIFIER of
# ios/Runner.xcodeproj/project.pbxproj and replaces that text everywhere in the file. A project
# it cannot handle gets a line starting "ERROR::" on standard output, that platform is skipped,
# and the tool still ends with exit code 0.
change_package() { # id
    local id=$1 old="" line gradle
    echo "Running for android"
    gradle=$(app_gradle)
    if [[ ! -f $gradle ]]; then
        printf '%s\n\nrun " flutter create . " to regenerate missing files.\n' \
            "ERROR:: build.gradle file not found, Check if you have a correct android directory present in your project"
        return 0
    fi
    while IFS= read -r line; do
        if [[ "$line" =~ applicationId[[:space:]=]+\"([^\"]*)\" ]]; then old=${BASH_REMATCH[1]}; break; fi
    done <"$gradle"
    if [[ -z "$old" ]]; then
        echo "ERROR:: applicationId not found in build.gradle file, Please file an issue on github with $gradle file attached."
        return 0
    fi
    echo "Old Package Name: $old"
    echo "Updating build.gradle File"
    read_file "$gradle"
    printf '%s' "${FILE_TEXT//"$old"/"$id"}" >"$gradle"
    local manifest
    for manifest in android/app/src/main/AndroidManifest.xml android/app/src/debug/AndroidManifest.xml \
        android/app/src/profile/AndroidManifest.xml; do
        [[ -f "$manifest" ]] || continue
        read_file "$manifest"
        [[ "$FILE_TEXT" == *package=* ]] || continue
        local out="" rest
        while IFS= read -r line || [[ -n "$line" ]]; do
            if [[ "$line" == *package=* ]]; then
                rest=${line%%package=*}
                line="${rest}package=\"$id\">"
            fi
            out+="$line"$'\n'
        done <"$manifest"
        printf '%s' "$out" >"$manifest"
    done
    local language source target
    for language in java kotlin; do
        source=$(find "android/app/src/main/$language" -name "MainActivity.*" -type f 2>/dev/null | head -n 1)
        [[ -n "$source" ]] || continue
        echo "Updating MainActivity.${source##*.}"
        target="android/app/src/main/$language/${id//.//}/$(basename -- "$source")"
        read_file "$source"
        FILE_TEXT=${FILE_TEXT/package+([[:space:]])+([A-Za-z0-9_.])/"package $id"}
        mkdir -p -- "$(dirname -- "$target")"
        printf '%s' "$FILE_TEXT" >"$target"
        [[ "$source" == "$target" ]] || rm -f -- "$source"
        find "android/app/src/main/$language" -depth -type d -empty -delete 2>/dev/null
    done
    echo "Finished updating android package name"
}

change_bundle_id() { # id
    local id=$1 old="" line project=ios/Runner.xcodeproj/project.pbxproj
    echo "Running for ios"
    if [[ ! -f $project ]]; then
        printf '%s\n\nrun " flutter create . " to regenerate missing files.\n' \
            "ERROR:: project.pbxproj file not found, Check if you have a correct ios directory present in your project"
        return 0
    fi
    while IFS= read -r line; do
        if [[ "$line" =~ PRODUCT_BUNDLE_IDENTIFIER[[:space:]]*=?[[:space:]]*(.*)\; ]]; then old=${BASH_REMATCH[1]}; break; fi
    done <"$project"
    if [[ -z "$old" ]]; then
        echo "ERROR:: Bundle Identifier not found in project.pbxproj file, Please file an issue on github with $project file attached."
        return 0
    fi
    echo "Old Package Name: $old"
    echo "Updating project.pbxproj File"
    read_file "$project"
    printf '%s' "${FILE_TEXT//"$old"/"$id"}" >"$project"
    echo "Finished updating ios bundle identifier"
}

tool_change_package() {
    if [[ $# -lt 1 || -z "$1" ]]; then
        echo "New package name is missing. Please provide a package name."
        return 0
    fi
    echo "Renaming package for both Android and iOS."
    change_package "$1"
    change_bundle_id "$1"
}

copy_image() { # source target...
    local source=$1 target
    shift
    for target in "$@"; do
        mkdir -p -- "$(dirname -- "$target")"
        cp -f -- "$source" "$target"
    done
}

# flutter_native_splash's lib/cli_commands.dart: getConfig reads flutter_native_splash.yaml when
# the project has one, else pubspec.yaml, and throws (an unhandled exception: exit code 255) when
# the section is missing; _checkImageExists prints a missing image on standard output and exits
# with 1. Android 12 and later take `android_12`'s color and image (lib/android.dart writes them
# to values-v31/styles.xml), the older ones the plain keys.
tool_native_splash() {
    local file=pubspec.yaml color image a12color a12image
    [[ -f flutter_native_splash.yaml ]] && file=flutter_native_splash.yaml
    grep -q '^flutter_native_splash:' "$file" ||
        die 255 "Unhandled exception:
Exception: Your \`$file\` file does not contain a \`flutter_native_splash\` section."
    color=$(yaml_value "$file" flutter_native_splash color) || color=""
    image=$(yaml_value "$file" flutter_native_splash image) || image=""
    a12color=$(yaml_value "$file" flutter_native_splash color android_12) || a12color=""
    a12image=$(yaml_value "$file" flutter_native_splash image android_12) || a12image=""
    local parameter path
    for parameter in image android_12.image; do
        path=$image
        [[ "$parameter" == image ]] || path=$a12image
        if [[ -n "$path" && ! -f "$path" ]]; then
            echo "The file \"$path\" set as the parameter \"${parameter#android_12.}\" was not found."
            exit 1
        fi
    done
    local res=android/app/src/main/res
    if [[ ! -d android ]]; then
        echo "Android folder not found, skipping Android splash update..."
    elif [[ "$(yaml_value "$file" flutter_native_splash android)" != false ]]; then
        echo "[Android] Creating default splash images"
        [[ -n "$image" ]] && copy_image "$image" "$res/drawable-mdpi/splash.png" "$res/drawable-hdpi/splash.png" \
            "$res/drawable-xhdpi/splash.png" "$res/drawable-xxhdpi/splash.png" "$res/drawable-xxxhdpi/splash.png"
        mkdir -p "$res/drawable" "$res/values-v31"
        printf '<?xml version="1.0" encoding="utf-8"?>\n<layer-list xmlns:android="http://schemas.android.com/apk/res/android">\n    <item>\n        <color android:color="%s" />\n    </item>\n    <item>\n        <bitmap android:gravity="center" android:src="@drawable/splash" />\n    </item>\n</layer-list>\n' \
            "$color" >"$res/drawable/launch_background.xml"
        echo "[Android] Updating launch background(s) with splash image path..."
        [[ -n "$a12image" ]] && copy_image "$a12image" "$res/drawable-xxhdpi/android12splash.png"
        {
            printf '<?xml version="1.0" encoding="utf-8"?>\n<resources>\n    <style name="LaunchTheme" parent="@android:style/Theme.Light.NoTitleBar">\n'
            printf '        <item name="android:windowSplashScreenBackground">%s</item>\n' "${a12color:-${color:-#ffffff}}"
            [[ -z "$a12image" ]] ||
                printf '        <item name="android:windowSplashScreenAnimatedIcon">@drawable/android12splash</item>\n'
            printf '    </style>\n</resources>\n'
        } >"$res/values-v31/styles.xml"
        echo "[Android] Updating styles..."
    fi
    echo "[iOS] Creating  images"
    [[ -n "$image" ]] && copy_image "$image" ios/Runner/Assets.xcassets/LaunchImage.imageset/LaunchImage.png
    echo "[Web] Creating images"
    [[ -n "$image" ]] && copy_image "$image" web/splash/img/light-1x.png
    echo
    echo "✅ Native splash complete."
}

# icons_launcher's CliLogger.error prints on standard output (print, in red), and the tool exits
# with 1 (lib/utils/cli_logger.dart, lib/cli_commands.dart).
icons_error() { # message
    printf '\e[31m❌  %s\e[0m\n' "$1"
    exit 1
}

# icons_launcher (lib/cli_commands.dart, _getConfig): icons_launcher.yaml when the project has
# one, else pubspec.yaml. flutter_launcher_icons reads its own section from pubspec.yaml and
# reports on standard error.
tool_icons() { # section
    local image file=pubspec.yaml
    if [[ "$1" == icons_launcher ]]; then
        [[ -f icons_launcher.yaml ]] && file=icons_launcher.yaml
        grep -q "^$1:" "$file" || icons_error "Your $file file does not contain a 'icons_launcher' section."
        image=$(yaml_value "$file" "$1" image_path) || image=""
        [[ -n "$image" ]] || icons_error "Could not find image path for Android"
        [[ -f "$image" ]] ||
            icons_error "The file \"$image\" set as the parameter \"image_path\" was not found."
    else
        grep -q "^$1:" "$file" || die 1 "Your \`$file\` file does not contain a \`$1\` section."
        image=$(yaml_value "$file" "$1" image_path) || image=""
        [[ -n "$image" ]] || die 1 "Missing 'image_path' in the \`$1\` section."
        [[ -f "$image" ]] || die 1 "Image not found: $image"
    fi
    local res=android/app/src/main/res density
    echo "• Creating Android icons"
    for density in mdpi hdpi xhdpi xxhdpi xxxhdpi; do
        copy_image "$image" "$res/mipmap-$density/ic_launcher.png"
    done
    echo "• Creating iOS icons"
    copy_image "$image" ios/Runner/Assets.xcassets/AppIcon.appiconset/Icon-App-1024x1024@1x.png
    echo "• Creating Web icons"
    copy_image "$image" web/favicon.png web/icons/Icon-192.png web/icons/Icon-512.png
    echo "✓ Successfully generated launcher icons"
}

dart_run() { # target args...
    [[ $# -ge 1 ]] || die 64 "Could not find lib/main.dart in the current directory."
    require_pubspec
    local target=$1
    shift
    local package=${target%%:*}
    has_dependency "$package" ||
        die 255 "Could not find package \`$package\` or file \`$target\`"
    case "$target" in
        rename_app | rename_app:main) tool_rename_app "$@" ;;
        rename | rename:main) tool_rename "$@" ;;
        change_app_package_name | change_app_package_name:main) tool_change_package "$@" ;;
        flutter_native_splash:create | flutter_native_splash) tool_native_splash ;;
        icons_launcher:create | icons_launcher) tool_icons icons_launcher ;;
        flutter_launcher_icons | flutter_launcher_icons:main)
            if grep -q '^flutter_launcher_icons:' pubspec.yaml; then tool_icons flutter_launcher_icons; else tool_icons flutter_icons; fi ;;
        *) echo "Running $target $*" ;;
    esac
}
