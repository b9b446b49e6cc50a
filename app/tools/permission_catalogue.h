#pragma once

#include <QList>
#include <QString>

// One Android permission the Manage Permissions dialog offers.
struct PermissionEntry
{
    QString name;
    QString permission;
    QString description;
    bool selected = false;
};

// The 25 entries in dialog order, all unselected: a fresh list on every call.
QList<PermissionEntry> permissionCatalogue();
