#include "app/main_frame/program.h"

#include <QApplication>
#include <QSessionManager>
#include <QtDBus/QDBusConnection>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/main_frame/command_line.h"
#include "app/main_frame/main_frame.h"
#include "interp/parser_server.h"
#include "platform/text/utf8.h"
#include "scene/render_view.h"

namespace {

// The program file's full path, for the activation files.
std::wstring ProgramPath(const char* argv0) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return platform::Utf8ToWide(error ? std::filesystem::absolute(argv0, error).string() : self.string());
}

// The frame and its server on the bus; false when a bus is there and the server cannot be offered.
bool OfferServer(CMainFrame& frame) {
  if (!QDBusConnection::sessionBus().isConnected()) {
    frame.WriteOutputLine(L"Automation server not available: no D-Bus session bus.");
    return true;
  }
  // A second instance waits behind the first for both names, so that clients keep reaching one.
  platform::ComError error;
  return frame.PublishServer(error, platform::NameOwnership::Queue);
}

int RunFrame(QApplication& app, const CCommandLine& commandLine) {
  g_showSplash = commandLine.showSplash;
  auto frame = std::make_unique<CMainFrame>();
  g_mainFrame = frame.get();
  int exitCode = 0;
  // A normal close ends the program with 1.
  frame->onClosed = [] { QCoreApplication::exit(1); };
  if (OfferServer(*frame)) {
    // A session end asks the documents, and is cancelled only by a cancelled save question.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, frame.get(), [&frame](QSessionManager& manager) {
      if (manager.allowsInteraction() && frame->OnSessionEndRequested()) manager.cancel();
      manager.release();
    });
    // A start by the bus keeps the window hidden until the layout is restored, which shows it.
    OpenCommandLineFile(*frame, commandLine);
    exitCode = app.exec();
  }
  frame.reset();
  g_mainFrame = nullptr;
  return exitCode;
}

}  // namespace

void OpenCommandLineFile(CMainFrame& frame, const CCommandLine& commandLine) {
  if (commandLine.OpensFile()) frame.OpenScriptFile(platform::Utf8ToWide(commandLine.fileName));
}

int RunProgram(int argc, char** argv) {
  const CCommandLine commandLine = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  g_softwareVertexProcessing = commandLine.optionG1 != 0;
  if (commandLine.shellCommand == ShellCommand::Unregister) {
    CParser::UpdateRegistry(false, L"");
    return 0;
  }
  if (commandLine.shellCommand == ShellCommand::Register) {
    CParser::UpdateRegistry(true, ProgramPath(argv[0]));
    return 0;
  }
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Orrikan"));
  // The frame's close ends the loop with its own exit code.
  app.setQuitOnLastWindowClosed(false);
  // Started by the bus for a client, without a bus: nobody to serve.
  const bool startedByBus = commandLine.runEmbedded || commandLine.runAutomated;
  if (startedByBus && !QDBusConnection::sessionBus().isConnected()) return 0;
  return RunFrame(app, commandLine);
}
