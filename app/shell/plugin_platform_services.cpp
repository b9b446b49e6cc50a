/*
 * Carries out file, image and URL requests as method calls on engine plugins. Both pickers go
 * through openFiles, which awaits the reply and turns a failed one into an exception. The URL
 * opener calls the engine directly, since its interface returns a plain bool and cannot wait.
 */
#include "plugin_platform_services.h"

#include "plugin_call.h"

#include "core/errors.h"
#include "engine_context.h"
#include "plugin_channels.h"

#include <QVariantMap>

#include <memory>

namespace {

// Braced lists and QStringLiteral stay outside the coroutines: GCC 12 cannot compile them there.
QVariantMap openFilesArguments(const QString &title, const QString &filterDescription,
                               const QStringList &extensions, bool multiple)
{
    return {{QStringLiteral("title"), title},
            {QStringLiteral("filterDescription"), filterDescription},
            {QStringLiteral("extensions"), extensions},
            {QStringLiteral("multiple"), multiple}};
}

// The parameters are taken by value because a coroutine may resume after the caller's arguments
// are gone. An exception thrown here is kept in the task and reaches whoever awaits it.
QCoro::Task<QStringList> openFiles(EngineContext *engine, QString title, QString filterDescription,
                                   QStringList extensions, bool multiple)
{
    const PluginReply reply = co_await callPlugin(
        engine, QString::fromLatin1(PluginChannels::fileSelector), QString::fromLatin1("openFiles"),
        openFilesArguments(title, filterDescription, extensions, multiple));
    // The error code stands in when the plugin gave no message, so the failure has some text where
    // either is present.
    if (!reply.ok())
        throw Failure(reply.errorMessage.isEmpty() ? reply.errorCode : reply.errorMessage);
    co_return reply.value.toStringList();
}

QString imageDialogTitle()
{
    return QStringLiteral("Select an image");
}

} // namespace

QCoro::Task<QStringList> PluginFilePicker::pickFiles(QString title, QString filterDescription,
                                                     QStringList extensions, bool multiple)
{
    co_return co_await openFiles(m_engine, title, filterDescription, extensions, multiple);
}

QCoro::Task<std::optional<QString>> PluginImagePicker::pickImage(QString filterDescription,
                                                                 QStringList extensions)
{
    const QStringList files =
        co_await openFiles(m_engine, imageDialogTitle(), filterDescription, extensions, false);
    // A reply without files becomes nullopt, so callers need not check for an empty path.
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

// Returns true only if the launcher has answered by the time invokeMethod returns, without an
// error and with a value that converts to true.
bool PluginUrlOpener::openUrl(const QUrl &url)
{
    // The launcher answers before the call returns; a late answer finds only the shared flag.
    auto opened = std::make_shared<bool>(false);
    // The fully encoded form keeps the address valid as plain text: a space in a path travels as
    // "%20".
    m_engine->invokeMethod(
        QString::fromLatin1(PluginChannels::urlLauncher), QStringLiteral("launch"),
        QVariantMap{{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}},
        [opened](const PluginReply &reply) { *opened = reply.ok() && reply.value.toBool(); });
    return *opened;
}
