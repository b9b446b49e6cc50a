#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

// The five platform services the logic relies on. The program registers its implementations at
// start; the CLI uses the Qt Core ones; tests substitute their own.

class DocumentsFolderService
{
public:
    virtual ~DocumentsFolderService() = default;
    // No value when the platform has no Documents folder.
    virtual std::optional<QString> documentsFolder() = 0;
};

// A per-user key/value store for small texts (the backend session lives here).
class PreferencesStore
{
public:
    virtual ~PreferencesStore() = default;
    virtual std::optional<QString> value(const QString &key) = 0;
    virtual void setValue(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};

class FilePicker
{
public:
    virtual ~FilePicker() = default;
    // The chosen files (absolute paths); empty when the user cancels. The dialog's filter shows
    // `filterDescription` and accepts the extensions (without dots).
    virtual QCoro::Task<QStringList> pickFiles(QString title, QString filterDescription,
                                               QStringList extensions, bool multiple) = 0;
};

class ImagePicker
{
public:
    virtual ~ImagePicker() = default;
    // One existing image; no value when the user cancels.
    virtual QCoro::Task<std::optional<QString>> pickImage(QString filterDescription,
                                                          QStringList extensions) = 0;
};

class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    virtual bool openUrl(const QUrl &url) = 0;
};

// The registry of the services in use. Each slot may be empty when its registration failed.
class Platform
{
public:
    static DocumentsFolderService *documents();
    static PreferencesStore *preferences();
    static FilePicker *filePicker();
    static ImagePicker *imagePicker();
    static UrlOpener *urlOpener();

    static void setDocuments(std::unique_ptr<DocumentsFolderService> service);
    static void setPreferences(std::unique_ptr<PreferencesStore> service);
    static void setFilePicker(std::unique_ptr<FilePicker> service);
    static void setImagePicker(std::unique_ptr<ImagePicker> service);
    static void setUrlOpener(std::unique_ptr<UrlOpener> service);

    // Registers the Qt Core implementations of the Documents folder and the preferences store
    // where nothing is registered yet.
    static void registerCoreServices();
};

// The user's Documents folder; raises "Unable to get application documents directory".
QString documentsFolder();
