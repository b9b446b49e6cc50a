/*
 * Gives the process a console to write to and puts its main thread into a COM apartment.
 */
#include "windows_process.h"

#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <io.h>
#include <iostream>

void attachConsoleForProcess()
{
    // The debugger is asked about only when attaching failed, so a parent's console is preferred
    // to a new one.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent())
        createOwnConsole();
}

void createOwnConsole()
{
    if (!::AllocConsole())
        return;
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout))
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr))
        _dup2(_fileno(stdout), 2);
    // Keeps std::cout and std::cerr in step with the C streams reopened above.
    std::ios::sync_with_stdio(true);
}

void initializeComApartment()
{
    // The result is not needed: Qt joins the same apartment for its own use.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void uninitializeComApartment()
{
    ::CoUninitialize();
}
