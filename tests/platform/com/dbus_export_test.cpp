/*
 * Tests CDBusExport, which offers an object on the session bus and passes incoming calls to an
 * IExportHandler. The fixture starts an export of TestInterface with a RecordingHandler behind it,
 * and clients then reach it by name: through CDBusDispatch in this process, over plain QtDBus, or
 * from a separate dbus-send process. The handler runs on the main thread, so a test must keep that
 * thread's event loop running while a client waits, or the call is never served. That is why
 * clients mostly run on other threads while the main thread spins.
 */
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <functional>
#include <memory>
#include <thread>

#include "platform/com/dbus_dispatch.h"
#include "platform/com/dbus_export.h"
#include "platform/com/dbus_variant.h"
#include "tests/platform/com/dbus_test_support.h"

namespace {

using namespace platform;
using orx_test::Describe;

// Bind is given the name alone and derives the path from it, so kPath must stay the name with
// slashes for dots.
const wchar_t kName[] = L"org.orrikan.ExportTest";
const wchar_t kPath[] = L"/org/orrikan/ExportTest";

// Describes five methods, one read-only property and one signal. The order counts, because a test
// below picks Count as member 5. Wait and Release return an integer; the other methods return
// nothing.
ExportedInterface TestInterface() {
  ExportedInterface iface;
  iface.name = L"org.orrikan.ExportTest";
  iface.methods = {
      {L"Wait", {}, {{L"r", "i"}}, L"Returns once Release was called."},
      {L"Release", {}, {{L"r", "i"}}, L""},
      {L"Ping", {}, {}, L""},
      {L"Fail", {}, {}, L""},
      {L"Stop", {}, {}, L""},
  };
  iface.properties = {{L"Count", "i", false, L"Calls served."}};
  iface.signals_ = {{L"Ticked", {{L"n", "i"}}, L""}};
  return iface;
}

// Serves the test interface and records how it was called.
class RecordingHandler : public IExportHandler {
public:
  // Each method call raises count, but property reads do not, so Count tells how many calls were
  // served before it was read. The reply holds the return values, an error name and an error text;
  // an error name makes the call fail.
  ExportReply Call(const std::wstring& sender, const std::wstring& method, const std::vector<CVariant>&) override {
    ++count;
    if (!orx_test::OnMainThread()) offMainThread = true;
    lastSender = sender;
    if (method == L"Wait") {
      // Set before the spin below, as it tells the second client that Wait is under way and
      // Release may be sent.
      waiting = true;
      ++depth;
      // Spins as the automation server does while the script thread has not reached a safe point.
      const bool wasReleased = orx_test::SpinUntil([this] { return released.load(); });
      maxDepth = std::max(maxDepth, depth);
      --depth;
      // Returns -1 if the spin ran out before Release came, so the client can tell a timeout from
      // a real release.
      return {{CVariant::I4(wasReleased ? 1 : -1)}, {}, {}};
    }
    if (method == L"Release") {
      ++depth;
      // Depth is already 1 if Wait is still spinning further up the stack, so a nested Release
      // records 2, and one served after Wait records 1.
      maxDepth = std::max(maxDepth, depth);
      --depth;
      released = true;
      return {{CVariant::I4(2)}, {}, {}};
    }
    if (method == L"Fail") return {{}, L"org.freedesktop.DBus.Error.InvalidArgs", L"no"};
    // Runs before the reply is returned, so whatever onStop does to the exporter happens in the
    // middle of a call.
    if (method == L"Stop" && onStop) onStop();
    return {};
  }
  ExportReply GetProperty(const std::wstring&, const std::wstring&) override { return {{CVariant::I4(count)}, {}, {}}; }
  ExportReply SetProperty(const std::wstring&, const std::wstring&, const CVariant&) override { return {}; }
  // Keeps every report in order, so a client reported twice would show as two entries.
  void ClientVanished(const std::wstring& sender) override { vanished.push_back(sender); }

  int count = 0;
  int depth = 0, maxDepth = 0;
  // Atomic because the client threads watch or race with these flags; the plain fields around them
  // are written by the handler on the main thread.
  std::atomic<bool> waiting{false}, released{false}, offMainThread{false};
  std::function<void()> onStop;
  std::wstring lastSender;
  std::vector<std::wstring> vanished;
};

class DBusExportTest : public ::testing::Test {
protected:
  void SetUp() override {
    ComError error;
    ASSERT_TRUE(exporter_.Start(kName, kPath, TestInterface(), handler_, error)) << FormatHResultText(error);
  }

  // The exported object as a client in this process sees it.
  static std::shared_ptr<CDBusDispatch> BindClient() {
    ComError error;
    auto object = CDBusDispatch::Bind(kName, error);
    EXPECT_TRUE(object) << FormatHResultText(error);
    return object;
  }

  // On failure gives the error's text rather than its code, so tests can see which message reached
  // the client. Name lookup and invocation failures look the same here.
  static std::string Call(CDBusDispatch& object, const std::wstring& name) {
    std::int32_t id = 0;
    CVariant result;
    ComError error;
    if (!object.GetIdOfName(name, id, error) || !object.Invoke(id, {}, result, error)) {
      return "ERR:" + std::string(error.text.begin(), error.text.end());
    }
    return Describe(result);
  }

  // Declared before the exporter and so destroyed after it, since the exporter calls this handler
  // as long as it is running.
  RecordingHandler handler_;
  CDBusExport exporter_;
};

TEST_F(DBusExportTest, ANestedEventLoopInAHandlerServesAnotherClient) {
  // The answers are read only after the threads are joined; until then only the flags are shared.
  std::string waited, released;
  std::atomic<bool> firstDone{false}, secondDone{false};
  std::thread first([&] {
    if (auto object = BindClient()) waited = Call(*object, L"Wait");
    firstDone = true;
  });
  std::thread second([&] {
    while (!handler_.waiting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (auto object = BindClient()) released = Call(*object, L"Release");
    secondDone = true;
  });
  // The main thread has to spin until both clients are done: joining earlier would block the loop
  // that serves them, and neither call could end.
  EXPECT_TRUE(orx_test::SpinUntil([&] { return firstDone && secondDone; }));
  first.join();
  second.join();
  EXPECT_EQ(waited, "I4:1");
  EXPECT_EQ(released, "I4:2");
  EXPECT_EQ(handler_.maxDepth, 2);  // Release was served inside Wait
  EXPECT_FALSE(handler_.offMainThread);
}

TEST_F(DBusExportTest, ClientsSeeTypeMembersPropertiesAndErrors) {
  ASSERT_TRUE(orx_test::RunOffMainThread([&] {
    auto object = BindClient();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->TypeName(), L"org.orrikan.ExportTest");
    const std::vector<MemberInfo> members = object->Members();
    // Five methods, one property and one signal.
    ASSERT_EQ(members.size(), 7u);
    EXPECT_EQ(members[0].doc, L"Returns once Release was called.");
    EXPECT_EQ(members[5].name, L"Count");
    EXPECT_FALSE(members[5].writable);
    EXPECT_EQ(Call(*object, L"Ping"), "EMPTY");
    // Ping was the first method call, and reading the property adds nothing to the count.
    EXPECT_EQ(Call(*object, L"Count"), "I4:1");
    // The handler's own text "no" does not appear, because InvalidArgs is mapped to a fixed
    // message.
    EXPECT_EQ(Call(*object, L"Fail"), "ERR:The parameter is incorrect.");
    ComError error;
    EXPECT_FALSE(object->PutProperty(members[5].id, CVariant::I4(3), error));
    EXPECT_EQ(error.hr, E_FAIL);
    EXPECT_EQ(error.text, L"Property 'Count' is read-only");

    // Asks for all properties with a raw message, as a client that does not use CDBusDispatch
    // would.
    QDBusMessage getAll = QDBusMessage::createMethodCall(QString::fromWCharArray(kName), QString::fromWCharArray(kPath),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("GetAll"));
    getAll << QStringLiteral("org.orrikan.ExportTest");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(getAll);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    // The count is now 2, for Ping and Fail; the refused write did not add to it. The dictionary
    // reads as an array of name and value pairs.
    EXPECT_EQ(Describe(FromDBusValue(reply.arguments().value(0))), "[[BSTR:Count,I4:2]]");
  }));
}

// Client and handler share one thread here, so the call can end only if waiting for the reply also
// runs the event loop.
TEST_F(DBusExportTest, CallsFromTheMainThreadAreServedWhileTheyWait) {
  auto object = BindClient();
  ASSERT_TRUE(object);
  EXPECT_EQ(Call(*object, L"Ping"), "EMPTY");
  EXPECT_EQ(Call(*object, L"Count"), "I4:1");
}

TEST_F(DBusExportTest, SignalsReachSubscribers) {
  // Declared outside the lambda so that the object, and with it the subscription, lives on after
  // the client thread has ended.
  std::shared_ptr<CDBusDispatch> object;
  // Filled on the thread that delivers the signals, read here.
  std::mutex receivedMutex;
  std::vector<std::string> received;
  // Copies under the lock, so the result can be compared while signals may still arrive.
  const auto receivedSoFar = [&] {
    std::lock_guard lock(receivedMutex);
    return received;
  };
  ASSERT_TRUE(orx_test::RunOffMainThread([&] {
    object = BindClient();
    ASSERT_TRUE(object);
    EXPECT_GT(object->Advise(L"org.orrikan.ExportTest", [&](std::int32_t, const std::vector<CVariant>& args) {
      std::lock_guard lock(receivedMutex);
      received.push_back(Describe(args.at(0)));
    }), 0);
  }));
  // Ticked carries an integer, so 4.0 is converted and sent as 4. Text that is no number and a
  // signal the interface does not declare are refused, which leaves one delivery in total.
  EXPECT_TRUE(exporter_.EmitSignal(L"Ticked", {CVariant::R8(4.0)}));
  EXPECT_FALSE(exporter_.EmitSignal(L"Ticked", {CVariant::Bstr(L"four")}));
  EXPECT_FALSE(exporter_.EmitSignal(L"Tocked", {CVariant::I4(4)}));
  EXPECT_TRUE(orx_test::SpinUntil([&] { return receivedSoFar().size() == 1; }));
  EXPECT_EQ(receivedSoFar(), (std::vector<std::string>{"I4:4"}));
}

TEST_F(DBusExportTest, AClientThatLeavesTheBusIsReported) {
  QProcess client;
  client.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                             QStringLiteral("--dest=org.orrikan.ExportTest"),
                                             QStringLiteral("/org/orrikan/ExportTest"),
                                             QStringLiteral("org.orrikan.ExportTest.Ping")});
  // The process end and the bus's notice of it come separately and in either order, so both are
  // awaited.
  ASSERT_TRUE(orx_test::SpinUntil([&] { return client.state() == QProcess::NotRunning && !handler_.vanished.empty(); }));
  EXPECT_EQ(client.exitCode(), 0);
  // Exactly one report, for the same unique name that made the call.
  EXPECT_EQ(handler_.vanished, std::vector<std::wstring>{handler_.lastSender});
  EXPECT_EQ(handler_.lastSender.front(), L':');
}

TEST_F(DBusExportTest, StoppingInsideAHandlerStillAnswersTheCall) {
  // The export is taken down while the handler is still on the stack, yet the client must get its
  // normal empty reply.
  handler_.onStop = [this] { exporter_.Stop(); };
  std::string answer;
  ASSERT_TRUE(orx_test::RunOffMainThread([&] {
    auto object = BindClient();
    ASSERT_TRUE(object);
    answer = Call(*object, L"Stop");
  }));
  EXPECT_EQ(answer, "EMPTY");
  ComError error;
  EXPECT_FALSE(CDBusDispatch::LookupProgId(kName, error));
  orx_test::SpinFor(std::chrono::milliseconds(50));  // the object goes once its call is done
}

TEST_F(DBusExportTest, TheNameIsExclusiveAndReleasedOnStop) {
  RecordingHandler other;
  CDBusExport second;
  ComError error;
  // The path differs, but it is the name that must be free.
  EXPECT_FALSE(second.Start(kName, L"/other", TestInterface(), other, error));
  EXPECT_EQ(error.text, L"The bus name 'org.orrikan.ExportTest' is owned by another program");
  ExportedInterface bad = TestInterface();
  // "z" is no D-Bus type, so the export is refused although its name is free.
  bad.properties[0].type = "z";
  EXPECT_FALSE(second.Start(L"org.orrikan.Other", L"/other", bad, other, error));
  EXPECT_EQ(error.hr, E_INVALIDARG);

  EXPECT_TRUE(CDBusDispatch::LookupProgId(kName, error));
  exporter_.Stop();
  EXPECT_FALSE(CDBusDispatch::LookupProgId(kName, error));
  // The two failed starts must leave the second exporter usable, and Stop must have freed the name
  // by the time it returns.
  EXPECT_TRUE(second.Start(kName, kPath, TestInterface(), other, error));
}

}  // namespace

namespace {

// Calls Ping on whoever owns the test's name, from a client process of its own.
bool PingByName() {
  QProcess client;
  client.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                             QStringLiteral("--dest=org.orrikan.ExportTest"),
                                             QStringLiteral("/org/orrikan/ExportTest"),
                                             QStringLiteral("org.orrikan.ExportTest.Ping")});
  // The exit code is read only once the process has ended; since dbus-send waits for the reply, 0
  // means the call was answered.
  return orx_test::SpinUntil([&] { return client.state() == QProcess::NotRunning; }) && client.exitCode() == 0;
}

TEST_F(DBusExportTest, AQueueingExportWaitsForTheNameAndTakesItOnRelease) {
  RecordingHandler other;
  CDBusExport second;
  ComError error;
  // With Queue a taken name is no failure: Start succeeds and the export waits for its turn.
  ASSERT_TRUE(second.Start(kName, kPath, TestInterface(), other, error, L"", NameOwnership::Queue))
      << FormatHResultText(error);
  // The first owner keeps serving the name while the second waits in the queue.
  ASSERT_TRUE(PingByName());
  // A handler's lastSender stays empty until it serves a call, which shows which of the two
  // exports answered.
  EXPECT_FALSE(handler_.lastSender.empty());
  EXPECT_TRUE(other.lastSender.empty());
  exporter_.Stop();
  EXPECT_TRUE(PingByName());
  EXPECT_FALSE(other.lastSender.empty());
}

TEST_F(DBusExportTest, CallersAreCountedWhileTheyStayOnTheBus) {
  EXPECT_EQ(exporter_.CallerCount(), 0u);
  // This process's shared connection stays on the bus after its call; dbus-send leaves.
  std::string answer;
  // Binding and calling happen on another thread while this one serves them.
  ASSERT_TRUE(orx_test::RunOffMainThread([&] {
    auto object = BindClient();
    ASSERT_TRUE(object);
    answer = Call(*object, L"Ping");
  }));
  ASSERT_TRUE(PingByName());
  // Two callers have been seen, and the count drops to 1 once the bus reports that dbus-send has
  // left, which may come a little later.
  EXPECT_TRUE(orx_test::SpinUntil([&] { return exporter_.CallerCount() == 1; }));
}

}  // namespace
