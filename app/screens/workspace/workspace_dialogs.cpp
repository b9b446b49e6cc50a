/*
 * Builds the workspace's dialogs and returns them unopened; the caller shows one with openOver.
 * Small helpers give a dialog its title and object name, its "Cancel" button, or the red and blue
 * pair that leaves or stays. What a confirmed dialog does is the caller's callback, which is kept
 * in the click handler of the confirming button. Cancelling or staying just rejects the dialog, so
 * the callback is never called. The code here changes no files itself.
 */
#include "screens/workspace/workspace_dialogs.h"

#include "core/text.h"
#include "screens/widgets/screen_style.h"
#include "toolchain/run_device.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace WorkspaceDialogs {

namespace {

ScreenDialog *dialogNamed(const QString &title, const QString &objectName)
{
    // Made with no parent, because the functions below know nothing of the screen; openOver gets
    // it later.
    auto *dialog = new ScreenDialog(title, ScreenDialog::Closing::ButtonsOnly);
    dialog->setObjectName(objectName);
    return dialog;
}

void addCancel(ScreenDialog *dialog)
{
    // Goes straight to reject, so no callback needs to know that the user cancelled.
    QObject::connect(dialog->addButton(QStringLiteral("Cancel"), ScreenDialog::ButtonStyle::Text),
                     &QPushButton::clicked, dialog, &QDialog::reject);
}

// A red button that leaves (and loses something), and "Stay", where the keyboard starts.
void addLeaveOrStay(ScreenDialog *dialog, const QString &leaveLabel, std::function<void()> leave)
{
    // The callback is moved into the handler and lives as long as the connection does, well after
    // this function has returned.
    QObject::connect(dialog->addButton(leaveLabel, ScreenDialog::ButtonStyle::Red),
                     &QPushButton::clicked, dialog, [dialog, leave = std::move(leave)] {
                         // The dialog is finished before the callback runs, because leaving can
                         // close the window or remove the screen that the dialog stands over.
                         dialog->accept();
                         leave();
                     });
    QPushButton *stay = dialog->addButton(QStringLiteral("Stay"), ScreenDialog::ButtonStyle::Blue);
    QObject::connect(stay, &QPushButton::clicked, dialog, &QDialog::reject);
    // Starting on "Stay" means that a key pressed without reading keeps the work instead of losing
    // it.
    dialog->setInitialFocus(stay);
}

} // namespace

QString showErrorLabel()
{
    return QStringLiteral("Show Error \n (face 3-4 time regenerate code by giving "
                          "prompt:regenerate code with no error)");
}

ScreenDialog *createFile(std::function<void(const QString &)> create)
{
    ScreenDialog *dialog =
        dialogNamed(QStringLiteral("Create New File"), QStringLiteral("createFileDialog"));
    auto *name = new QLineEdit;
    name->setObjectName(QStringLiteral("fileName"));
    name->setPlaceholderText(QStringLiteral("Enter file name (e.g., new_file.dart)"));
    name->setMinimumWidth(300);
    ScreenStyle::dimPlaceholder(name);
    dialog->body()->addWidget(name);
    dialog->setInitialFocus(name);
    addCancel(dialog);
    QPushButton *confirm =
        dialog->addButton(QStringLiteral("Create"), ScreenDialog::ButtonStyle::Blue);
    dialog->setEnterButton(confirm);
    QObject::connect(confirm, &QPushButton::clicked, dialog,
                     [dialog, name, create = std::move(create)] {
                         // Trimmed before the check, so a name of three spaces counts as empty and
                         // " page.dart " is passed on as "page.dart".
                         const QString fileName = trim(name->text());
                         if (fileName.isEmpty())
                             return;
                         dialog->accept();
                         create(fileName);
                     });
    return dialog;
}

// The path appears in the question exactly as given. The callback takes no path, so the caller has
// to bind the file it means, as openDeleteFile does.
ScreenDialog *deleteFile(const QString &relPath, std::function<void()> remove)
{
    ScreenDialog *dialog =
        dialogNamed(QStringLiteral("Delete File"), QStringLiteral("deleteFileDialog"));
    dialog->addMessage(QStringLiteral("Are you sure you want to delete ") + relPath +
                       QStringLiteral("?"));
    addCancel(dialog);
    QObject::connect(dialog->addButton(QStringLiteral("Delete"), ScreenDialog::ButtonStyle::Red),
                     &QPushButton::clicked, dialog, [dialog, remove = std::move(remove)] {
                         dialog->accept();
                         remove();
                     });
    return dialog;
}

ScreenDialog *confirmRestore(const HistorySnapshot &snapshot, std::function<void()> restore)
{
    ScreenDialog *dialog =
        dialogNamed(QStringLiteral("Restore Files"), QStringLiteral("restoreConfirmDialog"));
    // The time on one line.
    const QString time = ProjectHistory::timeText(snapshot.time).replace(u' ', QChar::Nbsp);
    // The label and the time come from the same snapshot, so the user can match the question with
    // the entry picked in the history.
    dialog->addMessage(QStringLiteral("Put the files back as they were before ") + snapshot.label +
                       QStringLiteral(" (") + time +
                       QStringLiteral(")? Files changed since then get their earlier content, "
                                      "files added since are removed."));
    dialog->addMessage(QStringLiteral("The files as they are now are recorded first, as "
                                      "\"Restore\" in the History, so this restore can be "
                                      "undone."));
    addCancel(dialog);
    // The dialog only explains and asks. Recording the present files and putting the old ones back
    // is left to whatever the callback starts.
    QObject::connect(dialog->addButton(QStringLiteral("Restore"), ScreenDialog::ButtonStyle::Blue),
                     &QPushButton::clicked, dialog, [dialog, restore = std::move(restore)] {
                         dialog->accept();
                         restore();
                     });
    return dialog;
}

ScreenDialog *selectPlatform(std::function<void(const QString &)> run)
{
    ScreenDialog *dialog =
        dialogNamed(QStringLiteral("Select Platform"), QStringLiteral("selectPlatformDialog"));
    auto *column = new QVBoxLayout;
    column->setSpacing(12);
    // One button is made per entry of runDevices, in its order, so a new device appears here
    // without a change to this function.
    for (const RunDevice &device : runDevices()) {
        auto *button = new QPushButton(device.operationLabel);
        button->setObjectName(QStringLiteral("run_") + device.id);
        // Qt makes push buttons in a QDialog auto-default, so Enter could press one of them.
        // Switching that off keeps Enter from starting a run by accident.
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        ScreenStyle::setRole(button, ScreenStyle::ButtonRole::Choice);
        column->addWidget(button);
        const QString id = device.id;
        // Both captures are copies. The id must outlast the loop, and the callback is shared by
        // several buttons, so moving it into the first handler would leave nothing dependable for
        // the second.
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, id, run] {
            dialog->accept();
            run(id);
        });
    }
    dialog->body()->addLayout(column);
    addCancel(dialog);
    return dialog;
}

ScreenDialog *solveError(const QString &errorText, std::function<void()> solve)
{
    ScreenDialog *dialog =
        dialogNamed(QStringLiteral("Solve Error"), QStringLiteral("solveErrorDialog"));
    auto *show = new QPushButton(showErrorLabel());
    show->setObjectName(QStringLiteral("showError"));
    show->setAutoDefault(false);
    show->setCursor(Qt::PointingHandCursor);
    ScreenStyle::setRole(show, ScreenStyle::ButtonRole::Text);
    // The label's second line is long; the dialog grows to show it whole.
    dialog->setMaximumWidth(720);
    dialog->body()->addWidget(show);
    // The text opens in a second dialog over this one, which stays open, so the user can read the
    // error, cancel that dialog and still choose "Solve".
    QObject::connect(show, &QPushButton::clicked, dialog,
                     [dialog, errorText] { error(errorText)->openOver(dialog); });
    QObject::connect(dialog->addButton(QStringLiteral("Solve"), ScreenDialog::ButtonStyle::Green),
                     &QPushButton::clicked, dialog, [dialog, solve = std::move(solve)] {
                         // Here the callback runs before the dialog is accepted, the reverse of
                         // the order in the other dialogs. Code passed as the callback must
                         // therefore expect this dialog to be open still.
                         solve();
                         dialog->accept();
                     });
    addCancel(dialog);
    return dialog;
}

ScreenDialog *error(const QString &errorText)
{
    ScreenDialog *dialog = dialogNamed(QStringLiteral("Error"), QStringLiteral("errorDialog"));
    auto *text = new QLabel(errorText);
    text->setObjectName(QStringLiteral("errorText"));
    // Forced to plain text because a QLabel otherwise guesses the format, and an error that
    // contains something like <int> could be read as markup and lose it.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setProperty("textRole", QStringLiteral("body"));
    auto *scroll = ScreenStyle::transparentScrollArea(text);
    // Word wrap fits the text to the width, so only vertical scrolling is offered. The area is 120
    // to 400 pixels high, and longer text scrolls inside it.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumHeight(120);
    scroll->setMaximumHeight(400);
    dialog->body()->addWidget(scroll);
    addCancel(dialog);
    return dialog;
}

ScreenDialog *unsavedChanges(const QString &relPath, const QString &failure,
                             std::function<void()> leave)
{
    ScreenDialog *dialog =
        dialogNamed(QStringLiteral("Unsaved Changes"), QStringLiteral("unsavedChangesDialog"));
    // The failure stands on its own line after the path, and a blank line separates it from the
    // choice the user has to make.
    dialog->addMessage(QStringLiteral("The changes to ") + relPath +
                       QStringLiteral(" could not be saved:\n") + failure +
                       QStringLiteral("\n\nStay to keep them in the editor, or leave without "
                                      "them."));
    addLeaveOrStay(dialog, QStringLiteral("Leave Without Saving"), std::move(leave));
    return dialog;
}

QString stopAndCloseQuestion(std::optional<OperationKind> running)
{
    QString what = QStringLiteral("An operation");
    // With no known operation the value falls back to Tool, which keeps the general wording "An
    // operation". A new kind without a case here would read the same way.
    switch (running.value_or(OperationKind::Tool)) {
    case OperationKind::Run:
        what = QStringLiteral("A run");
        break;
    case OperationKind::Build:
        what = QStringLiteral("A build");
        break;
    case OperationKind::UpdateApp:
        what = QStringLiteral("An update");
        break;
    case OperationKind::SolveError:
        what = QStringLiteral("A repair");
        break;
    case OperationKind::Save:
        what = QStringLiteral("A save");
        break;
    case OperationKind::Restore:
        what = QStringLiteral("A restore");
        break;
    case OperationKind::AddSupabase:
        what = QStringLiteral("Adding Supabase");
        break;
    case OperationKind::Tool:
        break;
    }
    // The pieces join into one sentence: Build gives "A build is in progress. Stop it and close?",
    // and AddSupabase gives "Adding Supabase is in progress. Stop it and close?".
    return what + QStringLiteral(" is in progress. Stop it and close?");
}

ScreenDialog *stopAndClose(std::optional<OperationKind> running, std::function<void()> close)
{
    ScreenDialog *dialog =
        dialogNamed(QStringLiteral("Close While Running"), QStringLiteral("stopAndCloseDialog"));
    dialog->addMessage(stopAndCloseQuestion(running));
    addLeaveOrStay(dialog, QStringLiteral("Stop and Close"), std::move(close));
    return dialog;
}

} // namespace WorkspaceDialogs
