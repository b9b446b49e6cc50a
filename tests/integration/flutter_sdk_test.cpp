// FlutterSdk::isInstalled with the stand-in SDK: a failing or missing SDK answers false, never
// raises (the home screen would otherwise stay behind its blocking layer).

#include "projects/flutter_sdk.h"
#include "support/fake_sdk.h"
#include "support/task_helpers.h"

#include <QByteArray>

#include <gtest/gtest.h>

TEST(FlutterSdkTest, PresentFailingAndMissing)
{
    FakeSdk sdk;
    EXPECT_TRUE(await(FlutterSdk::isInstalled()));
    EXPECT_EQ(sdk.commandLines(), QStringList{QStringLiteral("flutter --version")});

    sdk.failOn(QStringLiteral("flutter --version"));
    EXPECT_FALSE(await(FlutterSdk::isInstalled()));
    sdk.stopFailing();

    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    const bool withoutPath = await(FlutterSdk::isInstalled());
    qputenv("PATH", path);
    EXPECT_FALSE(withoutPath);
    EXPECT_TRUE(await(FlutterSdk::isInstalled()));
}
