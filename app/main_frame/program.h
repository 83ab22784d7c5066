// The program's run from its command line to its exit code: registration and unregistration of
// the automation server's activation files, the main frame with its server on the session bus,
// and the event loop.
#pragma once

// Exit codes: 0 after registering or unregistering, when a start by the bus finds no bus, or when
// the server cannot be offered; otherwise the event loop's, which is 1 after a normal close.
int RunProgram(int argc, char** argv);

class CCommandLine;
class CMainFrame;
// Opens the script the command line names, when it asks for one (a file that cannot be read
// opens nothing).
void OpenCommandLineFile(CMainFrame& frame, const CCommandLine& commandLine);
