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
    StarterProjectTest() { sdk.clearLog(); }

    QString file(const QString &relative) const { return project.file(relative); }
    QString native(const QString &relative) const { return project.native(relative); }

    FakeSdk sdk;
    StarterProject project;
    const QString name = project.name();
    const QString folder = project.folder();
};
