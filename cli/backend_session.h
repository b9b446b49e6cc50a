#pragma once

#include "backend/backend_client.h"

#include <QCoroTask>

// The backend of one command: the run's client, configured as the program is (QUELVO_BACKEND_URL
// and QUELVO_ANON_KEY, else the build's values), with the saved sign-in installed and checked
// (renewed when expired, dropped when it cannot be). Raises when no backend is configured.
QCoro::Task<BackendClient *> openBackendSession();

// The same for commands that need an account: raises "Not signed in (use quelvo login)" when
// nobody is signed in.
QCoro::Task<BackendClient *> openSignedInBackendSession();
