/*
 * Lays out a side panel: a title row with three icon buttons, the project folder's path, and a
 * stack that switches between a busy indicator and the scrollable file tree. Entries and the
 * selected file are handed on to the tree, and clicks on refresh and new file go out as signals.
 * The stack's current page is the only record of whether the panel is loading.
 */
#include "screens/workspace/file_explorer.h"

#include "screens/widgets/busy_indicator.h"
#include "screens/widgets/elided_label.h"
#include "screens/widgets/screen_style.h"
#include "screens/workspace/file_tree_view.h"
#include "shell/theme.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QPushButton *explorerHeaderButton(const QString &icon, const QString &tip)
{
    return ScreenStyle::iconButton(QStringLiteral("explorerAction"),
                                   materialIcon(icon, Theme::Workspace::dimText), 18, tip);
}

} // namespace

FileExplorer::FileExplorer(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("fileExplorer"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 6, 6, 2);
    header->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("EXPLORER"));
    title->setObjectName(QStringLiteral("explorerTitle"));
    // The title takes the spare width, which pushes the buttons to the right edge.
    header->addWidget(title, 1);
    m_refresh = explorerHeaderButton(QStringLiteral("refresh"), QStringLiteral("Refresh"));
    m_newFolder =
        explorerHeaderButton(QStringLiteral("create_new_folder"), QStringLiteral("New Folder"));
    m_newFile = explorerHeaderButton(QStringLiteral("note_add"), QStringLiteral("New File"));
    header->addWidget(m_refresh);
    header->addWidget(m_newFolder);
    header->addWidget(m_newFile);
    layout->addLayout(header);

    m_folder = new ElidedLabel(QString(), 2);
    m_folder->setObjectName(QStringLiteral("projectFolder"));
    // The palette, like the font below, is a changed copy and takes effect only once it is set
    // back on the label.
    QPalette palette = m_folder->palette();
    palette.setColor(QPalette::WindowText, Theme::faintText);
    m_folder->setPalette(palette);
    QFont small = m_folder->font();
    small.setPixelSize(11);
    m_folder->setFont(small);
    m_folder->setContentsMargins(12, 0, 12, 6);
    layout->addWidget(m_folder);

    m_stack = new QStackedWidget;
    auto *loading = new QWidget;
    (new QVBoxLayout(loading))
        ->addWidget(new BusyIndicator(Theme::Workspace::blue, 28), 0, Qt::AlignCenter);
    // Must be added before the tree: setEntries and isLoading count on page 0 being the busy
    // indicator and page 1 the tree.
    m_stack->addWidget(loading);
    m_tree = new FileTreeView;
    auto *scroll = ScreenStyle::transparentScrollArea(m_tree);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stack->addWidget(scroll);
    layout->addWidget(m_stack, 1);

    connect(m_refresh, &QPushButton::clicked, this, &FileExplorer::refreshClicked);
    connect(m_newFile, &QPushButton::clicked, this, &FileExplorer::newFileClicked);
    // "New Folder" is shown and does nothing.
}

void FileExplorer::setProjectFolder(const QString &folder)
{
    m_folder->setText(QDir::toNativeSeparators(folder));
}

void FileExplorer::setEntries(const QList<FileTreeEntry> &entries)
{
    m_tree->setEntries(entries);
    // An empty list counts as not loaded yet, so passing one after a full list brings the busy
    // indicator back.
    m_stack->setCurrentIndex(entries.isEmpty() ? 0 : 1);
}

void FileExplorer::setSelectedFile(const QString &relPath)
{
    m_tree->setSelectedFile(relPath);
}

// True from construction until the first list with entries arrives, because a stacked widget
// starts on the first page added to it.
bool FileExplorer::isLoading() const
{
    return m_stack->currentIndex() == 0;
}
