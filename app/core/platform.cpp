/*
 * Holds one process-wide slot for each platform service. The setters take ownership and the
 * getters lend a raw pointer, null while the slot is empty. registerCoreServices() fills only the
 * documents and preferences slots, and only if they are free, so a service set earlier stays.
 * documentsFolder() asks its slot anew at each call and turns both a missing service and a missing
 * folder into a Failure.
 */
#include "platform.h"

#include "errors.h"
#include "preferences_file.h"
#include "user_folders.h"

namespace {

struct Registry
{
    std::unique_ptr<DocumentsFolderService> documents;
    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<FilePicker> filePicker;
    std::unique_ptr<ImagePicker> imagePicker;
    std::unique_ptr<UrlOpener> urlOpener;
};

// Built on first use, so it is ready even if a service is registered during static initialisation
// elsewhere.
Registry &registry()
{
    static Registry instance;
    return instance;
}

class StandardDocumentsFolder : public DocumentsFolderService
{
public:
    std::optional<QString> documentsFolder() override
    {
        const QString path = UserFolders::documents();
        // UserFolders reports a missing folder as an empty path; the interface expresses that as
        // no value.
        if (path.isEmpty())
            return std::nullopt;
        return path;
    }
};

} // namespace

// The registry keeps ownership, and the pointer dangles once setDocuments() replaces the service,
// so fetch it again rather than store it. The other getters work the same way.
DocumentsFolderService *Platform::documents()
{
    return registry().documents.get();
}
PreferencesStore *Platform::preferences()
{
    return registry().preferences.get();
}
FilePicker *Platform::filePicker()
{
    return registry().filePicker.get();
}
ImagePicker *Platform::imagePicker()
{
    return registry().imagePicker.get();
}
UrlOpener *Platform::urlOpener()
{
    return registry().urlOpener.get();
}

// Destroys the service held before, if there was one; a null pointer empties the slot.
void Platform::setDocuments(std::unique_ptr<DocumentsFolderService> s)
{
    registry().documents = std::move(s);
}
void Platform::setPreferences(std::unique_ptr<PreferencesStore> s)
{
    registry().preferences = std::move(s);
}
void Platform::setFilePicker(std::unique_ptr<FilePicker> s)
{
    registry().filePicker = std::move(s);
}
void Platform::setImagePicker(std::unique_ptr<ImagePicker> s)
{
    registry().imagePicker = std::move(s);
}
void Platform::setUrlOpener(std::unique_ptr<UrlOpener> s)
{
    registry().urlOpener = std::move(s);
}

void Platform::registerCoreServices()
{
    if (!registry().documents)
        setDocuments(std::make_unique<StandardDocumentsFolder>());
    if (!registry().preferences)
        setPreferences(std::make_unique<PreferencesFile>(PreferencesFile::defaultPath()));
}

QString documentsFolder()
{
    auto *service = Platform::documents();
    std::optional<QString> folder = service ? service->documentsFolder() : std::nullopt;
    if (!folder)
        throw Failure(QStringLiteral("Unable to get application documents directory"));
    return *folder;
}
