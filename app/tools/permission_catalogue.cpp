/*
 * Supplies a fixed table of Android permissions, each row with a short name, the full permission
 * string and a one-line description. The list is built anew on each call and returned by value, so
 * a caller may sort or filter its own copy. Rows come in the order written here, which is not
 * alphabetical, and no permission appears twice.
 */
#include "permission_catalogue.h"

QList<PermissionEntry> permissionCatalogue()
{
    // Takes the permission without its prefix: CAMERA becomes android.permission.CAMERA, the form
    // a manifest declares. A permission under another prefix cannot be added through this helper.
    const auto entry = [](const char *name, const char *permission, const char *description) {
        // The values go in by position and all three are strings, so a swapped pair would still
        // compile and show only in the data.
        return PermissionEntry{QString::fromUtf8(name),
                               QStringLiteral("android.permission.") +
                                   QString::fromUtf8(permission),
                               QString::fromUtf8(description)};
    };
    // The second column has to be the exact upper-case constant; nothing here checks it, and a
    // misspelled one would simply become another string.
    return {
        entry("Internet", "INTERNET", "Access to internet connection"),
        entry("Storage Read", "READ_EXTERNAL_STORAGE", "Read from device storage"),
        entry("Storage Write", "WRITE_EXTERNAL_STORAGE", "Write to device storage"),
        entry("Camera", "CAMERA", "Access to device camera"),
        entry("Location Fine", "ACCESS_FINE_LOCATION", "Access to precise location"),
        entry("Location Coarse", "ACCESS_COARSE_LOCATION", "Access to approximate location"),
        entry("Microphone", "RECORD_AUDIO", "Access to device microphone"),
        entry("Phone State", "READ_PHONE_STATE", "Access to phone state information"),
        entry("Contacts", "READ_CONTACTS", "Access to device contacts"),
        entry("Calendar", "READ_CALENDAR", "Access to device calendar"),
        entry("SMS", "READ_SMS", "Access to SMS messages"),
        entry("Bluetooth", "BLUETOOTH", "Access to Bluetooth functionality"),
        entry("NFC", "NFC", "Access to NFC functionality"),
        entry("Vibration", "VIBRATE", "Access to vibration functionality"),
        entry("Wake Lock", "WAKE_LOCK", "Prevent device from sleeping"),
        entry("Background Location", "ACCESS_BACKGROUND_LOCATION", "Access location in background"),
        entry("Call Phone", "CALL_PHONE", "Make phone calls"),
        entry("Send SMS", "SEND_SMS", "Send SMS messages"),
        entry("Write Contacts", "WRITE_CONTACTS", "Modify contacts"),
        entry("Write Calendar", "WRITE_CALENDAR", "Modify calendar"),
        entry("Modify Audio Settings", "MODIFY_AUDIO_SETTINGS", "Modify audio settings"),
        entry("System Alert Window", "SYSTEM_ALERT_WINDOW", "Display windows over other apps"),
        entry("Request Install Packages", "REQUEST_INSTALL_PACKAGES", "Install applications"),
        entry("Access Media Location", "ACCESS_MEDIA_LOCATION", "Access media location metadata"),
        entry("Activity Recognition", "ACTIVITY_RECOGNITION", "Recognize physical activity"),
    };
}
