/*
 * Describes the platform services as a list of named actions and runs such a list with each
 * action's failure contained. Building the list registers nothing: the services are created and
 * handed to Platform when registerEach calls the actions, in list order.
 */
#include "service_registration.h"

#include "plugin_platform_services.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/platform.h"
#include "core/preferences_file.h"

int registerEach(const std::vector<ServiceRegistration> &registrations)
{
    int registered = 0;
    for (const ServiceRegistration &registration : registrations) {
        try {
            registration.registerService();
            // Reached only if the registration did not throw, so failures stay out of the count.
            ++registered;
        } catch (const std::exception &error) {
            consoleLine(QStringLiteral(
                            "Registering the %1 failed: %2. The program may not work as expected.")
                            .arg(registration.name, errorString(error)));
        } catch (...) {
            // Catches what does not derive from std::exception, which would otherwise end the loop
            // and skip the remaining services.
            consoleLine(QStringLiteral("Registering the %1 failed: unknown error. The program may "
                                       "not work as expected.")
                            .arg(registration.name));
        }
    }
    return registered;
}

// The actions hold a copy of the engine pointer, so the engine must outlive both the list and the
// services made from it.
std::vector<ServiceRegistration> platformServiceRegistrations(EngineContext *engine)
{
    return {
        {QStringLiteral("file picker"),
         [engine] { Platform::setFilePicker(std::make_unique<PluginFilePicker>(engine)); }},
        {QStringLiteral("image picker"),
         [engine] { Platform::setImagePicker(std::make_unique<PluginImagePicker>(engine)); }},
        // The Qt Core lookup of the Documents folder fills the one slot still empty then.
        {QStringLiteral("documents folder"),
         [] {
             // Clears the slot first, so that an earlier documents service does not remain in
             // place.
             Platform::setDocuments(nullptr);
             Platform::registerCoreServices();
         }},
        {QStringLiteral("preferences store"),
         [] {
             Platform::setPreferences(
                 std::make_unique<PreferencesFile>(PreferencesFile::defaultPath()));
         }},
        {QStringLiteral("URL opener"),
         [engine] { Platform::setUrlOpener(std::make_unique<PluginUrlOpener>(engine)); }},
    };
}
