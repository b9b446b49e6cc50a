/*
 * Clicks through the workspace's permission, asset, icon and splash dialogs and checks what each
 * run leaves in the project's files, the terminal and the fake SDK's command list. The system's
 * file and image dialogs are replaced by recording pickers, each sharing a script with the
 * fixture: a test queues an answer, clicks the button, waits for the effect and reads the recorded
 * call. An answer has to be queued before the click that uses it, since an empty queue counts as a
 * cancelled dialog. The last test measures the flow layout alone, with no workspace.
 */
#include "workspace_fixture.h"

#include "core/errors.h"
#include "core/files.h"
#include "core/platform.h"
#include "screens/workspace/branding_dialogs.h"
#include "screens/workspace/colour_picker.h"
#include "screens/workspace/flow_layout.h"
#include "screens/workspace/workspace_screen.h"
#include "screens/workspace/workspace_status_bar.h"
#include "screens/workspace/workspace_toolbar.h"
#include "tools/project_tools.h"
#include "workspace/workspace_session.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include <deque>
#include <memory>
#include <variant>

namespace asset_dialogs_test {

// What one opening of the system's dialog would give: the chosen files, or a failure.
using PickerAnswer = std::variant<QStringList, QString>;

// The arguments of one opening, kept so that a test can compare them after the click. Lists
// compare element by element, so the order of the extensions counts too.
struct PickerCall
{
    QString filterDescription;
    QStringList extensions;
    // Carries the caller's choice for the file picker; the image picker has no such argument and
    // records false.
    bool multiple = false;
};

// Stands in for the system's open-file dialog: records each opening and answers from a queue
// (cancelled when the queue is empty).
struct PickerScript
{
    // Grows with every opening, also one that ends cancelled or failing. A test either takes
    // entries off the front or counts them.
    QList<PickerCall> calls;
    // Used from front to back, one for each opening. The type held decides the outcome: a
    // QStringList is returned, a QString is thrown as a Failure.
    std::deque<PickerAnswer> answers;

    // Runs at the moment the picker is called, before a task exists, so a queued failure is thrown
    // out of pickFiles or pickImage itself and not out of the awaited task.
    QStringList answer(const PickerCall &call)
    {
        // Recorded before the outcome is chosen; otherwise a throwing answer would leave no trace
        // of its opening.
        calls.append(call);
        if (answers.empty())
            return {};
        // Copied because pop_front destroys the element. Popping before the throw uses the failure
        // up, so the next opening gets the next answer.
        PickerAnswer next = answers.front();
        answers.pop_front();
        // get_if gives null when the variant holds the list. With two alternatives, the std::get
        // below then cannot fail.
        if (const QString *failure = std::get_if<QString>(&next))
            throw Failure(*failure);
        return std::get<QStringList>(next);
    }
};

// Puts a ready list into a task. It is a coroutine of its own so that pickFiles can stay a plain
// function that asks the script at once; the list is taken by value so that the coroutine holds
// its own.
QCoro::Task<QStringList> answerLater(QStringList files)
{
    co_return files;
}

// Platform takes ownership of the picker, so the test could not ask it for its calls afterwards;
// the shared script is what both sides keep hold of.
class RecordingFilePicker : public FilePicker
{
public:
    explicit RecordingFilePicker(std::shared_ptr<PickerScript> script) : m_script(script) {}
    // The first argument is left unnamed and is not recorded, so no test here checks it.
    QCoro::Task<QStringList> pickFiles(QString, QString filterDescription, QStringList extensions,
                                       bool multiple) override
    {
        return answerLater(m_script->answer({filterDescription, extensions, multiple}));
    }

private:
    std::shared_ptr<PickerScript> m_script;
};

// Translates the script's list into the image picker's result: an empty list, the script's cancel,
// becomes nullopt, and from a longer list only the first path is used.
QCoro::Task<std::optional<QString>> firstOf(QStringList files)
{
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

// Uses the same script type as the file picker, so a single chosen image is queued as a list with
// one path.
class RecordingImagePicker : public ImagePicker
{
public:
    explicit RecordingImagePicker(std::shared_ptr<PickerScript> script) : m_script(script) {}
    QCoro::Task<std::optional<QString>> pickImage(QString filterDescription,
                                                  QStringList extensions) override
    {
        return firstOf(m_script->answer({filterDescription, extensions, false}));
    }

private:
    std::shared_ptr<PickerScript> m_script;
};

// Searches all levels below the widget and does not check visibility. Callers test with contains,
// which compares whole label texts, so a label with more words around the expected ones does not
// match.
QStringList labelTexts(QWidget *widget)
{
    QStringList texts;
    for (QLabel *label : widget->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

// Expected in this order both from the Images button of the Assets dialog and from the app icon
// dialog.
const QStringList imageExtensions{"bmp", "gif", "jpeg", "jpg", "png"};
const QString imageFilter = QStringLiteral("Images (*.bmp,*.gif,*.jpeg,*.jpg,*.png)");

class WorkspaceAssetDialogsTest : public WorkspaceFixture
{
protected:
    // The pickers are installed after the base fixture is ready and before a test can open a
    // dialog, so no click reaches a real system dialog.
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        Platform::setFilePicker(std::make_unique<RecordingFilePicker>(files));
        Platform::setImagePicker(std::make_unique<RecordingImagePicker>(images));
    }
    // The pickers are set on Platform and not on the test object, so they would stay installed
    // after this test and keep recording into its script.
    void TearDown() override
    {
        Platform::setFilePicker(nullptr);
        Platform::setImagePicker(nullptr);
    }

    // Reads the top dialog straight after the click, without waiting, so the tool has to open its
    // dialog while the click is handled. The result is null if no ScreenDialog is on top, hence
    // the callers' assertions.
    ScreenDialog *openTool(WorkspaceScreen *screen, const QString &tool)
    {
        UiHarness::click(screen->toolbar()->toolButton(tool));
        return ui.dialog();
    }

    // Waits for the tool run to finish; the terminal then ends with its lines.
    void expectRan(WorkspaceScreen *screen, const QString &label, const QString &result)
    {
        // The run must have started before this call: a session that is not yet busy passes at
        // once, and the checks below would then read the previous run's output. A timeout leaves
        // only this function, and the calling test goes on.
        UI_WAIT_UNTIL(!screen->session()->busy());
        const QString terminal = screen->session()->terminal().text();
        // With the label "Upload Assets", the terminal has to end in a line "> Running Upload
        // Assets..." directly followed by the result line. Output from earlier runs may stand
        // before it, but nothing may come between the two or after them.
        const QString lines =
            QStringLiteral("\n> Running ") + label + QStringLiteral("...\n") + result + u'\n';
        EXPECT_TRUE(terminal.endsWith(lines)) << terminal.right(300).toStdString();
        EXPECT_EQ(screen->statusBar()->status(), QStringLiteral("Success"));
    }

    // Reads the file anew at each call, so a copy taken before a run can be compared with the
    // state after it.
    QString manifest() const
    {
        return readUtf8File(
            project.file(QStringLiteral("android/app/src/main/AndroidManifest.xml")));
    }

    // Created with the test object, so they exist when SetUp hands them to the pickers.
    std::shared_ptr<PickerScript> files = std::make_shared<PickerScript>();
    std::shared_ptr<PickerScript> images = std::make_shared<PickerScript>();
};

} // namespace asset_dialogs_test

using namespace asset_dialogs_test;

TEST_F(WorkspaceAssetDialogsTest, PermissionsOffersAFreshCatalogueAndAddsTheTickedOnes)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    ScreenDialog *dialog = openTool(screen, QStringLiteral("Permissions"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Manage Permissions"));
    EXPECT_TRUE(labelTexts(dialog).contains(
        QStringLiteral("Select permissions to add to Android Manifest")));
    auto *list = dialog->findChild<QScrollArea *>(QStringLiteral("permissionList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size(), QSize(400, 400));
    QList<QCheckBox *> boxes = list->findChildren<QCheckBox *>();
    // The exact count keeps the indexes used below meaningful: 0 is Internet, 3 is Camera and the
    // last is Activity Recognition.
    ASSERT_EQ(boxes.size(), 25);
    EXPECT_EQ(boxes.first()->accessibleName(), QStringLiteral("Internet"));
    EXPECT_EQ(boxes.last()->accessibleName(), QStringLiteral("Activity Recognition"));
    EXPECT_TRUE(labelTexts(dialog).contains(QStringLiteral("Access to device camera")));
    ASSERT_NE(dialog->button(QStringLiteral("Cancel")), nullptr);
    EXPECT_LT(dialog->button(QStringLiteral("Cancel"))->x(),
              dialog->button(QStringLiteral("Add Permissions"))->x());

    // Nothing ticked: nothing happens.
    UiHarness::click(dialog->button(QStringLiteral("Add Permissions")));
    // An empty selection must not close the dialog, which a successful addition does.
    EXPECT_EQ(ui.dialog(), dialog);

    // Ticks are forgotten when the dialog closes; a click on the row itself ticks too.
    boxes[3]->click();
    EXPECT_TRUE(boxes[3]->isChecked());
    UiHarness::click(dialog->button(QStringLiteral("Cancel")));
    UI_WAIT_UNTIL(ui.dialog() == nullptr);
    dialog = openTool(screen, QStringLiteral("Permissions"));
    ASSERT_NE(dialog, nullptr);
    // Fetched again because the earlier pointers belong to the closed dialog, which is deleted
    // later.
    boxes = dialog->findChildren<QCheckBox *>();
    for (QCheckBox *box : boxes)
        EXPECT_FALSE(box->isChecked()) << box->accessibleName().toStdString();
    // The click lands in the middle of the row and not on the box, so it proves that the row
    // passes it on.
    UiHarness::click(boxes[3]->parentWidget()); // Camera, by its row
    boxes[0]->click();                          // Internet
    EXPECT_TRUE(boxes[3]->isChecked());

    // Taken before the run, because the place of the insertion and the expected text are both
    // worked out from the untouched manifest.
    const QString before = manifest();
    UiHarness::click(dialog->button(QStringLiteral("Add Permissions")));
    UI_WAIT_UNTIL(ui.dialog() == nullptr);
    expectRan(screen, QStringLiteral("Add Permissions"),
              QStringLiteral("Permissions added successfully to AndroidManifest.xml"));
    // The position just behind the > that closes the opening manifest tag. The search starts at
    // "<manifest" because an XML declaration before it has a > of its own: in `<?xml?><manifest
    // a="b">` the one at 6 is passed over, the one at 22 is found and tagEnd is 23.
    const qsizetype tagEnd = before.indexOf(u'>', before.indexOf(QStringLiteral("<manifest"))) + 1;
    // Compares the whole file, so any other change fails too. Internet comes before Camera, as in
    // the list, although Camera was ticked first.
    EXPECT_EQ(
        manifest(),
        before.left(tagEnd) +
            QStringLiteral("\n    <uses-permission android:name=\"android.permission.INTERNET\" />"
                           "\n    <uses-permission android:name=\"android.permission.CAMERA\" />") +
            before.mid(tagEnd));
    // Adding permissions edits the manifest only; no SDK command may run for it.
    EXPECT_TRUE(sdk.commandLines().isEmpty());
}

// What the manifest already holds is shown held: ticked, not to be unticked here and never sent
// again. Held means what the additions skip: the same name, not a longer one that begins with it.
TEST_F(WorkspaceAssetDialogsTest, PermissionsTheManifestHoldsAreTickedAndFixed)
{
    const QString path = project.file(QStringLiteral("android/app/src/main/AndroidManifest.xml"));
    QString text = manifest();
    const qsizetype tagEnd = text.indexOf(u'>', text.indexOf(QStringLiteral("<manifest"))) + 1;
    // From here on `text` is the expected content of the file, and later checks compare against
    // it. The second entry must tick no box, as the loop below accepts Camera alone as held.
    text.insert(
        tagEnd,
        QStringLiteral(
            "\n    <uses-permission android:name=\"android.permission.CAMERA\" />"
            "\n    <uses-permission android:name=\"android.permission.BLUETOOTH_SCAN\" />"));
    writeUtf8FileAtomically(path, text);

    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    ScreenDialog *dialog = openTool(screen, QStringLiteral("Permissions"));
    ASSERT_NE(dialog, nullptr);
    const QList<QCheckBox *> boxes = dialog->findChildren<QCheckBox *>();
    ASSERT_EQ(boxes.size(), 25);
    // Each box has to be in one of two states: ticked and disabled when held, unticked and enabled
    // otherwise.
    for (QCheckBox *box : boxes) {
        const bool held = box->accessibleName() == u"Camera";
        EXPECT_EQ(box->isChecked(), held) << box->accessibleName().toStdString();
        EXPECT_EQ(box->isEnabled(), !held) << box->accessibleName().toStdString();
    }
    auto *note = dialog->findChild<QLabel *>(QStringLiteral("heldNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().contains(QStringLiteral("AndroidManifest.xml")));

    // Neither its row nor its box unticks one; held ones alone are nothing to add.
    QCheckBox *camera = boxes[3];
    // Guards the index: if the list's order changed, the clicks below would test some other
    // permission.
    ASSERT_EQ(camera->accessibleName(), QStringLiteral("Camera"));
    UiHarness::click(camera->parentWidget());
    UiHarness::click(camera);
    EXPECT_TRUE(camera->isChecked());
    UiHarness::click(dialog->button(QStringLiteral("Add Permissions")));
    // A run that must not happen gives nothing to wait for, so the event loop gets a short while
    // in which a wrong one would show.
    QTest::qWait(50);
    EXPECT_EQ(ui.dialog(), dialog);
    EXPECT_EQ(manifest(), text);

    boxes[0]->click(); // Internet
    UiHarness::click(dialog->button(QStringLiteral("Add Permissions")));
    UI_WAIT_UNTIL(ui.dialog() == nullptr);
    // The tool's own label is used here, so this check follows the terminal text if the label is
    // renamed.
    expectRan(screen, ProjectTools::of(PermissionsValues{}).label,
              QStringLiteral("Permissions added successfully to AndroidManifest.xml"));
    // After the manifest's own permissions.
    const QString last = QStringLiteral("BLUETOOTH_SCAN\" />");
    // The index where the last existing entry ends: the search text is 18 characters long, so the
    // new line goes directly behind its "/>" and before whatever follows. The untouched manifest
    // of the previous test took its additions right behind the opening tag instead.
    const qsizetype afterLast = text.indexOf(last) + last.size();
    EXPECT_EQ(manifest(),
              text.left(afterLast) +
                  QStringLiteral(
                      "\n    <uses-permission android:name=\"android.permission.INTERNET\" />") +
                  text.mid(afterLast));

    // Without a manifest nothing is held and no note is shown.
    QFile::remove(path);
    // The same workspace is still open, so this also shows that what is held is read when the
    // dialog opens and not remembered from the last time.
    dialog = openTool(screen, QStringLiteral("Permissions"));
    ASSERT_NE(dialog, nullptr);
    for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
        EXPECT_TRUE(!box->isChecked() && box->isEnabled()) << box->accessibleName().toStdString();
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("heldNote")), nullptr);
}

TEST_F(WorkspaceAssetDialogsTest, AManualPermissionIsTrimmedAndLeavesTheListOpen)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    ScreenDialog *permissions = openTool(screen, QStringLiteral("Permissions"));
    ASSERT_NE(permissions, nullptr);
    UiHarness::click(UiHarness::button(permissions, QStringLiteral("Add Manual Permission")));
    ScreenDialog *manual = ui.dialog();
    // The second dialog lies on top of the list, which stays open below. That is why the top
    // dialog later changes back to `permissions` and not to null.
    ASSERT_NE(manual, permissions);
    EXPECT_EQ(manual->title(), QStringLiteral("Add Manual Permission"));
    EXPECT_TRUE(labelTexts(manual).contains(
        QStringLiteral("Enter the permission code to add to AndroidManifest.xml")));
    auto *field = manual->findChild<QLineEdit *>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(),
              QStringLiteral("e.g., android.permission.CUSTOM_PERMISSION"));

    // What is no permission name stays in the dialog with the reason, nothing runs.
    const auto problem = [manual] {
        // Looked up at every call, so the lambda works whether or not the label exists yet;
        // without one the problem is empty.
        const auto *label = manual->findChild<QLabel *>(QStringLiteral("dialogProblem"));
        return label ? label->text() : QString();
    };
    // Blanks alone are trimmed to nothing and count as no name.
    UiHarness::type(field, QStringLiteral("   "));
    UiHarness::click(manual->button(QStringLiteral("Add Permission")));
    EXPECT_EQ(ui.dialog(), manual);
    EXPECT_TRUE(problem().startsWith(QStringLiteral("Enter a permission name")));
    // The message repeats the rejected entry, which tells this refusal from the one for an empty
    // name.
    field->setText(QStringLiteral("camera"));
    UiHarness::click(manual->button(QStringLiteral("Add Permission")));
    EXPECT_EQ(ui.dialog(), manual);
    EXPECT_TRUE(problem().startsWith(QStringLiteral("Not a permission name: camera")));
    // Set directly, since a typed tab would move the focus instead of entering the text. The
    // blanks on both sides must not reach the manifest.
    field->setText(QStringLiteral("  android.permission.CUSTOM_THING \t"));
    UiHarness::click(manual->button(QStringLiteral("Add Permission")));
    UI_WAIT_UNTIL(ui.dialog() == permissions);
    expectRan(screen, QStringLiteral("Add Manual Permission"),
              QStringLiteral("Manual permission added successfully to AndroidManifest.xml"));
    // The leading > and line break in the pattern show that the entry starts a line of its own
    // right behind a closed tag.
    EXPECT_TRUE(manifest().contains(QStringLiteral(
        ">\n    <uses-permission android:name=\"android.permission.CUSTOM_THING\" />")));
    EXPECT_EQ(ui.dialog(), permissions);

    // Again: already there, the file stays as it is.
    const QString before = manifest();
    UiHarness::click(UiHarness::button(permissions, QStringLiteral("Add Manual Permission")));
    ASSERT_NE(ui.dialog(), permissions);
    ui.dialog()->findChild<QLineEdit *>()->setText(
        QStringLiteral("android.permission.CUSTOM_THING"));
    UiHarness::click(ui.dialog()->button(QStringLiteral("Add Permission")));
    UI_WAIT_UNTIL(ui.dialog() == permissions);
    // A duplicate still ends as a success; only the result line tells it from a real addition, and
    // the manifest has to stay the same to the letter.
    expectRan(screen, QStringLiteral("Add Manual Permission"),
              QStringLiteral("Permission already exists in AndroidManifest.xml"));
    EXPECT_EQ(manifest(), before);
}

TEST_F(WorkspaceAssetDialogsTest, AssetsPickEachKindWithItsFilterAndStayOpenThroughUploads)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    ScreenDialog *dialog = openTool(screen, QStringLiteral("Assets"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Manage Assets"));
    EXPECT_TRUE(labelTexts(dialog).contains(QStringLiteral("Select asset type to upload")));

    // Every kind cancelled: the filters reach the picker, nothing runs.
    const struct
    {
        const char *button;
        // The word before the brackets is not simply the button's text: Audio asks for "Audios",
        // Documents and GIFs both for "Files".
        const char *filter;
        QStringList extensions;
    } kinds[] = {
        {"Images", "Images (*.bmp,*.gif,*.jpeg,*.jpg,*.png)", imageExtensions},
        {"Videos",
         "Videos (*.avi,*.flv,*.mkv,*.mov,*.mp4,*.mpeg,*.webm,*.wmv)",
         {"avi", "flv", "mkv", "mov", "mp4", "mpeg", "webm", "wmv"}},
        {"Audio", "Audios (*.aac,*.midi,*.mp3,*.ogg,*.wav)", {"aac", "midi", "mp3", "ogg", "wav"}},
        {"Documents", "Files (*.pdf,*.doc,*.docx,*.txt)", {"pdf", "doc", "docx", "txt"}},
        {"GIFs", "Files (*.gif)", {"gif"}},
    };
    // Kept to prove after the loop that five cancelled openings wrote nothing to the terminal.
    const QString terminalBefore = screen->session()->terminal().text();
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.button);
        UiHarness::click(UiHarness::button(dialog, QString::fromLatin1(kind.button)));
        UI_WAIT_UNTIL(!files->calls.isEmpty());
        // Taking the call out empties the list again, so the wait in the next round can only be
        // met by that round's own click.
        const PickerCall call = files->calls.takeFirst();
        EXPECT_EQ(call.filterDescription, QString::fromLatin1(kind.filter));
        EXPECT_EQ(call.extensions, kind.extensions);
        // Assets may be chosen several at a time, unlike the icon and the splash logo.
        EXPECT_TRUE(call.multiple);
        EXPECT_EQ(ui.dialog(), dialog);
    }
    // Lets the event loop run briefly, so that an upload started by mistake would have written its
    // line before the comparison.
    QTest::qWait(20);
    EXPECT_EQ(screen->session()->terminal().text(), terminalBefore);

    // A failing picker leaves a notice.
    files->answers.push_back(QStringLiteral("picker broke"));
    UiHarness::click(UiHarness::button(dialog, QStringLiteral("Videos")));
    UI_WAIT_UNTIL(!ui.notice().isEmpty());
    // The notice joins the dialog's own prefix, "Exception: " and the text of the thrown Failure.
    EXPECT_EQ(ui.notice(), QStringLiteral("Error uploading files: Exception: picker broke"));
    EXPECT_EQ(ui.dialog(), dialog);

    // Two images, then a document: both runs copy and the dialog stays.
    QTemporaryDir picked;
    // The contents are plain text, as the uploads are judged by their bytes alone; each file gets
    // different ones so that a mix-up would show.
    writeFileAtomically(picked.filePath(QStringLiteral("logo.png")), QByteArray("png bytes"));
    writeFileAtomically(picked.filePath(QStringLiteral("photo.jpg")), QByteArray("jpg bytes"));
    writeFileAtomically(picked.filePath(QStringLiteral("terms.pdf")), QByteArray("pdf bytes"));
    // Two files in one answer make one run, which is why the document's run below is the second
    // and not the third.
    files->answers.push_back(QStringList{picked.filePath(QStringLiteral("logo.png")),
                                         picked.filePath(QStringLiteral("photo.jpg"))});
    UiHarness::click(UiHarness::button(dialog, QStringLiteral("Images")));
    expectRan(screen, QStringLiteral("Upload Assets"),
              QStringLiteral("Assets uploaded successfully to assets folder"));
    files->answers.push_back(QStringList{picked.filePath(QStringLiteral("terms.pdf"))});
    UiHarness::click(UiHarness::button(dialog, QStringLiteral("Documents")));
    // Both runs end with the same lines, so expectRan alone could be satisfied by the first one's
    // output. The label's second appearance shows that the document's run has begun.
    UI_WAIT_UNTIL(screen->session()->terminal().text().count(QStringLiteral("Upload Assets")) == 2);
    expectRan(screen, QStringLiteral("Upload Assets"),
              QStringLiteral("Assets uploaded successfully to assets folder"));
    EXPECT_EQ(readFileBytes(project.file(QStringLiteral("assets/logo.png"))),
              QByteArray("png bytes"));
    EXPECT_EQ(readFileBytes(project.file(QStringLiteral("assets/photo.jpg"))),
              QByteArray("jpg bytes"));
    EXPECT_EQ(readFileBytes(project.file(QStringLiteral("assets/terms.pdf"))),
              QByteArray("pdf bytes"));
    const QString pubspec = readUtf8File(project.file(QStringLiteral("pubspec.yaml")));
    // The first upload adds the assets entry and the second must find it there: two runs, one
    // entry.
    EXPECT_EQ(pubspec.count(QStringLiteral("\n  assets:\n    - assets/")), 1);
    EXPECT_EQ(ui.dialog(), dialog);

    UiHarness::click(dialog->button(QStringLiteral("Close")));
    UI_WAIT_UNTIL(ui.dialog() == nullptr);
}

TEST_F(WorkspaceAssetDialogsTest, AppIconPicksOneImageAndRunsTheGenerator)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    ScreenDialog *dialog = openTool(screen, QStringLiteral("App Icon"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Change App Icon"));
    EXPECT_TRUE(
        labelTexts(dialog).contains(QStringLiteral("Please select a PNG image for your app icon")));
    ASSERT_NE(dialog->button(QStringLiteral("Cancel")), nullptr);

    // Cancelled, then failing: the dialog stays.
    QPushButton *select = UiHarness::button(dialog, QStringLiteral("Select Image"));
    UiHarness::click(select);
    // This opening was cancelled. Its record is left in the list, so it can be read at index 0.
    UI_WAIT_UNTIL(images->calls.size() == 1);
    EXPECT_EQ(images->calls[0].filterDescription, imageFilter);
    EXPECT_EQ(images->calls[0].extensions, imageExtensions);
    images->answers.push_back(QStringLiteral("no dialog"));
    UiHarness::click(select);
    UI_WAIT_UNTIL(!ui.notice().isEmpty());
    EXPECT_EQ(ui.notice(), QStringLiteral("Error selecting file: Exception: no dialog"));
    EXPECT_EQ(ui.dialog(), dialog);
    // Neither the cancelled nor the failed choice may have started a command.
    EXPECT_TRUE(sdk.commandLines().isEmpty());

    // A JPEG becomes Applogo.png unchanged.
    QTemporaryDir picked;
    const QString image = picked.filePath(QStringLiteral("icon.jpg"));
    writeFileAtomically(image, QByteArray("\xff\xd8 jpeg"));
    // The queue holds lists, so the one image is wrapped in a list and unwrapped again by firstOf.
    images->answers.push_back(QStringList{image});
    UiHarness::click(select);
    // An accepted image closes this dialog, whereas the Assets dialog stays open through its
    // uploads.
    UI_WAIT_UNTIL(ui.dialog() == nullptr);
    expectRan(screen, QStringLiteral("Change App Icon"),
              QStringLiteral("App icon changed successfully"));
    EXPECT_EQ(readFileBytes(project.file(QStringLiteral("assets/Applogo.png"))),
              QByteArray("\xff\xd8 jpeg"));
    // The whole list is compared in order: the package has to be added and fetched before its
    // generator can run, and the attempts before this one left no command behind.
    EXPECT_EQ(sdk.commandLines(),
              (QStringList{"flutter pub add dev:icons_launcher", "flutter pub get",
                           "dart run icons_launcher:create"}));
    EXPECT_TRUE(
        readUtf8File(project.file(QStringLiteral("pubspec.yaml")))
            .contains(QStringLiteral("icons_launcher:\n  image_path: \"assets/Applogo.png\"")));
}

TEST_F(WorkspaceAssetDialogsTest, SplashStartsAtTheDefaultBlueOnEveryOpening)
{
    // Each channel becomes two lower-case hex digits. The second colour checks the padding: a blue
    // of 0x0A must give "0a", since a single digit would make the text too short.
    EXPECT_EQ(BrandingDialogs::colourText(QColor(0x21, 0x96, 0xF3)), QStringLiteral("#2196f3"));
    EXPECT_EQ(BrandingDialogs::colourText(QColor(0, 0, 0x0A)), QStringLiteral("#00000a"));

    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    ScreenDialog *dialog = openTool(screen, QStringLiteral("Splash Screen"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Create Splash Screen"));
    // Keeps the labels whose text contains "Select", in the order found. The "Select Splash Logo"
    // button is no QLabel and so is not among them.
    EXPECT_EQ(labelTexts(dialog).filter(QStringLiteral("Select")),
              (QStringList{"Select background color", "Select splash logo"}));
    auto *picker = dialog->findChild<ColourPicker *>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(BrandingDialogs::colourText(picker->colour()), QStringLiteral("#2196f3"));
    // A click at the square's bottom-left corner picks black.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(0, 159));
    // The colour is now clearly off its default, so the check after reopening can tell a fresh
    // picker from one that remembers.
    EXPECT_EQ(BrandingDialogs::colourText(picker->colour()), QStringLiteral("#000000"));
    UiHarness::click(dialog->button(QStringLiteral("Cancel")));
    UI_WAIT_UNTIL(ui.dialog() == nullptr);

    dialog = openTool(screen, QStringLiteral("Splash Screen"));
    ASSERT_NE(dialog, nullptr);
    // The new dialog has a picker of its own; the pointer from the cancelled one must not be used
    // again.
    picker = dialog->findChild<ColourPicker *>();
    EXPECT_EQ(BrandingDialogs::colourText(picker->colour()), QStringLiteral("#2196f3"));

    QPushButton *select = UiHarness::button(dialog, QStringLiteral("Select Splash Logo"));
    UiHarness::click(select); // cancelled
    UI_WAIT_UNTIL(images->calls.size() == 1);
    EXPECT_EQ(images->calls[0].filterDescription, imageFilter);
    EXPECT_EQ(ui.dialog(), dialog);

    // The directory is deleted with its files when the test ends, so the copy has to be finished
    // before that; expectRan below waits for it.
    QTemporaryDir picked;
    const QString image = picked.filePath(QStringLiteral("splash.png"));
    writeFileAtomically(image, QByteArray("splash png"));
    images->answers.push_back(QStringList{image});
    UiHarness::click(select);
    UI_WAIT_UNTIL(ui.dialog() == nullptr);
    expectRan(screen, QStringLiteral("Create Splash Screen"),
              QStringLiteral("Splash screen created successfully"));
    EXPECT_EQ(readFileBytes(project.file(QStringLiteral("assets/Splashlogo.png"))),
              QByteArray("splash png"));
    // Added as an ordinary dependency, without the "dev:" that the icon generator gets.
    EXPECT_EQ(sdk.commandLines(),
              (QStringList{"flutter pub add flutter_native_splash", "flutter pub get",
                           "dart run flutter_native_splash:create"}));
    // No colour was picked in this second dialog, so the default has to be written; black here
    // would mean that the cancelled choice had survived.
    EXPECT_TRUE(readUtf8File(project.file(QStringLiteral("pubspec.yaml")))
                    .contains(QStringLiteral(
                        "  color: \"#2196f3\"\n  image: \"assets/Splashlogo.png\"\n")));
}

// Checks the row breaks with plain numbers: three items of 100 x 30 and a gap of 8, which applies
// between the items of a row and between rows.
TEST(FlowLayoutTest, ItemsMoveToANewRowWhereTheyNoLongerFit)
{
    QWidget row;
    auto *layout = new FlowLayout(8, &row);
    QList<QWidget *> items;
    for (int i = 0; i < 3; ++i) {
        auto *item = new QWidget;
        // A fixed size keeps the expected numbers independent of style and font.
        item->setFixedSize(100, 30);
        layout->addWidget(item);
        items << item;
    }
    // The preferred size is a single row: 3 x 100 plus two gaps of 8 make 316.
    EXPECT_EQ(layout->sizeHint(), QSize(316, 30));
    EXPECT_EQ(layout->heightForWidth(316), 30);
    // Two items take 208 of the 250; the third would reach 316, so it starts a second row and the
    // height becomes 30 + 8 + 30 = 68.
    EXPECT_EQ(layout->heightForWidth(250), 68);
    // The widget is never shown, so the layout is given its rectangle by hand to make it place the
    // items.
    layout->setGeometry(QRect(0, 0, 250, 68));
    EXPECT_EQ(items[1]->geometry(), QRect(108, 0, 100, 30));
    // Back at the left edge, one row height and one gap down: 30 + 8 = 38.
    EXPECT_EQ(items[2]->geometry(), QRect(0, 38, 100, 30));
}
