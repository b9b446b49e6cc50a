#pragma once

// The workspace of a starter project over the local backend, with the stand-in SDK and model.

#include "ui_harness.h"

#include "support/fake_generative_endpoint.h"
#include "support/starter_project.h"

#include "core/files.h"
#include "screens/workspace/workspace_screen.h"
#include "workspace/workspace_session.h"

// What the project's lib/main.dart holds when the workspace opens.
inline QString workspaceMainCode()
{
    return QStringLiteral("void main() => runApp(const ShopApp());\n");
}

class WorkspaceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        userId = ui.signedInUser();
        model.installIn(ui.backend);
        writeUtf8FileAtomically(project.file(QStringLiteral("lib/main.dart")), workspaceMainCode());
        sdk.clearLog();
    }

    // The workspace of the project on top of a plain screen, its opening steps done.
    WorkspaceScreen *openWorkspace()
    {
        ui.open(new QWidget);
        ui.navigator()->pushNamed(QStringLiteral("/update"), project.name());
        auto *screen = ui.top<WorkspaceScreen>();
        EXPECT_NE(screen, nullptr);
        if (screen) {
            UI_EXPECT_EVENTUALLY(screen->isOpened() && screen->session()->credits() == 20);
        }
        return screen;
    }

    qint64 storedCredits() const { return ui.backend.storedCredits(userId); }

    UiHarness ui;
    FakeSdk sdk;
    StarterProject project{QStringLiteral("shop_app")};
    FakeGenerativeEndpoint model;
    QString userId;
};
