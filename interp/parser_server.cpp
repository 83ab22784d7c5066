#include "interp/parser_server.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "interp/execution_control.h"
#include "platform/text/utf8.h"

using platform::CVariant;
using platform::ExportReply;

namespace {

constexpr const wchar_t* kInvalidArgs = L"org.freedesktop.DBus.Error.InvalidArgs";
constexpr const wchar_t* kUnknownMethod = L"org.freedesktop.DBus.Error.UnknownMethod";
constexpr const wchar_t* kUnknownProperty = L"org.freedesktop.DBus.Error.UnknownProperty";
constexpr const wchar_t* kReadOnly = L"org.freedesktop.DBus.Error.PropertyReadOnly";
constexpr std::uint32_t kNoTimeout = 0xFFFFFFFFu;

ExportReply Failure(const wchar_t* name, const std::wstring& message) {
  ExportReply reply;
  reply.errorName = name;
  reply.errorMessage = message;
  return reply;
}

ExportReply Reply(std::vector<CVariant> out = {}) {
  ExportReply reply;
  reply.out = std::move(out);
  return reply;
}

// An unsigned 32-bit argument sent as any integer type; nothing for other types.
std::optional<std::uint32_t> UnsignedArg(const CVariant& v) {
  switch (v.RefTarget()->BaseType()) {
    case platform::VT_I1: case platform::VT_UI1: case platform::VT_I2: case platform::VT_UI2:
    case platform::VT_I4: case platform::VT_UI4: case platform::VT_I8: case platform::VT_UI8:
    case platform::VT_INT: case platform::VT_UINT:
      return static_cast<std::uint32_t>(v.RefTarget()->Integer());
    default: return std::nullopt;
  }
}

// The optional argument at index, or the default when the client left it out.
std::optional<std::uint32_t> OptionalUnsigned(const std::vector<CVariant>& args, std::size_t index,
                                              std::uint32_t fallback) {
  if (args.size() <= index) return fallback;
  return UnsignedArg(args[index]);
}

// A cookie is 1 to 32768; anything larger can never match one.
int CookieOf(std::uint32_t raw) { return raw > 32768u ? -1 : static_cast<int>(raw); }

// The folder of activation files of the session bus.
std::filesystem::path ServiceFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && *dataHome) return std::filesystem::path(dataHome) / "dbus-1" / "services";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : ".") / ".local" / "share" / "dbus-1" / "services";
}

// The path quoted for the bus's shell-like Exec line, so that blanks and quotes stay in it.
std::string QuotedForExec(const std::string& path) {
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Writes (or removes) the activation file of one bus name; the bus starts the program as a server.
bool UpdateActivationFile(bool doRegister, const std::string& busName, const std::string& programPath) {
  std::error_code ec;
  const std::filesystem::path file = ServiceFolder() / (busName + ".service");
  if (!doRegister) return std::filesystem::remove(file, ec) || !ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "[D-BUS Service]\nName=" << busName << "\nExec=" << QuotedForExec(programPath) << " -Embedding\n";
  return static_cast<bool>(out.flush());
}

}  // namespace

CParser::~CParser() {
  versionedExport_.Stop();
  export_.Stop();
}

bool CParser::Publish(platform::ComError& error, platform::NameOwnership ownership) {
  if (!export_.Start(kParserBusName, kParserObjectPath, Describe(), *this, error, L"", ownership)) return false;
  if (versionedExport_.Start(kParserVersionedBusName, kParserVersionedObjectPath, Describe(), *this, error, L"",
                             ownership))
    return true;
  export_.Stop();
  return false;
}

platform::ExportedInterface CParser::Describe() {
  platform::ExportedInterface iface;
  iface.name = kParserInterface;
  iface.methods = {
      {L"eval", {{L"strEval", "s"}, {L"dwCookie", "u"}}, {{L"pResult", "v"}}, L"method eval"},
      {L"lock", {{L"dwCookie", "u"}, {L"timeout", "u"}}, {{L"dwResultCookie", "u"}}, L"method lock"},
      {L"unlock", {{L"dwCookie", "u"}}, {}, L"method unlock"},
  };
  iface.properties = {{L"strLastError", "s", false, L"property strLastError"}};
  return iface;
}

bool CParser::UpdateRegistry(bool doRegister, const std::wstring& programPath) {
  bool done = true;
  for (const wchar_t* busName : {kParserBusName, kParserVersionedBusName}) {
    done = UpdateActivationFile(doRegister, platform::WideToUtf8(busName), platform::WideToUtf8(programPath)) && done;
  }
  return done;
}

CVariant CParser::Eval(const std::wstring& sender, const std::wstring& text, int cookie) {
  CVariant result;
  // This call came in while another evaluation serves events; it cannot have the interpreter.
  const int granted = evaluatingClient_ ? 0 : control_.ExternalLock(cookie);
  if (granted == 0) {
    lastErrors_[sender] = L"Lock failed";
    return result;
  }
  std::wstring error;
  evaluatingClient_ = sender;
  evaluatingClientLeft_ = false;
  control_.EvaluateExternal(error, granted, text, result);
  evaluatingClient_.reset();
  if (!evaluatingClientLeft_) lastErrors_[sender] = error;
  control_.ExternalUnlock(granted);
  // Unlocks and departures that came during the evaluation end their locks only now, so that
  // the held script stays held while it ran.
  std::vector<std::function<void()>> deferred;
  deferred.swap(afterEvaluation_);
  for (const auto& work : deferred) work();
  return result;
}

int CParser::Lock(const std::wstring& sender, int cookie, std::uint32_t timeoutMs) {
  const int granted = control_.ExternalLock(
      cookie, timeoutMs == kNoTimeout ? platform::kInfinite : static_cast<platform::Milliseconds>(timeoutMs));
  // The first lock call names the owner: the one whose departure ends the lock.
  if (granted != 0 && granted != ownedCookie_) {
    ownedCookie_ = granted;
    lockOwner_ = sender;
  }
  return granted;
}

void CParser::Unlock(int cookie) {
  if (evaluatingClient_) {
    afterEvaluation_.push_back([this, cookie] { Unlock(cookie); });
    return;
  }
  if (control_.ExternalUnlock(cookie) && cookie == ownedCookie_) {
    ownedCookie_ = 0;
    lockOwner_.clear();
  }
}

std::wstring CParser::LastError(const std::wstring& sender) const {
  auto it = lastErrors_.find(sender);
  return it == lastErrors_.end() ? std::wstring() : it->second;
}

ExportReply CParser::Call(const std::wstring& sender, const std::wstring& method, const std::vector<CVariant>& args) {
  if (method == L"eval") {
    if (args.empty() || args.size() > 2 || args[0].RefTarget()->BaseType() != platform::VT_BSTR)
      return Failure(kInvalidArgs, L"eval(s strEval, u dwCookie)");
    const auto cookie = OptionalUnsigned(args, 1, 0);
    if (!cookie) return Failure(kInvalidArgs, L"eval(s strEval, u dwCookie)");
    return Reply({Eval(sender, args[0].RefTarget()->Text(), CookieOf(*cookie))});
  }
  if (method == L"lock") {
    const auto cookie = OptionalUnsigned(args, 0, 0);
    const auto timeout = OptionalUnsigned(args, 1, kNoTimeout);
    if (args.size() > 2 || !cookie || !timeout) return Failure(kInvalidArgs, L"lock(u dwCookie, u timeout)");
    return Reply({CVariant::UI4(static_cast<std::uint32_t>(Lock(sender, CookieOf(*cookie), *timeout)))});
  }
  if (method == L"unlock") {
    const auto cookie = args.size() == 1 ? UnsignedArg(args[0]) : std::nullopt;
    if (!cookie) return Failure(kInvalidArgs, L"unlock(u dwCookie)");
    Unlock(CookieOf(*cookie));
    return Reply();
  }
  return Failure(kUnknownMethod, method);
}

ExportReply CParser::GetProperty(const std::wstring& sender, const std::wstring& name) {
  if (name != L"strLastError") return Failure(kUnknownProperty, name);
  return Reply({CVariant::Bstr(LastError(sender))});
}

ExportReply CParser::SetProperty(const std::wstring& /*sender*/, const std::wstring& name, const CVariant& /*value*/) {
  if (name != L"strLastError") return Failure(kUnknownProperty, name);
  return Failure(kReadOnly, name);
}

void CParser::ClientVanished(const std::wstring& sender) {
  lastErrors_.erase(sender);
  // Nobody waits for the answer any more.
  if (evaluatingClient_ == sender) {
    evaluatingClientLeft_ = true;
    control_.EndExternalEvaluation();
  }
  if (evaluatingClient_) {
    afterEvaluation_.push_back([this, sender] { ReleaseLockOf(sender); });
    return;
  }
  ReleaseLockOf(sender);
}

void CParser::ReleaseLockOf(const std::wstring& sender) {
  if (ownedCookie_ == 0 || sender != lockOwner_) return;
  // Nobody is left to unlock: the held script would wait forever.
  control_.ReleaseExternalLock(ownedCookie_);
  ownedCookie_ = 0;
  lockOwner_.clear();
}
