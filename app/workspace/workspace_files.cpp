/*
 * Lists a project's folder as a tree and opens, saves, creates and deletes files in it by relative
 * path. loadTree and reloadTreeIfChanged both store what buildTree returns, the first with status
 * and terminal lines, the second silently and only when something differs. openFile reports its
 * own failures, saveFile throws them to its caller, and createFile and deleteFile pass their work
 * to runStep, which reports what that work throws and reloads the tree after a success. Paths are
 * joined to m_projectFolder, so the folder must be set before any of this is useful.
 */
#include "workspace_files.h"

#include "core/errors.h"
#include "core/files.h"
#include "projects/parent_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// The lower-cased extension with its dot, the key of the tables below: "lib/Main.DART" gives
// ".dart" and "a.tar.gz" gives ".gz".
QString extensionOf(const QString &path)
{
    const QString name = path.section(u'/', -1).section(u'\\', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at index 0 starts a hidden file's name, not an extension: ".gitignore" gives an empty
    // string, as a name without a dot does.
    if (dot <= 0)
        return {};
    return name.mid(dot).toLower();
}

QString fileNameOf(const std::filesystem::path &path)
{
#ifdef _WIN32
    return QString::fromStdWString(path.filename().native());
#else
    // decodeName undoes the encodeName that buildTree applies to the root, so names outside ASCII
    // come back as Qt wrote them.
    return QFile::decodeName(QByteArray::fromStdString(path.filename().native()));
#endif
}

[[noreturn]] void throwListingError(const QString &folder, const std::error_code &error)
{
    throw FileSystemError(QStringLiteral("Directory listing failed"), folder,
                          QString::fromStdString(error.message()));
}

// Hidden entries and tool output never reach the explorer.
bool isSkipped(const QString &name, bool isDirectory)
{
    // The "build" rule is for folders: a plain file of that name is still listed.
    return name.startsWith(u'.') || (isDirectory && name == u"build");
}

// Lists one folder and calls itself for each real subfolder. An exception at any depth ends the
// whole listing, so callers get a complete tree or none.
QList<FileTreeEntry> treeOf(const std::filesystem::path &folder, const QString &relFolder)
{
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error)
        throwListingError(QString::fromStdU16String(folder.u16string()), error);
    QList<FileTreeEntry> entries;
    // Stepping the iterator throws when reading on fails; loadTree and reloadTreeIfChanged catch
    // it as a std::exception.
    for (const std::filesystem::directory_entry &item : it) {
        const QString name = fileNameOf(item.path());
        // A link to a folder is shown but not followed, so a link loop cannot hang the load.
        const bool link = item.is_symlink(error);
        // This test follows links, so a link to a folder counts as a folder here and gets its
        // icon, but no children below. A broken link is neither a folder nor a regular file and is
        // left out.
        const bool isDirectory = item.is_directory(error);
        if (!isDirectory && !item.is_regular_file(error))
            continue;
        if (isSkipped(name, isDirectory))
            continue;
        FileTreeEntry entry;
        entry.name = name;
        // Joined with a forward slash on each platform: "main.dart" in "lib" becomes
        // "lib/main.dart", while an entry of the root keeps its bare name.
        entry.relPath = relFolder.isEmpty() ? name : relFolder + u'/' + name;
        entry.isDirectory = isDirectory;
        if (isDirectory) {
            entry.icon = WorkspaceFiles::folderIcon(name);
            if (!link)
                entry.children = treeOf(item.path(), entry.relPath);
        } else {
            entry.icon = WorkspaceFiles::fileIcon(name);
        }
        entries.append(std::move(entry));
    }
    // The order in which a disk lists its entries is not fixed. Sorting makes two listings of the
    // same files equal, which sameTree needs, since it compares by position. Folders come first;
    // names compare by character code, so "Zoo" stands before "app".
    std::sort(entries.begin(), entries.end(), [](const FileTreeEntry &a, const FileTreeEntry &b) {
        if (a.isDirectory != b.isDirectory)
            return a.isDirectory;
        return a.name < b.name;
    });
    return entries;
}

// Whether a path given as text stays inside the folder it is joined to.
bool staysInside(const QString &relative)
{
    // An empty path would name the folder itself. The slash tests refuse a leading separator of
    // either kind, whether or not the platform calls such a path absolute.
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.startsWith(u'/') ||
        relative.startsWith(u'\\'))
        return false;
    // Backslashes count as separators everywhere, so "a\..\b" is refused on Linux too. Any ".."
    // part is refused even where the path would end up inside again, and a colon rules out drive
    // names such as "C:x". The test looks at the text alone and never at the disk.
    const QStringList parts = QString(relative).replace(u'\\', u'/').split(u'/');
    return std::none_of(parts.begin(), parts.end(),
                        [](const QString &part) { return part == u".." || part.contains(u':'); });
}

// The characters of fileName that no file name may hold, each once, space-separated: Windows
// refuses these (and control characters) in every name, and a project may move there.
QString forbiddenCharacters(const QString &fileName)
{
    // "a?b*c?.dart" gives "? *", and a line feed is shown as "U+000a" because it could not be read
    // in a message. Slashes are not looked for: the name may lead into a subfolder, and
    // staysInside judges its parts.
    QStringList held;
    for (const QChar c : fileName) {
        QString shown;
        if (c.unicode() < 0x20)
            shown = QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else if (QStringView(u"<>:\"|?*").contains(c))
            shown = c;
        if (!shown.isEmpty() && !held.contains(shown))
            held << shown;
    }
    return held.join(u' ');
}

} // namespace

WorkspaceFiles::WorkspaceFiles(WorkspaceReporter &reporter, QObject *parent)
    : QObject(parent), m_reporter(reporter)
{
}

// A plain join that checks nothing; createFile and deleteFile call staysInside on the path before
// they come here.
QString WorkspaceFiles::filePath(const QString &relPath) const
{
    return m_projectFolder + u'/' + relPath;
}

// Returns quietly when ParentFolders finds no problem and throws otherwise. It has to run before
// the disk is touched, since the refusal is about changes that could not be undone.
void WorkspaceFiles::refuseUnusableParents(const QString &relPath) const
{
    if (const auto problem = ParentFolders::problem(m_projectFolder, relPath))
        throw Failure::input(QStringLiteral("Refused: ") + *problem +
                             QStringLiteral(", and the history cannot undo what is done there"));
}

QList<FileTreeEntry> WorkspaceFiles::buildTree(const QString &folder)
{
#ifdef _WIN32
    const std::filesystem::path root(folder.toStdWString());
#else
    const std::filesystem::path root(QFile::encodeName(folder).toStdString());
#endif
    return treeOf(root, QString());
}

// On either failure m_entries keeps the earlier tree and treeChanged is not emitted. After a
// success the signal comes even when the tree is the same as before.
bool WorkspaceFiles::loadTree()
{
    if (!QFileInfo(m_projectFolder).isDir()) {
        const QString shown = QDir::toNativeSeparators(m_projectFolder);
        m_reporter.setErrorStatus(QStringLiteral("Project directory not found: ") + shown);
        m_reporter.appendTerminal(QStringLiteral("\n> Error: Project directory not found: ") +
                                  shown + u'\n');
        return false;
    }
    try {
        // The assignment happens after buildTree has returned, so an exception leaves the old
        // entries whole.
        m_entries = buildTree(m_projectFolder);
    } catch (const std::exception &error) {
        const QString failure = errorString(error);
        m_reporter.setErrorStatus(QStringLiteral("Error loading project structure: ") + failure);
        m_reporter.appendTerminal(QStringLiteral("\n> Error loading project structure: ") +
                                  failure + u'\n');
        return false;
    }
    Q_EMIT treeChanged();
    m_reporter.appendTerminal(QStringLiteral("\n> Project structure loaded successfully\n"));
    return true;
}

// The file's text, or nothing with the reason in failure, which may be null and is left untouched
// on success. Each outcome writes a terminal line, so callers need not report it again.
std::optional<QString> WorkspaceFiles::openFile(const QString &relPath, QString *failure)
{
    const QString path = filePath(relPath);
    QString status;
    bool isFailure = true;
    if (!QFileInfo::exists(path)) {
        status = QStringLiteral("File not found: ") + relPath;
        m_reporter.appendTerminal(QStringLiteral("\n> Error: ") + status + u'\n');
    } else {
        try {
            const QByteArray bytes = readFileBytes(path);
            if (std::optional<QString> text = decodeUtf8(bytes)) {
                m_reporter.appendTerminal(QStringLiteral("\n> Loaded file: ") + relPath + u'\n');
                // A failure of an earlier file is no longer the last thing that happened.
                if (m_loadFailureShown)
                    m_reporter.setStatus(QStringLiteral("Loaded file: ") + relPath);
                // Ordinary loads leave the status alone. Open a missing file, then two good ones:
                // the first good one replaces the error with "Loaded file: ...", and the second
                // writes to the terminal only.
                m_loadFailureShown = false;
                return text;
            }
            // Not the disk's failure: the file is fine, only not text the editor can hold.
            status = notTextReason(relPath, bytes);
            isFailure = false;
        } catch (const std::exception &error) {
            status = QStringLiteral("Error loading file: ") + errorString(error);
        }
        m_reporter.appendTerminal(QStringLiteral("\n> ") + status + u'\n');
    }
    // A file that is not text gets a normal status, while a missing or unreadable one gets an
    // error status.
    if (isFailure)
        m_reporter.setErrorStatus(status);
    else
        m_reporter.setStatus(status);
    // Set for files that are not text as well, so the next file that loads replaces that message
    // too.
    m_loadFailureShown = true;
    if (failure)
        *failure = status;
    return std::nullopt;
}

// Meant for bytes that decodeUtf8 has already refused, as openFile and followDisk do: it chooses
// between two reasons and does not itself test for UTF-8.
QString WorkspaceFiles::notTextReason(const QString &relPath, const QByteArray &bytes)
{
    // Git's test for a binary file looks for a zero byte near the start; control characters
    // that text never holds say so too (a PNG's signature has one before its first zero).
    const QByteArrayView head =
        QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), 8000));
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would pass
    // as control characters: Latin-1's 0xE9 would make a text look binary. Tab, the line and page
    // breaks and escape (terminal colours) are allowed.
    const bool binary = std::any_of(head.begin(), head.end(), [](char c) {
        return uchar(c) < 0x20 && !QByteArrayView("\t\n\v\f\r\x1b").contains(c);
    });
    if (binary)
        return relPath + QStringLiteral(" is not a text file (an image or other binary data): "
                                        "the editor opens text files only");
    return relPath + QStringLiteral(" is not UTF-8 text (another encoding, such as Latin-1): "
                                    "the editor opens UTF-8 text only, so nothing of it is "
                                    "changed");
}

namespace {

// QList's own comparison cannot see through an entry that holds a list of entries.
bool sameTree(const QList<FileTreeEntry> &a, const QList<FileTreeEntry> &b)
{
    // With both ends given, lists of different lengths are unequal instead of being read past the
    // end. The comparison goes down into the children, so a change deep in the tree counts.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const FileTreeEntry &x, const FileTreeEntry &y) {
                          return x.name == y.name && x.relPath == y.relPath && x.icon == y.icon &&
                                 x.isDirectory == y.isDirectory && sameTree(x.children, y.children);
                      });
}

} // namespace

void WorkspaceFiles::reloadTreeIfChanged()
{
    if (!QFileInfo(m_projectFolder).isDir())
        return;
    QList<FileTreeEntry> tree;
    try {
        tree = buildTree(m_projectFolder);
    } catch (const std::exception &) {
        // The explorer's "Refresh" reports it; here the old tree stays.
        return;
    }
    // An unchanged tree sends no signal, so views are not told to rebuild after an operation that
    // added, removed or renamed nothing. A change of a file's contents alone does not show here.
    if (sameTree(tree, m_entries))
        return;
    m_entries = std::move(tree);
    Q_EMIT treeChanged();
}

// Returns the line to report, or throws a Failure that starts with "Error saving file: "; it
// reports nothing itself. With mustExist false, a missing file may be created in a folder that
// exists.
QString WorkspaceFiles::saveFile(const QString &relPath, const QString &text, bool mustExist) const
{
    const QString path = filePath(relPath);
    try {
        // Checked before the write, which would otherwise bring a deleted file back.
        if (mustExist && !QFileInfo(path).isFile())
            throw Failure(relPath +
                          QStringLiteral(" no longer exists: it was deleted after it was opened"));
        // The folder must exist already: a save never creates one.
        if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
            throw FileSystemError(QStringLiteral("Cannot open file"), path,
                                  QStringLiteral("No such file or directory"));
        writeUtf8FileAtomically(path, text);
    } catch (const std::exception &error) {
        throw Failure(QStringLiteral("Error saving file: ") + errorString(error));
    }
    return QStringLiteral("File saved: ") + relPath;
}

QString WorkspaceFiles::newFileText()
{
    return QStringLiteral("import 'package:flutter/material.dart';\n\n// Your code here\n");
}

// The common frame of creating and deleting: busy, the start lines, the work, the end lines, then
// busy cleared. The work signals failure by throwing, and what it throws as a std::exception ends
// here as the step's failed status and a terminal line; the caller sees just false.
bool WorkspaceFiles::runStep(const FileStep &step, const QString &subject,
                             const std::function<void()> &work)
{
    m_reporter.setBusy(true);
    m_reporter.setStatus(step.runningStatus);
    m_reporter.appendTerminal(QStringLiteral("\n> ") + step.startLine + subject + u'\n');
    bool done = false;
    try {
        work();
        done = true;
    } catch (const std::exception &error) {
        m_reporter.setErrorStatus(step.failedStatus);
        m_reporter.appendTerminal(QStringLiteral("> Error: ") + errorString(error) + u'\n');
    }
    // The tree is reloaded after the done message, so a reload that fails puts its own error in
    // the status. The step still returns true, because the file work itself was done.
    if (done) {
        m_reporter.setStatus(step.doneMessage);
        m_reporter.appendTerminal(QStringLiteral("> ") + step.doneMessage + u'\n');
        loadTree();
    }
    // Cleared after the reload, so the workspace stays busy until the tree shows the change.
    m_reporter.setBusy(false);
    return done;
}

// The name is relative to lib, unlike deleteFile's path, which starts at the project folder:
// "home.dart" becomes "lib/home.dart".
bool WorkspaceFiles::createFile(const QString &fileName)
{
    static const FileStep step{
        QStringLiteral("Creating new file..."), QStringLiteral("Creating new file: "),
        QStringLiteral("File created successfully"), QStringLiteral("Error creating file")};
    return runStep(step, fileName, [&] {
        // The checks run from the name's text to the disk, and the first that fails gives the
        // message. "../x.dart" passes this one and is refused by staysInside; "C:x.dart" already
        // stops here at its colon.
        if (const QString held = forbiddenCharacters(fileName); !held.isEmpty())
            throw Failure::input(QStringLiteral("File name has characters a file name cannot "
                                                "hold (") +
                                 held + QStringLiteral("): ") + fileName);
        if (!staysInside(fileName))
            throw Failure::input(QStringLiteral("File name leaves the lib folder: ") + fileName);
        refuseUnusableParents(QStringLiteral("lib/") + fileName);
        const QString path = filePath(QStringLiteral("lib/") + fileName);
        // True for a folder of that name as well, so neither a file nor a folder is taken for a
        // free name.
        if (QFileInfo::exists(path))
            throw Failure::input(QStringLiteral("File already exists"));
        writeUtf8FileAtomically(path, newFileText());
    });
}

bool WorkspaceFiles::deleteFile(const QString &relPath)
{
    static const FileStep step{
        QStringLiteral("Deleting file..."), QStringLiteral("Deleting file: "),
        QStringLiteral("File deleted successfully"), QStringLiteral("Error deleting file")};
    return runStep(step, relPath, [&] {
        if (!staysInside(relPath))
            throw Failure::input(QStringLiteral("Path leaves the project folder: ") + relPath);
        refuseUnusableParents(relPath);
        const QString path = filePath(relPath);
        // A folder is refused here too, so this deletes single files and never a tree.
        if (!QFileInfo(path).isFile())
            throw Failure(QStringLiteral("File does not exist"));
        // A QFile object rather than the static remove, because its errorString gives the reason
        // for the message.
        QFile file(path);
        if (!file.remove())
            throw FileSystemError(QStringLiteral("Cannot delete file"), path, file.errorString());
    });
}

// Looks at the extension alone: "CMakeLists.txt" is "txt", ".h" counts as C++, and a name without
// a known extension, such as "Podfile", falls back to "plaintext".
QString WorkspaceFiles::languageOf(const QString &path)
{
    static const QHash<QString, QString> languages{
        {QStringLiteral(".dart"), QStringLiteral("dart")},
        {QStringLiteral(".txt"), QStringLiteral("txt")},
        {QStringLiteral(".java"), QStringLiteral("java")},
        {QStringLiteral(".kt"), QStringLiteral("kotlin")},
        {QStringLiteral(".swift"), QStringLiteral("swift")},
        {QStringLiteral(".js"), QStringLiteral("javascript")},
        {QStringLiteral(".json"), QStringLiteral("json")},
        {QStringLiteral(".yml"), QStringLiteral("yaml")},
        {QStringLiteral(".yaml"), QStringLiteral("yaml")},
        {QStringLiteral(".md"), QStringLiteral("markdown")},
        {QStringLiteral(".xml"), QStringLiteral("xml")},
        {QStringLiteral(".html"), QStringLiteral("html")},
        {QStringLiteral(".css"), QStringLiteral("css")},
        {QStringLiteral(".cpp"), QStringLiteral("cpp")},
        {QStringLiteral(".c"), QStringLiteral("c")},
        {QStringLiteral(".h"), QStringLiteral("cpp")},
        {QStringLiteral(".sh"), QStringLiteral("bash")},
        {QStringLiteral(".properties"), QStringLiteral("properties")},
    };
    return languages.value(extensionOf(path), QStringLiteral("plaintext"));
}

// Extensions are compared in lower case, so "Logo.PNG" gets the image icon. Keys added here need
// the leading dot and lower case, or they never match.
FileIcon WorkspaceFiles::fileIcon(const QString &name)
{
    static const QHash<QString, FileIcon> icons{
        {QStringLiteral(".dart"), FileIcon::SourceCode},
        {QStringLiteral(".xml"), FileIcon::SourceCode},
        {QStringLiteral(".txt"), FileIcon::PlainText},
        {QStringLiteral(".ttf"), FileIcon::PlainText},
        {QStringLiteral(".otf"), FileIcon::PlainText},
        {QStringLiteral(".yml"), FileIcon::Settings},
        {QStringLiteral(".yaml"), FileIcon::Settings},
        {QStringLiteral(".md"), FileIcon::Document},
        {QStringLiteral(".json"), FileIcon::Data},
        {QStringLiteral(".png"), FileIcon::Image},
        {QStringLiteral(".jpg"), FileIcon::Image},
        {QStringLiteral(".jpeg"), FileIcon::Image},
        {QStringLiteral(".gif"), FileIcon::Image},
        {QStringLiteral(".svg"), FileIcon::Image},
        {QStringLiteral(".cpp"), FileIcon::NativeSource},
        {QStringLiteral(".c"), FileIcon::NativeSource},
        {QStringLiteral(".h"), FileIcon::NativeSource},
        {QStringLiteral(".gradle"), FileIcon::BuildScript},
    };
    return icons.value(extensionOf(name), FileIcon::GenericFile);
}

// Matches the exact name, case included: "lib" has its own icon and "Lib" the general one. treeOf
// passes the bare name, so a "test" folder gets the test icon at any depth.
FileIcon WorkspaceFiles::folderIcon(const QString &name)
{
    static const QHash<QString, FileIcon> icons{
        {QStringLiteral("lib"), FileIcon::LibFolder},
        {QStringLiteral("assets"), FileIcon::AssetsFolder},
        {QStringLiteral("test"), FileIcon::TestFolder},
        {QStringLiteral("android"), FileIcon::AndroidFolder},
        {QStringLiteral("ios"), FileIcon::IosFolder},
        {QStringLiteral("web"), FileIcon::WebFolder},
        {QStringLiteral("windows"), FileIcon::WindowsFolder},
        {QStringLiteral("macos"), FileIcon::MacosFolder},
        {QStringLiteral("linux"), FileIcon::LinuxFolder},
    };
    return icons.value(name, FileIcon::Folder);
}
