// One object exported on a bus with one interface described by the caller: the server side of
// late binding for servers of our own. Clients reach it by introspection, the standard property
// interface and its methods; every call is served on the thread of the application's event loop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/com/variant.h"

namespace platform {

// One argument: its name and D-Bus type (one complete type).
struct ExportedArg {
  std::wstring name;
  std::string type;
};
struct ExportedMethod {
  std::wstring name;
  std::vector<ExportedArg> in, out;
  std::wstring doc;
};
struct ExportedProperty {
  std::wstring name;
  std::string type;
  bool writable = false;
  std::wstring doc;
};
struct ExportedSignal {
  std::wstring name;
  std::vector<ExportedArg> args;
  std::wstring doc;
};
struct ExportedInterface {
  std::wstring name;
  std::vector<ExportedMethod> methods;
  std::vector<ExportedProperty> properties;
  std::vector<ExportedSignal> signals_;
};

// What a call of a client gets back: out values, or an error (a D-Bus error name and message).
struct ExportReply {
  std::vector<CVariant> out;
  std::wstring errorName;
  std::wstring errorMessage;
};

// Serves the exported interface. All calls come on the event-loop thread, each may run a nested
// event loop (QCoreApplication::processEvents) before it returns, and further calls (of other
// clients, or of the same) can be served inside that nested loop.
class IExportHandler {
public:
  virtual ~IExportHandler() = default;
  // A method call; args as the client sent them (the handler checks count and types).
  virtual ExportReply Call(const std::wstring& sender, const std::wstring& method, const std::vector<CVariant>& args) = 0;
  // A property read by that sender; out holds the value.
  virtual ExportReply GetProperty(const std::wstring& sender, const std::wstring& name) = 0;
  // A property write by that sender.
  virtual ExportReply SetProperty(const std::wstring& sender, const std::wstring& name, const CVariant& value) = 0;
  // The sender (a unique name that called before) has left the bus.
  virtual void ClientVanished(const std::wstring& sender) = 0;
};

class CExportObject;

// What Start does when another connection owns the bus name already: fail, or wait in the bus's
// queue for the name (the export serves its object path meanwhile and owns the name as soon as
// the owners before it release it).
enum class NameOwnership { Exclusive, Queue };

class CDBusExport {
public:
  CDBusExport();
  CDBusExport(const CDBusExport&) = delete;
  CDBusExport& operator=(const CDBusExport&) = delete;
  // Stops.
  ~CDBusExport();

  // Exports the interface at objectPath on a connection of its own to the session bus (or to the
  // bus at address) and takes busName, never replacing its owner; with NameOwnership::Queue a taken
  // name puts the export in the name's queue instead of failing. False with the error when the
  // bus cannot be reached (RPC_E_SERVER_UNAVAILABLE), the name is taken (exclusive mode) or the
  // description is invalid (E_INVALIDARG). Create and use on the event-loop thread.
  bool Start(const std::wstring& busName, const std::wstring& objectPath, const ExportedInterface& iface,
             IExportHandler& handler, ComError& error, const std::wstring& address = L"",
             NameOwnership ownership = NameOwnership::Exclusive);
  // Releases the name and the object and closes the connection; the handler is not called again.
  // Calls still waiting for their handler are answered with an error.
  void Stop();
  // Emits a signal of the interface, the arguments converted to the declared types; false when
  // not started, the signal is unknown, the count of arguments differs or one does not convert.
  bool EmitSignal(const std::wstring& name, const std::vector<CVariant>& args);
  // The unique name of the export's connection (empty when not started).
  std::wstring UniqueName() const;
  // How many clients that have called are still on the bus (0 when not started).
  std::size_t CallerCount() const;

private:
  std::shared_ptr<CExportObject> object_;
  std::wstring busName_;
  std::wstring objectPath_;
  std::wstring connectionName_;
};

}  // namespace platform
