#pragma once

// The platform's URL opener replaced by a recorder for as long as this object lives: every
// address the program asks to open is kept, in order, and nothing is opened.

#include "core/platform.h"

#include <QList>
#include <QUrl>

#include <memory>

class RecordingUrlOpener
{
public:
    RecordingUrlOpener() : m_opened(std::make_shared<QList<QUrl>>())
    {
        Platform::setUrlOpener(std::make_unique<Recorder>(m_opened));
    }
    ~RecordingUrlOpener() { Platform::setUrlOpener(nullptr); }
    RecordingUrlOpener(const RecordingUrlOpener &) = delete;
    RecordingUrlOpener &operator=(const RecordingUrlOpener &) = delete;

    const QList<QUrl> &opened() const { return *m_opened; }
    void clear() { m_opened->clear(); }

private:
    class Recorder : public UrlOpener
    {
    public:
        explicit Recorder(std::shared_ptr<QList<QUrl>> opened) : m_opened(std::move(opened)) {}
        bool openUrl(const QUrl &url) override
        {
            m_opened->append(url);
            return true;
        }

    private:
        std::shared_ptr<QList<QUrl>> m_opened;
    };

    std::shared_ptr<QList<QUrl>> m_opened;
};
