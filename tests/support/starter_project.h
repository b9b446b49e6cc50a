#pragma once

// A starter project as the stand-in SDK's `flutter create` writes it, in the projects root of the
// running test (each test has its own HOME), named after the test unless given a name.

#include "fake_sdk.h"

#include <QString>

#include <gtest/gtest.h>

class StarterProject
{
public:
    // Creates the project through ProjectStore::createProject; its failure fails the test.
    explicit StarterProject(QString name = currentTestName());

    const QString &name() const { return m_name; }
    const QString &folder() const { return m_folder; }
    // A path inside the project, from one relative with "/" separators.
    QString file(const QString &relative) const;
    // The same with the platform's separators, as messages show it.
    QString native(const QString &relative) const;

    static QString currentTestName();

private:
    QString m_name;
    QString m_folder;
};

// The fixture of tests on one starter project: the stand-in SDK's call log starts empty after
// the creation.
class StarterProjectTest : public ::testing::Test
{
protected:
    explicit StarterProjectTest(FlutterStarter starter = FlutterStarter::Groovy) : sdk(starter)
    {
        sdk.clearLog();
    }

    QString file(const QString &relative) const { return project.file(relative); }
    QString native(const QString &relative) const { return project.native(relative); }

    FakeSdk sdk;
    StarterProject project;
    const QString name = project.name();
    const QString folder = project.folder();
};

// The same on each starter: TEST_P with INSTANTIATE_TEST_SUITE_P(Starters, Suite,
// ::testing::Values(FlutterStarter::Groovy, FlutterStarter::Kotlin), starterName).
class EachStarterTest : public ::testing::WithParamInterface<FlutterStarter>,
                        public StarterProjectTest
{
protected:
    EachStarterTest() : StarterProjectTest(GetParam()) {}

    FlutterStarter starter() const { return GetParam(); }
    // The app module's build script of this starter, relative to the project.
    QString buildScript() const { return appBuildScript(GetParam()); }
    // A quoted setting as this starter's build script writes it: `key "value"` in Groovy,
    // `key = "value"` in Kotlin.
    QString gradleSetting(const QString &key, const QString &value) const
    {
        return key +
               (GetParam() == FlutterStarter::Kotlin ? QStringLiteral(" = \"")
                                                     : QStringLiteral(" \"")) +
               value + u'"';
    }
};
