// The automation server `Parser`: lets other programs evaluate script text in the running
// interpreter, on the session bus under the name "Orrikan.Parser" at "/Orrikan/Parser" (the name a
// client's createObject("Orrikan.Parser") reaches) and, for clients that ask for the versioned
// name, "Orrikan.Parser._1" at "/Orrikan/Parser/1": a bus name's element may not begin with a
// digit, so the version "1" is written "_1" as D-Bus recommends. A client may take the external lock for
// several evaluations in a row; a client that leaves the bus loses its lock.
//
// An evaluation serves the event loop while it runs (see CExecutionControl::EvaluateExternal): a
// call that comes meanwhile is answered at once, an evaluation with "Lock failed", an unlock (or
// the departure of a lock's owner) after the evaluation; a client that leaves ends its own
// evaluation.
//
// Threads: everything here runs on the user-interface thread, the one with the event loop.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/dbus_export.h"

class CExecutionControl;

// The bus name, object path and interface of the server.
inline constexpr const wchar_t* kParserBusName = L"Orrikan.Parser";
inline constexpr const wchar_t* kParserObjectPath = L"/Orrikan/Parser";
inline constexpr const wchar_t* kParserInterface = L"Orrikan.IParser";
inline constexpr const wchar_t* kParserVersionedBusName = L"Orrikan.Parser._1";
inline constexpr const wchar_t* kParserVersionedObjectPath = L"/Orrikan/Parser/1";

class CParser : public platform::IExportHandler {
public:
  explicit CParser(CExecutionControl& control) : control_(control) {}
  ~CParser() override;

  // Offers the server on the session bus under both names; false (with the reason) when there is
  // no bus or, in exclusive mode, another program holds a name already: the program then runs
  // without it. In queueing mode a second program waits for the names of the first.
  bool Publish(platform::ComError& error,
               platform::NameOwnership ownership = platform::NameOwnership::Exclusive);
  // How many clients that have called are still on the bus.
  std::size_t CallerCount() const { return export_.CallerCount() + versionedExport_.CallerCount(); }
  // The interface as clients see it (members, argument names and types, help texts).
  static platform::ExportedInterface Describe();

  // Writes the activation files of both names, which let the bus start the program for a client
  // ("<program> -Embedding"), or removes them (register false); the files go to
  // $XDG_DATA_HOME/dbus-1/services (~/.local/share when unset).
  static bool UpdateRegistry(bool doRegister, const std::wstring& programPath);

  // --- The members, by calling client ---
  // Evaluates the text inside the lock of cookie (0: a lock just for this call); the last
  // statement's value, empty after an error or a refused lock.
  platform::CVariant Eval(const std::wstring& sender, const std::wstring& text, int cookie);
  // The lock's cookie, or 0 when refused or timed out (timeoutMs 0xFFFFFFFF: no time-out).
  int Lock(const std::wstring& sender, int cookie, std::uint32_t timeoutMs);
  void Unlock(int cookie);
  // The error text of the client's last evaluation, "Lock failed", or "".
  std::wstring LastError(const std::wstring& sender) const;

  // --- platform::IExportHandler ---
  platform::ExportReply Call(const std::wstring& sender, const std::wstring& method,
                             const std::vector<platform::CVariant>& args) override;
  platform::ExportReply GetProperty(const std::wstring& sender, const std::wstring& name) override;
  platform::ExportReply SetProperty(const std::wstring& sender, const std::wstring& name,
                                    const platform::CVariant& value) override;
  void ClientVanished(const std::wstring& sender) override;

private:
  // Ends the lock the client owns, if any.
  void ReleaseLockOf(const std::wstring& sender);

  CExecutionControl& control_;
  platform::CDBusExport export_;
  platform::CDBusExport versionedExport_;
  std::map<std::wstring, std::wstring> lastErrors_;  // by client
  std::wstring lockOwner_;                           // the client whose lock call holds the lock
  int ownedCookie_ = 0;
  std::optional<std::wstring> evaluatingClient_;     // whose evaluation runs now
  bool evaluatingClientLeft_ = false;                // and whether that client has left the bus
  std::vector<std::function<void()>> afterEvaluation_;  // what waits for its end
};
