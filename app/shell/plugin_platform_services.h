/*
 * Each class implements one platform interface and keeps nothing but the engine pointer, so its
 * calls share no state of their own.
 */
#pragma once

#include "core/platform.h"

class EngineContext;

// The platform services that need the desktop, over the engine's plugins.

class PluginFilePicker : public FilePicker
{
public:
    explicit PluginFilePicker(EngineContext *engine) : m_engine(engine) {}
    QCoro::Task<QStringList> pickFiles(QString title, QString filterDescription,
                                       QStringList extensions, bool multiple) override;

private:
    // Not owned: the engine must still exist whenever a pick is started.
    EngineContext *m_engine;
};

class PluginImagePicker : public ImagePicker
{
public:
    explicit PluginImagePicker(EngineContext *engine) : m_engine(engine) {}
    QCoro::Task<std::optional<QString>> pickImage(QString filterDescription,
                                                  QStringList extensions) override;

private:
    EngineContext *m_engine;
};

class PluginUrlOpener : public UrlOpener
{
public:
    explicit PluginUrlOpener(EngineContext *engine) : m_engine(engine) {}
    bool openUrl(const QUrl &url) override;

private:
    // Not owned either. It is used within openUrl itself, so the engine must be alive at each
    // call.
    EngineContext *m_engine;
};
