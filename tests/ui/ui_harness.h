#pragma once

// What the screen tests share: the local backend with the program's client signed in or not,
// a window as the program has it (AppShell at 1280 x 720, the theme applied), and ways to reach
// the top screen, the top dialog and the notice.

#include "support/fake_sdk.h"
#include "support/local_backend.h"
#include "support/task_helpers.h"

#include "backend/backend_client.h"
#include "core/json.h"
#include "projects/project_store.h"
#include "screens/widgets/screen_dialog.h"
#include "shell/app_shell.h"
#include "shell/navigator.h"
#include "shell/notice_bar.h"
#include "shell/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <memory>

// Waits, running the event loop, until the condition holds (as QTRY_VERIFY does, but failing
// the GoogleTest test): never a fixed sleep.
#define UI_WAIT_UNTIL(condition)                                                                   \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, 20000))                           \
        << "timed out waiting for " #condition
#define UI_EXPECT_EVENTUALLY(condition)                                                            \
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, 20000))                           \
        << "timed out waiting for " #condition

class UiHarness
{
public:
    explicit UiHarness(LocalBackend::Options options = {}) : backend(std::move(options))
    {
        static bool themed = false;
        if (!themed) {
            Theme::apply(*qApp);
            themed = true;
        }
        await(BackendClient::initialize(backend.config()));
    }

    ~UiHarness()
    {
        shell.reset();
        // Screens and dialogs go with deleteLater.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A user with a profile row, signed in on the program's client. Returns the user's id.
    QString signedInUser(const QString &email = QStringLiteral("ada@example.com"),
                         const QString &password = QStringLiteral("correct horse"),
                         const QString &fullName = QStringLiteral("Ada Lovelace"))
    {
        const Json session = backend.createUser(email, password, fullName);
        await(BackendClient::instance()->signInWithPassword(email, password));
        return toQString(session["user"]["id"].get<std::string>());
    }

    // Sets one row of the configuration table (service key). An "apiUrl" of the tests' own
    // model leaves the backend's charging function out, so its "creditsCharged" row goes too.
    void setImportant(const QString &name, const QString &value)
    {
        const TestHttpReply reply =
            backend.send("PATCH", QStringLiteral("/rest/v1/Important?name=eq.") + name,
                         Json{{"value", value.toStdString()}}, backend.serviceKey());
        ASSERT_LT(reply.status, 300) << reply.body.toStdString();
        if (name != u"apiUrl")
            return;
        const TestHttpReply charging =
            backend.send("DELETE", QStringLiteral("/rest/v1/Important?name=eq.creditsCharged"),
                         Json(), backend.serviceKey());
        ASSERT_LT(charging.status, 300) << charging.body.toStdString();
    }

    // Opens the window with `first` as its bottom screen.
    void open(QWidget *first, QSize size = {1280, 720})
    {
        shell = std::make_unique<AppShell>(first);
        shell->resize(size);
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    }

    Navigator *navigator() const { return shell->navigator(); }

    template <typename Screen> Screen *top() const
    {
        return qobject_cast<Screen *>(navigator()->topScreen());
    }

    ScreenDialog *dialog() const { return qobject_cast<ScreenDialog *>(navigator()->topDialog()); }
    QString dialogName() const
    {
        QDialog *top = navigator()->topDialog();
        return top ? top->objectName() : QString();
    }

    QString notice() const
    {
        return shell->noticeBar()->isVisible() ? shell->noticeBar()->text() : QString();
    }
    NoticeKind noticeKind() const { return shell->noticeBar()->kind(); }

    // The line edit inside `parent` whose accessible name (a field's label) is `label`.
    static QLineEdit *field(QWidget *parent, const QString &label)
    {
        for (QLineEdit *edit : parent->findChildren<QLineEdit *>()) {
            if (edit->accessibleName() == label)
                return edit;
        }
        ADD_FAILURE() << "no field " << label.toStdString();
        return nullptr;
    }

    static QPushButton *button(QWidget *parent, const QString &text)
    {
        for (QPushButton *candidate : parent->findChildren<QPushButton *>()) {
            if (candidate->text() == text && candidate->isVisible())
                return candidate;
        }
        ADD_FAILURE() << "no visible button " << text.toStdString();
        return nullptr;
    }

    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    static void click(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    // How often the backend's request log names this path so far.
    int requestCount(const QByteArray &path) const { return int(backend.log().count(path)); }

    // The projects root of this test run.
    static QString projectsRoot() { return ProjectStore::projectsRoot(); }

    LocalBackend backend;
    std::unique_ptr<AppShell> shell;
};
