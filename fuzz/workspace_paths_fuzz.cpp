// Whatever name the explorer's "New File" and "Delete File" get, nothing outside the project
// folder is created or removed, and both steps end idle.
#include "workspace/workspace_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// Feeds one arbitrary name to createFile and deleteFile in a real temporary folder, then checks
// that the project's parent still holds exactly its two entries. The reporter drops all text and
// keeps the busy flag, which must be off after the calls. The root folder lasts across runs, while
// the project is rebuilt in each.
struct QuietReporter : WorkspaceReporter
{
    void setStatus(const QString &) override {}
    void appendTerminal(const QString &) override {}
    void setBusy(bool on) override { m_busy = on; }
    bool busy() const override { return m_busy; }
    bool m_busy = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir root;
    static const QString project = root.filePath(QStringLiteral("project"));
    static const QString sentinel = root.filePath(QStringLiteral("outside.txt"));
    QDir(project).removeRecursively();
    QDir().mkpath(project + QStringLiteral("/lib"));
    if (!QFileInfo::exists(sentinel)) {
        QFile file(sentinel);
        file.open(QIODevice::WriteOnly);
    }

    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QuietReporter reporter;
    WorkspaceFiles files(reporter);
    files.setProjectFolder(project);
    files.createFile(name);
    files.deleteFile(name);
    // Starting below lib, "../../outside.txt" would climb past the project and reach the sentinel.
    files.deleteFile(QStringLiteral("lib/") + name);
    if (reporter.busy())
        std::abort();

    // Hidden entries count too, and QDir's default order by name puts outside.txt before project,
    // as the comparison needs.
    const QStringList rootEntries =
        QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (rootEntries != QStringList{QStringLiteral("outside.txt"), QStringLiteral("project")})
        std::abort();
    return 0;
}
