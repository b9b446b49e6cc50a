/*
 * Builds the explorer's tree from nested widgets: an opened folder has a holder for its children
 * right below its own row, in the same layout. Paths tie it together: m_rows finds a row's widget
 * and m_folders a folder's state, and a path found in m_folders makes a click toggle instead of
 * emitting fileClicked. setEntries drops both hashes and fills a new body through the recursive
 * addRows; toggle calls addRows later for folders not opened before. Both then apply the stored
 * selection again, since new rows start unselected.
 */
#include "screens/workspace/file_tree_view.h"

#include "screens/widgets/key_activation.h"
#include "screens/widgets/screen_style.h"
#include "screens/workspace/file_icons.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kTreeIndent = 16;
constexpr int kTreeRowHeight = 26;
} // namespace

// One row; a click on it (not on its delete button) goes to the view.
class FileTreeRow : public QFrame
{
public:
    FileTreeRow(const FileTreeEntry &entry, int depth, FileTreeView *view)
        : m_relPath(entry.relPath), m_view(view)
    {
        setObjectName(entry.isDirectory ? QStringLiteral("folderRow") : QStringLiteral("fileRow"));
        setAttribute(Qt::WA_StyledBackground);
        // The style sheet lights the row under the pointer.
        setAttribute(Qt::WA_Hover);
        setProperty("relPath", entry.relPath);
        setProperty("selected", false);
        setFixedHeight(kTreeRowHeight);
        setCursor(Qt::PointingHandCursor);
        auto *layout = new QHBoxLayout(this);
        // The indent is the row's left margin: depth 0 gives 16 pixels, depth 2 gives 16 * 3 = 48.
        layout->setContentsMargins(kTreeIndent * (depth + 1), 0, 4, 0);
        layout->setSpacing(6);
        auto *icon = new QLabel;
        icon->setPixmap(FileIcons::icon(entry.icon).pixmap(16, 16));
        layout->addWidget(icon);
        auto *name = new QLabel(entry.name);
        // A file name may hold characters that look like markup; as plain text they are shown
        // literally.
        name->setTextFormat(Qt::PlainText);
        // With its width hint ignored, a long name can't widen the row; the stretch gives it
        // whatever the icon and button leave.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(name, 1);
        if (!entry.isDirectory) {
            auto *remove = new QPushButton;
            remove->setObjectName(QStringLiteral("deleteFile"));
            remove->setIcon(
                materialIcon(QStringLiteral("delete_outline"), Theme::Workspace::dimText));
            remove->setIconSize(QSize(16, 16));
            remove->setToolTip(QStringLiteral("Delete File"));
            remove->setAccessibleName(QStringLiteral("Delete File"));
            remove->setCursor(Qt::PointingHandCursor);
            // Delete on the focused row does the same: one Tab stop per row is enough.
            remove->setFocusPolicy(Qt::NoFocus);
            ScreenStyle::setRole(remove, ScreenStyle::ButtonRole::Icon);
            layout->addWidget(remove);
            // The lambda needs its own copy, because `entry` is a reference that may be gone when
            // the click comes.
            const QString relPath = entry.relPath;
            QObject::connect(remove, &QPushButton::clicked, view,
                             [view, relPath] { Q_EMIT view->deleteClicked(relPath); });
        }
        setAccessibleName(entry.name);
        const QString relPath = entry.relPath;
        // Stays empty for a folder, so its row gets no delete action from the keyboard.
        std::function<void()> remove;
        if (!entry.isDirectory)
            remove = [view, relPath] { Q_EMIT view->deleteClicked(relPath); };
        KeyActivation::install(
            this, [view, relPath] { view->rowClicked(relPath); }, remove);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must still be inside the row, so dragging off it before letting go cancels
        // the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_view->rowClicked(m_relPath);
    }

private:
    QString m_relPath;
    FileTreeView *m_view;
};

FileTreeView::FileTreeView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fileTree"));
    // A QWidget subclass doesn't paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    // The stretch stays last and takes the spare height, which keeps the rows at the top;
    // setEntries inserts the body above it.
    layout->addStretch(1);
}

void FileTreeView::setEntries(const QList<FileTreeEntry> &entries)
{
    m_rows.clear();
    m_folders.clear();
    if (m_body) {
        m_body->hide();
        // This may run inside a signal sent by one of the old rows, so they must outlive the
        // current call. Hiding the body first takes it off the screen at once.
        m_body->deleteLater();
    }
    m_body = new QWidget;
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    addRows(body, entries, 0);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_body);
    setSelectedFile(m_selected);
}

void FileTreeView::addRows(QVBoxLayout *layout, const QList<FileTreeEntry> &entries, int depth)
{
    for (const FileTreeEntry &entry : entries) {
        auto *row = new FileTreeRow(entry, depth, this);
        layout->addWidget(row);
        // Paths must be unique in the tree: for a repeated one, only the row added last could be
        // found again.
        m_rows.insert(entry.relPath, row);
        if (!entry.isDirectory)
            continue;
        // Closed folders are recorded too, as toggle later needs their entry and depth to make the
        // rows.
        Folder &folder = m_folders[entry.relPath];
        folder.entry = entry;
        folder.depth = depth;
        // A deeper "lib" opens only once its parent's rows are made: packages/foo/lib waits until
        // foo is opened, then shows its own children at once.
        if (depth == 0 || entry.name == QLatin1String("lib")) {
            auto *children = new QWidget;
            auto *childLayout = new QVBoxLayout(children);
            childLayout->setContentsMargins(0, 0, 0, 0);
            childLayout->setSpacing(0);
            layout->addWidget(children);
            // Made after the insertion into m_folders: the recursion adds to the same hash.
            m_folders[entry.relPath].children = children;
            m_folders[entry.relPath].expanded = true;
            addRows(childLayout, entry.children, depth + 1);
        }
    }
}

void FileTreeView::rowClicked(const QString &relPath)
{
    if (m_folders.contains(relPath))
        toggle(relPath);
    else
        Q_EMIT fileClicked(relPath);
}

void FileTreeView::toggle(const QString &relPath)
{
    auto found = m_folders.find(relPath);
    if (found == m_folders.end())
        return;
    // No holder means the folder was never opened, as closing one only hides its holder.
    if (!found->children) {
        // First opening: the rows go right under the folder's row.
        QWidget *folderRow = m_rows.value(relPath);
        // The row's parent is either the body or another folder's holder, and both are given a
        // QVBoxLayout, which the cast relies on.
        auto *parentLayout = static_cast<QVBoxLayout *>(folderRow->parentWidget()->layout());
        auto *children = new QWidget;
        auto *childLayout = new QVBoxLayout(children);
        childLayout->setContentsMargins(0, 0, 0, 0);
        childLayout->setSpacing(0);
        parentLayout->insertWidget(parentLayout->indexOf(folderRow) + 1, children);
        found->children = children;
        found->expanded = true;
        // Copied before addRows, whose insertions can rehash m_folders and leave `found` invalid;
        // it must not be used after that call.
        const FileTreeEntry entry = found->entry;
        const int depth = found->depth;
        addRows(childLayout, entry.children, depth + 1);
        // The selected file may be among the rows just made.
        setSelectedFile(m_selected);
        return;
    }
    // Later clicks only show or hide the holder, so folders inside it keep their own open or
    // closed state.
    found->expanded = !found->expanded;
    found->children->setVisible(found->expanded);
}

void FileTreeView::setSelectedFile(const QString &relPath)
{
    const QString previous = m_selected;
    // Kept even when the file has no row yet, so that the highlight appears once its folder is
    // opened.
    m_selected = relPath;
    // Only the old and the new row can change. When both are the same path, it is simply marked
    // selected twice.
    for (const QString &path : {previous, relPath}) {
        QWidget *row = m_rows.value(path);
        if (!row || m_folders.contains(path))
            continue;
        Theme::restyle(row, "selected", path == relPath);
    }
}

QWidget *FileTreeView::row(const QString &relPath) const
{
    return m_rows.value(relPath);
}

QPushButton *FileTreeView::deleteButton(const QString &relPath) const
{
    QWidget *found = row(relPath);
    // Null for a folder, whose row has no such button, and for a path whose row hasn't been made.
    return found ? found->findChild<QPushButton *>(QStringLiteral("deleteFile")) : nullptr;
}

bool FileTreeView::isExpanded(const QString &relPath) const
{
    const auto found = m_folders.constFind(relPath);
    return found != m_folders.constEnd() && found->expanded;
}
