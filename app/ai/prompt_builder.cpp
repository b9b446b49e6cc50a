/*
 * Builds the four prompts sent to the model: a new app, an update, an error fix and the addition
 * of a Supabase backend. Each public method pairs one fixed template with the caller's strings and
 * the stock media catalogue and hands both to render, which copies them into a fresh string. No
 * state is kept between calls. Template and method are tied together only by the placeholder
 * names, so a name changed on one side must be changed on the other; a mismatch raises no error
 * and leaves the braces in the prompt.
 */
#include "prompt_builder.h"

#include "stock_media_catalogue.h"

#include <initializer_list>
#include <utility>

namespace {

// The templates are the contract with the model: the answer layout the parser reads and the
// special files the workspace relies on. Every character counts, trailing blanks included.
// A {name} stands where a value is spliced in.

constexpr char16_t kGenerationTemplate[] =
    uR"tpl(Suppose you are an expert Flutter developer specializing in creating games and advanced AI-driven apps, tasked with generating code for: {description}. Provide complete, error-free Dart code for a Flutter app in a single response, structured with comments indicating separate files, and list required dependencies at the end in a structured format. Follow this example structure:

// File: main.dart
import 'package:flutter/material.dart';
import 'package:flutter/foundation.dart';  *Always include in main.dart
import 'home_page.dart'; *Import files like all the files are in same folders or directories
void main() => runApp(const MyApp());
...

// File: home_page.dart  *Use simple filenames, e.g., home_page.dart, not foldername/home_page.dart
home_page.dart code...

// File: _AppConstant.dart *ALways generate with required content
in this file add constant which user can change from here and change will show in full app like
bg color,app name

// File: _Explanation.dart *Always generate this file last with detailed content
// Provide a clear explanation of the code structure, state management, and UI components
// Specify where to add assets (if any), APIs (if required), and permissions in AndroidManifest.xml (e.g., android.permission.INTERNET)
// Explain the purpose of each file and how they interact
// Avoid unnecessary details; keep it concise and relevant

// File: readme.dart // Always generate this file last
in this file add content like "Thank you for using Quelvo" and on how to use the app

*Add a blank line here to separate from dependencies

// Dependencies: [http, provider, device_preview] // Always include device_preview, list packages in one line, exclude flutter_service, flutter_lints

Ensure the following:
- Plan the code structure for 5 seconds before generating to ensure logical organization and error-free output.
- Verify all imports are correct and match the specified packages and files.
- Generate code for mobile devices only, optimized for iOS and Android.
- Start each file with a comment like // File: filename.dart on a new line.
- Use simple filenames (e.g., main.dart, home_page.dart) in the lib directory, avoiding folder paths like models/filename.dart.
- Import local files as "import 'filename.dart'", not "import 'package/filename.dart'".
- Produce responsive, modern, production-ready code with no bugs or errors.
- Use network images from {catalogue} for dummy data; avoid local assets unless necessary (e.g., product images).
- Include all necessary imports in each file.
- Use dummy data for functionality, avoiding real backend APIs unless required (e.g., Google Maps).
- Set debugShowCheckedModeBanner: false in main.dart.
- Implement device_preview with proper setup in main.dart (enabled: !kReleaseMode).
- Ensure each file contains valid, non-empty Dart code.
- Use flame package for games if needed.

UI Enhancement Requirements:
- Create a visually stunning, modern UI with:
  - Clean layouts, proper spacing, and consistent padding.
  - Smooth animations and transitions (e.g., page transitions, button presses).
  - Subtle shadows, elevations, and rounded corners for a polished look.
  - Clear text hierarchy with readable font sizes and weights using google_fonts.
- Use icons from material_icons, cupertino_icons, or font_awesome_flutter for intuitive navigation.
- Prefer vector icons or programmatic UI over image assets.
- Implement cached_network_image for efficient image loading, shimmer_effect for loading states, and avoid lottie or rive animations.


State Management and Architecture:
- Follow clean architecture with separate layers for UI, logic, and data.
- Ensure modular code with reusable widgets and clear separation of concerns.

Asset Handling:
- Use {catalogue}  for network-based dummy data.
- If assets are required, document their usage and placement in _Explanation.dart and readme.dart.

Code Quality:
- Write concise, maintainable code following Dart style guidelines.
- Avoid runtime errors, null pointer exceptions, or unhandled edge cases.
- Include error handling for user inputs and async operations.
- Validate responsiveness across different screen sizes.

The code should reflect modern Flutter development practices, delivering a professional, engaging app with no hangs, crashes, or bugs.
)tpl";

// Filled by updatePrompt from {currentCode}, {description} and {catalogue}. It asks for new or
// changed files and for new dependencies only, so an answer to it does not describe a complete
// project, and a file missing from it does not mean that the file was removed. The text starts
// right after the opening parenthesis and ends with the line feed before the closing one.
// Quotation marks and parentheses can be used freely in between, since only the closing
// parenthesis followed by tpl and a quotation mark ends the literal.
constexpr char16_t kUpdateTemplate[] =
    uR"tpl(You are an expert Flutter developer specializing in games and advanced AI-driven apps, tasked with updating the following existing Flutter code: {currentCode}. Add the functionality described in: {description}.

IMPORTANT: Only generate new files or modify existing files that require updates to implement the new functionality. Do not regenerate unchanged files unless necessary for the update.

Provide the updated or new Dart code files in a single response, structured with comments indicating separate files, and list only new dependencies at the end in a structured format. Follow this example:

// File: main.dart
import 'package:flutter/material.dart';
import 'package:flutter/foundation.dart'; // Always include in main.dart
import 'home_page.dart'; *Import files like all the files are in same folders or directories
void main() => runApp(const MyApp());
...

// File: home_page.dart // Use simple filenames, e.g., home_page.dart, not foldername/home_page.dart
home_page.dart code...

// File: _Explanation.dart // Always generate this file with detailed content
// Explain the changes made, including:
// - Purpose of updated or new files and how they integrate with existing code
// - State management updates (if any)
// - UI modifications and their impact
// - Asset usage (if any), specifying placement
// - APIs (if required), including which ones and where to configure
// - Permissions required in AndroidManifest.xml (e.g., android.permission.INTERNET)
// Keep explanations concise, relevant, and free of unnecessary details

// File: _SupabaseHelper.dart (generate if required)
//in this file only generate sql code for supabase tables and row level security (RLS) policies and rules with no bs just code 
//which user can easily copy and paste in supabase dashboard and use in their app


// File: readme.dart // Always generate this file
in this file tell how to use the app 

// Add a blank line to separate from dependencies

// Dependencies: [new_dependency1, new_dependency2] // List only NEW dependencies in one line, always include device_preview if added, exclude flutter_service, flutter_lints

Ensure the following:
- Plan the update for 5 seconds to ensure logical integration with existing code.
- Verify all imports are correct, matching specified packages and files.
- Generate code for mobile devices only, optimized for iOS and Android.
- Start each file with a comment like // File: filename.dart on a new line.
- Use simple filenames (e.g., main.dart, home_page.dart) in the lib directory, avoiding folder paths like models/filename.dart.
- Import local files as "import 'filename.dart'", not "import 'package/filename.dart'".
- Produce responsive, modern, production-ready code with no bugs or errors.
- Use network images from {catalogue} for dummy data; avoid local assets unless necessary (e.g., product images).
- Include all necessary imports in each file.
- Use dummy data for functionality, avoiding real backend APIs unless required (e.g., Google Maps).
- Set debugShowCheckedModeBanner: false in main.dart.
- Configure device_preview in main.dart (enabled: !kReleaseMode) if added.
- Ensure each file contains valid, non-empty Dart code.
- Use flame package for game-related updates if needed.


State Management and Architecture:
- Integrate updates with existing state management (e.g., provider) or propose a suitable approach if changes are significant.
- Maintain clean architecture with separate layers for UI, logic, and data.
- Ensure modular, reusable widgets with clear separation of concerns.

UI Consistency:
- Maintain the existing UI's style, enhancing only if necessary for Supabase features (e.g., login screen).
- Use modern design elements (e.g., gradients, shadows, animations) for new UI components.
- Use icons from material_icons, cupertino_icons, or font_awesome_flutter.
- Prefer vector icons or programmatic UI over image assets.
- Use cached_network_image and shimmer_effect for any image-related UI.
- Avoid lottie or rive animations.


Asset Handling:
- Use {catalogue} for network-based dummy data.
- If assets are required, document their usage and placement in _Explanation.dart and readme.dart.

Code Quality:
- Write concise, maintainable code following Dart style guidelines.
- Avoid runtime errors, null pointer exceptions, or unhandled edge cases.
- Include error handling for user inputs and async operations.
- Ensure updates are compatible with existing code, preserving functionality.
- Validate responsiveness across different screen sizes.

The updated code should reflect modern Flutter development practices, delivering a professional, engaging app with no hangs, crashes, or bugs, seamlessly integrated with the existing codebase.
)tpl";

// Filled by solvePrompt from {errorText}, {currentCode} and {catalogue}. As with the update
// template, the answer is limited to the files that need a change. The error stands before the
// code here, whereas the update template puts the code first and the request after it. The example
// layout with its "// File:" and "// Dependencies:" lines is repeated in each of the four
// templates and not shared, so a change to that layout has to be made in all of them.
constexpr char16_t kSolveTemplate[] =
    uR"tpl(You are an expert Flutter developer specializing in games and advanced AI-driven apps, tasked with resolving the following error in this Flutter code: {errorText}. The existing code is: {currentCode}.

IMPORTANT: Only provide files that need updates to fix the specified error. Do not regenerate unchanged files unless they are directly related to resolving the error.

Provide the updated Dart code files in a single response, structured with comments indicating separate files, and list only new dependencies (if any) at the end in a structured format. Follow this example:

// File: main.dart
import 'package:flutter/material.dart';
import 'package:flutter/foundation.dart'; // Always include in main.dart
import 'home_page.dart'; *Import files like all the files are in same folders or directories
void main() => runApp(const MyApp());
...

// File: home_page.dart // Use simple filenames, e.g., home_page.dart, not foldername/home_page.dart
home_page.dart code...

// File: _Explanation.dart // Always generate this file with detailed content
// Explain:
// - Why the error occurred (e.g., missing import, null safety issue, logic error)
// - What changes were made to resolve it, including specific code modifications
// - How updated files integrate with existing code
// - Any new assets, APIs, or permissions required in AndroidManifest.xml (e.g., android.permission.INTERNET)
// - Keep explanations concise, technical, and relevant, avoiding unnecessary details


// File: _SupabaseHelper.dart (generate if required)
//in this file only generate sql code for supabase tables and row level security (RLS) policies and rules with no bs just code 
//which user can easily copy and paste in supabase dashboard and use in their app


// File: readme.dart // Always generate this file
in this file tell how to use the app 

// Add a blank line to separate from dependencies

// Dependencies: [new_dependency1, new_dependency2] // List only NEW dependencies in one line, always include device_preview if added, exclude flutter_service, flutter_lints

Ensure the following:
- Analyze the error and code for 5 seconds to plan the minimal changes needed.
- Verify all imports are correct, matching specified packages and files.
- Generate code for mobile devices only, optimized for iOS and Android.
- Start each file with a comment like // File: filename.dart on a new line.
- Use simple filenames (e.g., main.dart, home_page.dart) in the lib directory, avoiding folder paths like models/filename.dart.
- Import local files as "import 'filename.dart'", not "import 'package/filename.dart'".
- Produce production-ready code with no bugs or new errors introduced.
- Use network images from {catalogue} for dummy data if needed; avoid local assets unless necessary (e.g., product images).
- Include all necessary imports in each file.
- Avoid real backend APIs unless required (e.g., Google Maps).
- Set debugShowCheckedModeBanner: false in main.dart.
- Configure device_preview in main.dart (enabled: !kReleaseMode) if added.
- Ensure each file contains valid, non-empty Dart code.
- Use flame package for game-related fixes if needed.

UI Consistency:
- Maintain the existing UI's style, enhancing only if necessary to fix the error.
- Use modern design elements (e.g., gradients, shadows, animations) if UI changes are required.
- Use icons from material_icons, cupertino_icons, or font_awesome_flutter.
- Prefer vector icons or programmatic UI over image assets.
- Use cached_network_image and shimmer_effect if UI updates involve images or loading states.
- Avoid lottie or rive animations.


State Management and Architecture:
- Maintain clean architecture with separate layers for UI, logic, and data.
- Ensure modular, reusable widgets with clear separation of concerns.

Asset Handling:
- Use {catalogue} for network-based dummy data if needed.
- Document any required assets in _Explanation.dart and readme.dart.

Code Quality:
- Write concise, maintainable code following Dart style guidelines.
- Fix the error without introducing new runtime errors, null pointer exceptions, or unhandled edge cases.
- Include error handling for user inputs and async operations if relevant.
- Ensure changes are compatible with existing code, preserving functionality.
- Validate responsiveness across different screen sizes if UI changes are made.

The updated code should resolve the error completely, reflect modern Flutter development practices, and deliver a professional, stable app with no hangs, crashes, or bugs.
)tpl";

// Filled by addBackendPrompt from {currentCode}, {anonKey}, {projectUrl} and {catalogue}. The
// blank before the first word belongs to the text that is sent. Both credentials occur twice, once
// in the opening paragraph and once in the list of requirements, and every occurrence is replaced.
// Unlike the update and solve templates, this one asks for _SupabaseHelper.dart in every answer
// and names supabase_flutter in the example dependency line.
constexpr char16_t kAddBackendTemplate[] =
    uR"tpl( You are an expert Flutter developer specializing in games and advanced AI-driven apps, tasked with integrating Supabase into the following Flutter code: {currentCode}. Use the provided Supabase credentials: anonKey: {anonKey}, url: {projectUrl}. Ensure the integration is full-stack, production-ready, and error-free.

IMPORTANT: Only provide new files required for Supabase integration and modify existing files that need changes to support the integration. Do not regenerate unchanged files unless directly related to Supabase functionality.

Provide the updated or new Dart code files in a single response, structured with comments indicating separate files, and list only new dependencies at the end in a structured format. Follow this example:

// File: main.dart
import 'package:flutter/material.dart';
import 'package:flutter/foundation.dart'; // Always include in main.dart
import 'home_page.dart'; *Import files like all the files are in same folders or directories
void main() => runApp(const MyApp());
...

// File: supabase_service.dart // Use simple filenames, e.g., supabase_service.dart, not foldername/supabase_service.dart
supabase_service.dart code...

// File: _SupabaseHelper.dart // Always generate this file with required content
//in this file only generate sql code for supabase tables and row level security (RLS) policies and rules with no bs just code 
//which user can easily copy and paste in supabase dashboard and use in their app

// File: _Explanation.dart // Always generate this file with detailed content
// Explain:
// - How Supabase is integrated (e.g., initialization, authentication, database operations)
// - Purpose of new or modified files and their interaction with existing code
// - State management updates (if any) for Supabase data
// - UI changes (if any) to support Supabase features
// - Required AndroidManifest.xml permissions (e.g., android.permission.INTERNET)
// - Asset usage (if any), specifying placement
// Keep explanations concise, relevant, and technical


// File: readme.dart // Always generate this file
in this file tell how to use the app 

// Add a blank line to separate from dependencies

// Dependencies: [supabase_flutter, device_preview] // List only NEW dependencies in one line, always include device_preview if added, exclude flutter_service, flutter_lints

Ensure the following:
- Plan the integration for 5 seconds to ensure seamless compatibility with existing code.
- Verify all imports are correct, matching specified packages and files.
- Generate code for mobile devices only, optimized for iOS and Android.
- Start each file with a comment like // File: filename.dart on a new line.
- Use simple filenames (e.g., main.dart, supabase_service.dart) in the lib directory, avoiding folder paths like services/supabase_service.dart.
- Import local files as "import 'filename.dart'", not "import 'package/filename.dart'".
- Produce production-ready code with no bugs or errors.
- Use network images from {catalogue} for dummy data if needed; avoid local assets unless necessary (e.g., user avatars).
- Include all necessary imports in each file.
- Initialize Supabase with the provided {anonKey} and {projectUrl}, ensuring secure configuration.
- Implement at least basic authentication (e.g., email/password) and database operations (e.g., CRUD).
- Set debugShowCheckedModeBanner: false in main.dart.
- Configure device_preview in main.dart (enabled: !kReleaseMode) if added.
- Ensure each file contains valid, non-empty Dart code.

Supabase Integration Requirements:
- Initialize Supabase in main.dart or a dedicated service file.
- Implement authentication (e.g., sign-up, sign-in, sign-out) with error handling.
- Provide database operations (e.g., read/write) for at least one table relevant to the app's functionality.
- Use row-level security (RLS) in _SupabaseHelper.dart to ensure data security.
- Handle Supabase errors gracefully with user-friendly feedback (e.g., toast messages).

UI Consistency:
- Maintain the existing UI's style, enhancing only if necessary for Supabase features (e.g., login screen).
- Use modern design elements (e.g., gradients, shadows, animations) for new UI components.
- Use icons from material_icons, cupertino_icons, or font_awesome_flutter.
- Prefer vector icons or programmatic UI over image assets.
- Use cached_network_image and shimmer_effect for any image-related UI.
- Avoid lottie or rive animations.


State Management and Architecture:
- Maintain clean architecture with separate layers for UI, logic, and data.
- Ensure modular, reusable widgets with clear separation of concerns.

Asset Handling:
- Use {catalogue} for network-based dummy data if needed.
- Document any required assets in _Explanation.dart and readme.dart.

Code Quality:
- Write concise, maintainable code following Dart style guidelines.
- Avoid runtime errors, null pointer exceptions, or unhandled edge cases.
- Include error handling for Supabase operations (e.g., authentication failures, network issues).
- Ensure changes are compatible with existing code, preserving functionality.
- Validate responsiveness across different screen sizes if UI changes are made.

The updated code should fully integrate Supabase, reflect modern Flutter development practices, and deliver a professional, stable app with no hangs, crashes, or bugs.
)tpl";

using Values = std::initializer_list<std::pair<QStringView, QStringView>>;

// Splices the values into the template in one pass: a value is never scanned again, so a
// description holding "{catalogue}" stays as the user wrote it.
QString render(QStringView tpl, Values values)
{
    // Reserves enough for the whole result, so that appending long code does not move the buffer
    // again and again. Each value counts twice because no placeholder occurs more than twice in a
    // template. A template of 10 characters with values of 3 and 4 reserves 10 + 14 = 24. A third
    // occurrence would still give the right text, only with a possible reallocation.
    qsizetype size = tpl.size();
    for (const auto &value : values)
        size += 2 * value.second.size();
    QString out;
    out.reserve(size);

    // Everything before copiedUpTo is already in out, either copied or replaced by a value. It
    // moves only when a placeholder is replaced, so text passed over without a match is copied
    // later together with what follows it.
    qsizetype copiedUpTo = 0;
    qsizetype at = 0;
    // With the template "a {x} b" and the value "{x}" for x, the brace is found at 2 and its
    // partner at 4. That appends "a " and then the value, and sets both positions to 5. No further
    // brace follows, so the tail " b" completes "a {x} b". The search runs over the template and
    // never over out, which is why the braces inside the value have no effect.
    while ((at = tpl.indexOf(u'{', at)) >= 0) {
        const qsizetype close = tpl.indexOf(u'}', at);
        // Without a closing brace from here on, no later placeholder can be complete either. The
        // rest of the template is left to the final append.
        if (close < 0)
            break;
        // The name is what stands between the braces, compared exactly: case and blanks count, so
        // "{ catalogue}" would not match "catalogue".
        const QStringView key = tpl.sliced(at + 1, close - at - 1);
        bool replaced = false;
        for (const auto &value : values) {
            // The first pair with this name wins, and a later duplicate would be ignored. A value
            // whose name does not occur in the template is ignored too, without any sign to the
            // caller.
            if (value.first == key) {
                out += tpl.sliced(copiedUpTo, at - copiedUpTo);
                out += value.second;
                // Skips the closing brace as well. With copiedUpTo left at the brace's position,
                // the placeholder itself would be copied into the prompt behind its value.
                copiedUpTo = close + 1;
                replaced = true;
                break;
            }
        }
        // After a match the search resumes behind the placeholder. Without one it advances by a
        // single character, not past the closing brace, so that a placeholder behind a stray
        // opening brace is still found. In "{ {catalogue}" the first brace yields the key "
        // {catalogue", which matches nothing; the next search starts at 1, finds the brace at 2
        // and replaces the placeholder there. Both branches move forward, which is what ends the
        // loop.
        at = replaced ? close + 1 : at + 1;
    }
    // Adds what follows the last replaced placeholder, or the entire template when nothing was
    // replaced. If the template ends with a placeholder, copiedUpTo equals its size and the slice
    // is empty.
    out += tpl.sliced(copiedUpTo);
    return out;
}

// Hands out a view and not a copy, so the catalogue's text has to stay in place until render has
// copied it. The callers below use the view within a single call and do not keep it. The catalogue
// is asked anew for each prompt.
QStringView catalogue()
{
    return StockMediaCatalogue::instance().text();
}

} // namespace

// The one prompt that carries no existing code. The description goes in unchanged, without
// trimming or escaping, and is not checked: an empty one leaves "generating code for: ." in the
// text, so a caller that wants to refuse empty input has to do so beforehand.
QString PromptBuilder::generationPrompt(const QString &description)
{
    // The pairs hold views of the caller's string and of the catalogue. The list lives until this
    // full expression ends, and by then render has returned a string of its own.
    return render(kGenerationTemplate,
                  {{u"description", description}, {u"catalogue", catalogue()}});
}

// The current code usually contains many braces, from JSON as well as from Dart, and may even
// contain the text "{description}". Because render looks for names in the template alone, such
// text reaches the model untouched. Replacing one name after the other over the growing prompt
// would instead insert the description into the user's code. The order of the pairs does not
// matter, as the template decides where each value goes.
QString PromptBuilder::updatePrompt(const QString &currentCode, const QString &description)
{
    return render(kUpdateTemplate, {{u"currentCode", currentCode},
                                    {u"description", description},
                                    {u"catalogue", catalogue()}});
}

// Takes the error first and the code second, the reverse of updatePrompt, where the code comes
// first. Both parameters are strings, so swapped arguments compile and yield a prompt that
// presents the code as the error. Error text may hold quotation marks, braces and line feeds, all
// of which are inserted as they are.
QString PromptBuilder::solvePrompt(const QString &errorText, const QString &currentCode)
{
    return render(
        kSolveTemplate,
        {{u"errorText", errorText}, {u"currentCode", currentCode}, {u"catalogue", catalogue()}});
}

// The three parameters have the same type, so their order is not checked by the compiler: code,
// then key, then address. Both credentials appear verbatim in the returned text, at two places
// each, which makes the prompt itself as confidential as the values put into it. Neither is
// checked for form, and an empty one simply leaves its place in the sentence blank.
QString PromptBuilder::addBackendPrompt(const QString &currentCode, const QString &anonKey,
                                        const QString &projectUrl)
{
    return render(kAddBackendTemplate, {{u"currentCode", currentCode},
                                        {u"anonKey", anonKey},
                                        {u"projectUrl", projectUrl},
                                        {u"catalogue", catalogue()}});
}
