// orx-test-service: a small D-Bus service for the automation tests. It owns
// "org.orrikan.TestService" with the object "/org/orrikan/TestService" (methods Add, Emit, Echo,
// Quit, the property Value and the signal Changed), and "org.orrikan.TestService.Raw", whose
// object "/org/orrikan/TestService/Raw" answers any call with the call's signature followed by
// its arguments exactly as they came, so tests can see what went over the wire. It prints
// "ready" once both names are owned and exits on Quit or when its standard input closes.
#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

#include <unistd.h>

#include <cstdio>

#include "platform/com/dbus_export.h"

namespace {

using platform::CVariant;
using platform::ExportReply;

const wchar_t kInvalidArgs[] = L"org.freedesktop.DBus.Error.InvalidArgs";

platform::ExportedInterface TestInterface() {
  platform::ExportedInterface iface;
  iface.name = L"org.orrikan.TestService";
  iface.methods = {
      {L"Add", {{L"a", "i"}, {L"b", "i"}}, {{L"sum", "i"}}, L"Adds two integers."},
      {L"Emit", {{L"code", "i"}, {L"text", "s"}}, {}, L"Emits Changed with the given arguments."},
      {L"Echo", {{L"x", "v"}}, {{L"y", "v"}}, L"Returns its argument."},
      {L"Quit", {}, {}, L"Ends the service."},
  };
  iface.properties = {{L"Value", "i", true, L"An integer to read and write."}};
  iface.signals_ = {{L"Changed", {{L"code", "i"}, {L"text", "s"}}, L"Sent by Emit."}};
  return iface;
}

class TestService : public platform::IExportHandler {
public:
  explicit TestService(platform::CDBusExport& exporter) : exporter_(exporter) {}

  ExportReply Call(const std::wstring&, const std::wstring& method, const std::vector<CVariant>& args) override {
    if (method == L"Add" && args.size() == 2) return {{CVariant::I4(static_cast<std::int32_t>(args[0].Integer() + args[1].Integer()))}, {}, {}};
    if (method == L"Emit" && args.size() == 2) {
      exporter_.EmitSignal(L"Changed", args);
      return {};
    }
    if (method == L"Echo" && args.size() == 1) return {{args[0]}, {}, {}};
    if (method == L"Quit") {
      QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
      return {};
    }
    return {{}, kInvalidArgs, L"Wrong arguments for " + method};
  }

  ExportReply GetProperty(const std::wstring&, const std::wstring&) override { return {{CVariant::I4(value_)}, {}, {}}; }

  ExportReply SetProperty(const std::wstring&, const std::wstring&, const CVariant& value) override {
    value_ = static_cast<std::int32_t>(value.Integer());
    return {};
  }

  void ClientVanished(const std::wstring&) override {}

private:
  platform::CDBusExport& exporter_;
  std::int32_t value_ = 0;
};

// Answers every call with its signature and its arguments untouched.
class RawEcho : public QDBusVirtualObject {
public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    QList<QVariant> reply{message.signature()};
    reply += message.arguments();
    connection.send(message.createReply(reply));
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  platform::CDBusExport exporter;
  TestService service(exporter);
  platform::ComError error;
  if (!exporter.Start(L"org.orrikan.TestService", L"/org/orrikan/TestService", TestInterface(), service, error)) {
    std::fprintf(stderr, "orx-test-service: %ls\n", platform::FormatHResultText(error).c_str());
    return 1;
  }
  RawEcho raw;
  QDBusConnection session = QDBusConnection::sessionBus();
  if (!session.registerVirtualObject(QStringLiteral("/org/orrikan/TestService/Raw"), &raw) ||
      !session.registerService(QStringLiteral("org.orrikan.TestService.Raw"))) {
    std::fprintf(stderr, "orx-test-service: cannot export the raw echo\n");
    return 1;
  }
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
    char buffer[256];
    if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
      input.setEnabled(false);
      QCoreApplication::quit();
    }
  });
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  return app.exec();
}
