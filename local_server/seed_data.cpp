/*
 * Fills the store with its starting rows and can run again on one that already has them. apply
 * works under the store's lock and in one transaction: first the settings, then the build counter,
 * then the ready-made apps. Existing rows are kept or refreshed by kind; an app's thumbnail is
 * refreshed just when it still ends in this server's path for it. Addresses are built from
 * baseUrl, so that must be set before apply runs.
 */
#include "seed_data.h"

#include "storage_objects.h"
#include "time_text.h"

namespace {

// The description goes into the template column named code. The slug is stored in no column of its
// own and serves to build the thumbnail's path.
struct ReadyMadeApp
{
    const char *slug;
    const char *name;
    const char *features;
    const char *description;
};

// apply finds an app by its name. Renaming an entry here therefore adds a second row to a database
// that was already seeded, and changed features or descriptions do not reach existing rows.
const ReadyMadeApp kApps[] = {
    {"habit-tracker", "Habit Tracker", "Daily check-ins, Streaks, Reminders, Weekly chart",
     "A habit tracker. The home screen lists the user's habits, each with a check box for today "
     "and "
     "the current streak in days. A floating button adds a habit with a name, an icon and an "
     "optional "
     "daily reminder time. Tapping a habit opens its history as a month calendar with the done "
     "days "
     "marked, and a bar chart of the last seven days. Habits and check-ins are kept on the device "
     "with "
     "shared preferences. Material 3 design with a teal colour scheme and large, friendly type."},
    {"expense-splitter", "Expense Splitter", "Groups, Shared expenses, Balances, Settle up",
     "An app for splitting shared expenses among friends. The user creates groups (a trip, a flat) "
     "and "
     "adds members by name. Each expense has a description, an amount, who paid and who shares it "
     "(equally by default). The group screen shows the list of expenses and each member's balance "
     "in "
     "green or red, and a Settle Up screen suggests the fewest payments that clear all balances. "
     "Data is "
     "kept on the device. Blue Material 3 theme, amounts with two decimals."},
    {"recipe-box", "Recipe Box", "Recipe list, Ingredient checklist, Step timers, Favourites",
     "A personal recipe book. The home screen shows recipes as cards with a title, cooking time "
     "and a "
     "favourite star, with a search field and a filter for favourites. A recipe screen lists the "
     "ingredients as a checklist and the steps one by one; a step may carry a timer that counts "
     "down "
     "with a notification sound. Users can add and edit recipes in a form. Warm amber colours, "
     "data "
     "stored on the device."},
    {"workout-timer", "Workout Timer", "Interval presets, Round counter, Sound cues, Dark mode",
     "An interval training timer. The user picks or creates a preset with work time, rest time and "
     "the "
     "number of rounds. The timer screen shows a large circular countdown, the current round, and "
     "whether it is work or rest in different colours, with a short beep at each change and a "
     "longer "
     "one at the end. Buttons pause, resume and skip. Presets are saved on the device. Dark theme "
     "with "
     "red accents."},
    {"reading-list", "Reading List", "Book shelf, Reading progress, Notes, Search",
     "A reading list for books. Books have a title, author, total pages and a status: want to "
     "read, "
     "reading or finished. The home screen has three tabs for the statuses. A book screen shows a "
     "progress bar from the current page, lets the user update the page, and keeps short notes "
     "with "
     "dates. A search field filters by title or author. Purple Material 3 theme, data on the "
     "device."},
    {"plant-care", "Plant Care", "Plant profiles, Watering schedule, Reminders, Photo journal",
     "A house plant care app. Each plant has a name, a species, a room and a watering interval in "
     "days. "
     "The home screen lists plants sorted by the next watering date, with overdue plants "
     "highlighted; a "
     "tap marks a plant as watered today. A plant screen shows the watering history and a photo "
     "journal "
     "where the user adds pictures from the gallery with a date. Green colour scheme, data on the "
     "device."},
};

constexpr const char *kTutorialVideo = "https://www.youtube.com/@flutterdev";
// The generate function holds the real key; this row only has to exist and be text.
constexpr const char *kApiKeyPlaceholder = "held-by-the-backend";

} // namespace

namespace SeedData {

// The path brings its own leading slash, so baseUrl must end without one.
std::string generateUrl(const ServerContext &context)
{
    return context.baseUrl + "/functions/v1/generate";
}

void apply(ServerContext &context)
{
    Store &store = context.store;
    auto lock = store.lock();
    Store::Transaction transaction(store);

    // Inserts a setting or, if the name is taken, either overwrites its value (refresh) or leaves
    // the row alone. In the SQL, excluded.value is the value that the conflicting insert brought.
    // Name and value are bound as parameters; just the fixed ending of the statement is chosen
    // here.
    const auto setting = [&](const char *name, const std::string &value, bool refresh) {
        store.execute(
            std::string(
                "INSERT INTO \"Important\" (name, value) VALUES (?, ?) ON CONFLICT(name) DO ") +
                (refresh ? "UPDATE SET value = excluded.value" : "NOTHING"),
            {std::string(name), value});
    };
    // Not refreshed, so a later edit of this row survives the next run; the same holds for "video"
    // below.
    setting("apiKey", kApiKeyPlaceholder, false);
    setting("apiUrl", generateUrl(context), true);
    // The function takes the credit, so the program must not take one too.
    setting("creditsCharged", "server", true);
    setting("version", QUELVO_BACKEND_VERSION, true);
    setting("video", kTutorialVideo, false);

    // Zero is written just where the row is missing, so a count of 12 is still 12 after the next
    // start.
    store.execute(
        "INSERT INTO analytics (name, value) VALUES ('appBuild', 0) ON CONFLICT(name) DO NOTHING");

    // Taken once, so that the apps added in one run carry the same time.
    const std::string createdAt = isoTimeOffset(nowSeconds());
    for (const ReadyMadeApp &app : kApps) {
        const std::string thumbnail = context.baseUrl + StorageObjects::thumbnailPath(app.slug);
        // The leading % lets any address stand before the path. A thumbnail saved under port 5000
        // is thus recognised and moved to port 6000, while one that was changed to a different
        // path is not touched.
        const std::string pattern = "%" + StorageObjects::thumbnailPath(app.slug);
        if (store.query("SELECT 1 FROM template WHERE name = ?", {std::string(app.name)}).empty()) {
            store.execute("INSERT INTO template (name, code, features, thumbnail, created_at) "
                          "VALUES (?, ?, ?, ?, ?)",
                          {std::string(app.name), std::string(app.description),
                           std::string(app.features), thumbnail, createdAt});
        } else {
            store.execute("UPDATE template SET thumbnail = ? WHERE name = ? AND thumbnail LIKE ?",
                          {thumbnail, std::string(app.name), pattern});
        }
    }
    // An exception in any step above skips this commit, so settings and apps are committed
    // together.
    transaction.commit();
}

} // namespace SeedData
