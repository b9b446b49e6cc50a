#pragma once

// Windows only: the process set-up before the window opens.

// Attaches to the console of the parent process (started from a command prompt); under a
// debugger without one, opens a console of its own; otherwise (started from Explorer) none.
void attachConsoleForProcess();
// Opens a new console and points standard output and standard error at it.
void createOwnConsole();

// The main thread as a COM single-threaded apartment.
void initializeComApartment();
void uninitializeComApartment();
