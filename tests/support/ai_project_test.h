#pragma once

#include "support/fake_generative_endpoint.h"
#include "support/fake_sdk.h"
#include "support/local_backend.h"

#include <QString>

#include <gtest/gtest.h>

class BackendClient;

// The setting of tests of the AI operations: a user signed in to a fresh local backend whose
// model is a fake endpoint, and a new project made by the stand-in SDK, whose call log then
// starts empty.
class AiProjectTest : public ::testing::Test
{
protected:
    // Signs a new user in and creates the project prefix + a number.
    void setUpProject(const QString &prefix);
    void TearDown() override;

    void setCredits(qint64 credits) const;
    qint64 credits() const { return backend.storedCredits(userId); }

    LocalBackend backend;
    FakeGenerativeEndpoint endpoint;
    FakeSdk sdk;
    BackendClient *client = nullptr;
    QString userId;
    QString name;
    QString folder;
};
