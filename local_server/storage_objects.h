#pragma once

#include <optional>
#include <string>

struct StorageObject
{
    std::string bytes;
    std::string contentType;
};

// The few files of the storage service: the logo (bucket "app", reached by a signed URL) and
// the template thumbnails (public bucket "thumbnails"). All of them are our own drawings.
namespace StorageObjects {

const std::string &logoPath(); // "app/new logo.png"
std::optional<StorageObject> signedObject(const std::string &path);
std::optional<StorageObject> publicObject(const std::string &path);
// The server-relative address of a thumbnail.
std::string thumbnailPath(const std::string &slug);

} // namespace StorageObjects
