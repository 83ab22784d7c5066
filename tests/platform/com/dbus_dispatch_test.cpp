/*
 * Tests CDBusDispatch, the client side that reaches D-Bus objects through COM-like names, ids,
 * variants and HRESULTs, against a live test service. Most tests create the object by its service
 * name, turn a member name into an id and invoke it, comparing the result as text. The thread
 * matters throughout: calls are made both from the main thread, which has the event loop, and from
 * threads without one, while signals are delivered on the main thread. A test that expects a
 * signal must therefore run the loop, through SpinUntil or SpinFor, before it looks at its
 * EventLog.
 */
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/com/dbus_dispatch.h"
#include "tests/platform/com/dbus_test_support.h"
#include "tests/platform/com/test_service_fixture.h"

namespace {

using namespace platform;
using orx_test::Describe;
using orx_test::kTestServiceName;

// Shares the helpers that create the service object and call it by member name. They are static
// where they need nothing of the fixture, and use EXPECT rather than ASSERT because they return
// values.
class DBusDispatchTest : public orx_test::TestServiceFixture {
protected:
  // The test service, reached as createObject would reach it.
  std::shared_ptr<CDBusDispatch> CreateService(const std::wstring& location = L"") {
    ComError error;
    auto object = CDBusDispatch::Create(kTestServiceName, location, error);
    EXPECT_TRUE(object) << FormatHResultText(error);
    return object;
  }

  // A failed lookup marks the test as failed but does not end it; the caller goes on with whatever
  // id holds, 0 if it was left untouched.
  static std::int32_t IdOf(const CDBusDispatch& object, const std::wstring& name) {
    std::int32_t id = 0;
    ComError error;
    EXPECT_TRUE(object.GetIdOfName(name, id, error)) << std::string(name.begin(), name.end());
    return id;
  }

  // Calls a method by name; the result, or "ERR:<hex>" on failure.
  static std::string Call(CDBusDispatch& object, const std::wstring& name, const std::vector<CVariant>& args) {
    CVariant result;
    ComError error;
    if (!object.Invoke(IdOf(object, name), args, result, error)) return "ERR:" + Hex(error.hr);
    return Describe(result);
  }

  static std::string Hex(HRESULT hr) {
    char text[16];
    // The cast gives %x the unsigned value it requires, so E_INVALIDARG prints as 80070057. Eight
    // digits and the terminator fit well within the buffer.
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(hr));
    return text;
  }
};

TEST_F(DBusDispatchTest, UnknownOrInvalidNamesAreNotRegistered) {
  // A well-formed name that no service has, a name without the dot a bus name needs, and an empty
  // name all have to end in the same error.
  for (const wchar_t* progId : {L"org.orrikan.NoSuchService", L"NoDots", L""}) {
    ComError error;
    EXPECT_EQ(CDBusDispatch::Create(progId, L"", error), nullptr);
    EXPECT_EQ(FormatHResultText(error), L"Class not registered (80040154)");
    // Cleared so that the check below cannot pass on the code left by Create.
    error = ComError();
    EXPECT_FALSE(CDBusDispatch::LookupProgId(progId, error));
    EXPECT_EQ(error.hr, REGDB_E_CLASSNOTREG);
  }
  ComError error;
  EXPECT_TRUE(CDBusDispatch::LookupProgId(kTestServiceName, error));
}

// A call from the event loop's thread runs the loop while it waits, and must end however soon its
// reply comes, even before the wait is ready (Qt's own wait misses such a reply now and then, and
// waits for ever). A watchdog ends every loop of this thread if a call sticks: the test fails
// instead of hanging.
TEST_F(DBusDispatchTest, CallsFromTheEventLoopThreadAllReturn) {
  // A plain bool is enough, as the timer fires on the thread that runs the loop below.
  bool stuck = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&stuck] {
    stuck = true;
    QCoreApplication::exit(1);
  });
  watchdog.start(60000);
  int calls = 0;
  // The missed reply is a rare race, so one call would prove little; a thousand in a row make it
  // likely to show. The loop also ends once the watchdog has fired, which keeps the count of
  // finished calls for the message.
  for (; calls < 1000 && !stuck; ++calls) {
    ComError error;
    ASSERT_TRUE(CDBusDispatch::LookupProgId(kTestServiceName, error)) << calls << " " << FormatHResultText(error);
  }
  EXPECT_FALSE(stuck) << "after " << calls << " calls";
}

TEST_F(DBusDispatchTest, TheProgIdListHoldsTheServicesSortedWithoutConnectionsOrTheBusItself) {
  std::vector<std::wstring> progIds;
  ComError error;
  ASSERT_TRUE(CDBusDispatch::ListProgIds(progIds, error)) << FormatHResultText(error);
  // The service owns two names; the bus lists its own name among the activatable ones and every
  // connection's unique name among the owned ones.
  EXPECT_NE(std::find(progIds.begin(), progIds.end(), std::wstring(kTestServiceName)), progIds.end());
  EXPECT_NE(std::find(progIds.begin(), progIds.end(), L"org.orrikan.TestService.Raw"), progIds.end());
  EXPECT_EQ(std::find(progIds.begin(), progIds.end(), L"org.freedesktop.DBus"), progIds.end());
  // Unique connection names begin with a colon, as in :1.42, while service names cannot.
  for (const std::wstring& progId : progIds) EXPECT_NE(progId.front(), L':');
  EXPECT_TRUE(std::is_sorted(progIds.begin(), progIds.end()));
  // Equal entries are neighbours in a sorted list, so finding no equal neighbours means there are
  // no duplicates at all.
  EXPECT_EQ(std::adjacent_find(progIds.begin(), progIds.end()), progIds.end());
}

TEST_F(DBusDispatchTest, CreateAndBindFollowTheNameRules) {
  auto created = CreateService();
  ASSERT_TRUE(created);
  // Without an explicit path the object path comes from the name: a slash in front, and each dot
  // turned into a slash.
  EXPECT_EQ(created->ObjectPath(), L"/org/orrikan/TestService");
  EXPECT_TRUE(created->HasTypeInfo());
  EXPECT_EQ(created->TypeName(), L"org.orrikan.TestService");

  // The short form and the form with the path written after a colon must lead to the same object.
  for (const wchar_t* name : {L"org.orrikan.TestService", L"org.orrikan.TestService:/org/orrikan/TestService"}) {
    ComError error;
    auto bound = CDBusDispatch::Bind(name, error);
    ASSERT_TRUE(bound) << FormatHResultText(error);
    EXPECT_EQ(bound->TypeName(), L"org.orrikan.TestService");
  }
  ComError error;
  // Text that does not parse as an object name is a syntax error, whereas a well-formed name
  // without a service, as below, is an unregistered class.
  EXPECT_EQ(CDBusDispatch::Bind(L"http://example.com/x", error), nullptr);
  EXPECT_EQ(FormatHResultText(error), L"Invalid syntax (800401e4)");
  EXPECT_EQ(CDBusDispatch::Bind(L"org.orrikan.Missing", error), nullptr);
  EXPECT_EQ(error.hr, REGDB_E_CLASSNOTREG);

  // A path where the service has no object: reachable, but it names no members.
  auto empty = CDBusDispatch::Bind(L"org.orrikan.TestService:/nothing/here", error);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->TypeName(), L"");
  std::int32_t id = 0;
  EXPECT_FALSE(empty->GetIdOfName(L"Add", id, error));
  EXPECT_EQ(error.hr, DISP_E_UNKNOWNNAME);
}

TEST_F(DBusDispatchTest, CallsFromAThreadWithoutEventLoop) {
  auto service = CreateService();
  ASSERT_TRUE(service);
  // The lambda runs on another thread; its result is asserted so that a call which does not finish
  // there fails the test.
  ASSERT_TRUE(orx_test::RunOffMainThread([&] {
    EXPECT_EQ(Call(*service, L"Add", {CVariant::I4(1), CVariant::I4(2)}), "I4:3");
    // Arguments are converted to the declared integers before the sum: 1.7 rounds to 2 and the
    // text "2" becomes 2, giving 4. Cutting off the fraction would give 3.
    EXPECT_EQ(Call(*service, L"add", {CVariant::R8(1.7), CVariant::Bstr(L"2")}), "I4:4");  // names are case-blind
    EXPECT_EQ(Call(*service, L"Echo", {CVariant::Array(VT_VARIANT, {CVariant::I4(1), CVariant::Bstr(L"x")})}),
              "[I4:1,BSTR:x]");
    EXPECT_EQ(Call(*service, L"Emit", {CVariant::I4(1), CVariant::Bstr(L"")}), "EMPTY");
    // More arguments than declared, or one that does not convert, never leave; fewer do, and the
    // service refuses them.
    EXPECT_EQ(Call(*service, L"Add", {CVariant::I4(1), CVariant::I4(2), CVariant::I4(3)}), "ERR:80070057");
    EXPECT_EQ(Call(*service, L"Add", {CVariant::Bstr(L"abc"), CVariant::I4(2)}), "ERR:80070057");
    EXPECT_EQ(Call(*service, L"Add", {CVariant::I4(1)}), "ERR:80070057");

    ComError error;
    const std::int32_t value = IdOf(*service, L"Value");
    // The property is an integer, so 5.2 is stored as 5, and invoking the property's id without
    // arguments reads it back.
    ASSERT_TRUE(service->PutProperty(value, CVariant::R8(5.2), error));
    EXPECT_EQ(Call(*service, L"Value", {}), "I4:5");
    // A property read takes no arguments, so one too many is refused like a bad argument.
    EXPECT_EQ(Call(*service, L"Value", {CVariant::I4(1)}), "ERR:80070057");
    EXPECT_FALSE(service->PutProperty(value, CVariant::Bstr(L"many"), error));
    EXPECT_EQ(error.hr, E_INVALIDARG);
    // Add has a valid id but is a method, so putting a value to it reports a missing member rather
    // than an unknown name.
    EXPECT_FALSE(service->PutProperty(IdOf(*service, L"Add"), CVariant::I4(1), error));
    EXPECT_EQ(error.hr, DISP_E_MEMBERNOTFOUND);
  }));
}

TEST_F(DBusDispatchTest, UnknownMembersAreUnknownNames) {
  auto service = CreateService();
  ASSERT_TRUE(service);
  std::int32_t id = 0;
  ComError error;
  EXPECT_FALSE(service->GetIdOfName(L"Nope", id, error));
  EXPECT_EQ(FormatHResultText(error), L"Unknown name. (80020006)");
  EXPECT_FALSE(service->GetIdOfName(L"Changed", id, error));  // signals are events, not members
  std::wstring interfaceName;
  // The other way round, a method must not be found as an event.
  EXPECT_FALSE(service->FindEvent(L"Add", id, interfaceName));
  CVariant result;
  // An id that no name lookup returned fails with the member error, not the name error, since no
  // name is involved in Invoke.
  EXPECT_FALSE(service->Invoke(9999, {}, result, error));
  EXPECT_EQ(error.hr, DISP_E_MEMBERNOTFOUND);
}

TEST_F(DBusDispatchTest, MembersCarryNamesKindsAndDocStrings) {
  auto service = CreateService();
  ASSERT_TRUE(service);
  const std::vector<MemberInfo> members = service->Members();
  std::vector<std::wstring> names;
  for (const MemberInfo& m : members) names.push_back(m.name);
  // Methods come first, then properties, then signals; the indices 0, 4 and 5 used below depend on
  // this order.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Add", L"Emit", L"Echo", L"Quit", L"Value", L"Changed"}));
  for (std::size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(members[i].interfaceName, L"org.orrikan.TestService");
    // Ids must differ across all kinds of members, because Invoke, PutProperty and event handlers
    // get nothing but the id to tell them apart.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(members[i].id, members[j].id);
  }
  EXPECT_EQ(members[0].kind, MemberKind::Method);
  EXPECT_EQ(members[0].paramNames, (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(members[0].doc, L"Adds two integers.");
  EXPECT_EQ(members[4].kind, MemberKind::Property);
  EXPECT_TRUE(members[4].readable && members[4].writable);
  EXPECT_EQ(members[4].doc, L"An integer to read and write.");
  EXPECT_EQ(members[5].kind, MemberKind::Signal);
  EXPECT_EQ(members[5].paramNames, (std::vector<std::wstring>{L"code", L"text"}));
  EXPECT_EQ(members[5].doc, L"Sent by Emit.");
}

// Records the deliveries of one subscription.
struct EventLog {
  // Guards events, since the tests must also be able to record a delivery that comes on the wrong
  // thread.
  std::mutex mutex;
  std::vector<std::string> events;  // "id:args"
  std::atomic<bool> offMainThread{false};

  // The handler keeps a plain pointer to this log, so it must not be called after the log is gone.
  CDBusDispatch::EventHandler Handler() {
    return [this](std::int32_t id, const std::vector<CVariant>& args) {
      if (!orx_test::OnMainThread()) offMainThread = true;
      // For id 3 with the arguments 7 and "x" the text becomes "3:I4:7;BSTR:x;".
      std::string text = std::to_string(id) + ":";
      for (const CVariant& arg : args) text += Describe(arg) + ";";
      std::lock_guard lock(mutex);
      events.push_back(text);
    };
  }
  std::size_t Count() {
    std::lock_guard lock(mutex);
    return events.size();
  }
};

TEST_F(DBusDispatchTest, SignalsReachTheHandlerOnTheMainThread) {
  auto service = CreateService();
  ASSERT_TRUE(service);
  EventLog log;
  std::int32_t changed = 0;
  std::wstring interfaceName;
  // The lower-case spelling still finds Changed, and the call also yields the interface name that
  // Advise needs.
  ASSERT_TRUE(service->FindEvent(L"changed", changed, interfaceName));
  EXPECT_EQ(interfaceName, L"org.orrikan.TestService");
  // A cookie of 0 means that nothing was subscribed; valid cookies are greater.
  EXPECT_EQ(service->Advise(L"org.orrikan.NoSignals", log.Handler()), 0);
  // Advised and fired from a thread without event loop, as the script thread does.
  ASSERT_TRUE(orx_test::RunOffMainThread([&] {
    EXPECT_GT(service->Advise(interfaceName, log.Handler()), 0);
    EXPECT_EQ(Call(*service, L"Emit", {CVariant::I4(7), CVariant::Bstr(L"x")}), "EMPTY");
  }));
  // Delivery needs this thread's event loop, which did not have to be running when the signal was
  // fired.
  ASSERT_TRUE(orx_test::SpinUntil([&] { return log.Count() == 1; }));
  EXPECT_EQ(log.events[0], std::to_string(changed) + ":I4:7;BSTR:x;");
  EXPECT_FALSE(log.offMainThread);
}

TEST_F(DBusDispatchTest, UnadviseStopsDeliveryAlsoOfQueuedSignals) {
  auto service = CreateService();
  ASSERT_TRUE(service);
  EventLog stopped, kept;
  // Two subscriptions to the same signal: the kept one shows that the signal did arrive, without
  // which the silence of the stopped one would prove nothing.
  const int stoppedCookie = service->Advise(L"org.orrikan.TestService", stopped.Handler());
  ASSERT_GT(service->Advise(L"org.orrikan.TestService", kept.Handler()), 0);
  // Fired from a thread this one waits for without running its loop: the signal comes before the
  // reply, so its delivery is queued here when the thread ends.
  std::thread([&] { EXPECT_EQ(Call(*service, L"Emit", {CVariant::I4(1), CVariant::Bstr(L"a")}), "EMPTY"); }).join();
  // Has to come before the loop runs again, while the first signal is still queued for both
  // handlers.
  service->Unadvise(stoppedCookie);
  ASSERT_TRUE(orx_test::SpinUntil([&] { return kept.Count() == 1; }));
  EXPECT_EQ(Call(*service, L"Emit", {CVariant::I4(2), CVariant::Bstr(L"b")}), "EMPTY");
  ASSERT_TRUE(orx_test::SpinUntil([&] { return kept.Count() == 2; }));
  // Gives a late delivery to the stopped handler time to show up before its count is checked.
  orx_test::SpinFor(std::chrono::milliseconds(100));
  EXPECT_EQ(stopped.Count(), 0u);
}

TEST_F(DBusDispatchTest, LocationOpensAPrivateConnection) {
  // The location is the session bus's own address, so the same service answers, but over a
  // connection opened for this object.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_NE(address, nullptr);
  auto service = CreateService(std::wstring(address, address + std::strlen(address)));
  ASSERT_TRUE(service);
  EXPECT_EQ(Call(*service, L"Add", {CVariant::I4(20), CVariant::I4(22)}), "I4:42");
  EventLog log;
  ASSERT_GT(service->Advise(L"org.orrikan.TestService", log.Handler()), 0);
  EXPECT_EQ(Call(*service, L"Emit", {CVariant::I4(3), CVariant::Bstr(L"p")}), "EMPTY");
  EXPECT_TRUE(orx_test::SpinUntil([&] { return log.Count() == 1; }));

  // A socket path that does not exist, text that is no address and a TCP port that is not expected
  // to answer all have to give the same error.
  for (const wchar_t* bad : {L"unix:path=/nonexistent/orx-bus", L"nonsense", L"tcp:host=127.0.0.1,port=1"}) {
    ComError error;
    EXPECT_EQ(CDBusDispatch::Create(kTestServiceName, bad, error), nullptr);
    EXPECT_EQ(FormatHResultText(error), L"The RPC server is unavailable. (800706ba)");
  }
}

TEST_F(DBusDispatchTest, CallsToAServiceThatLeftFailWithTheMappedError) {
  auto service = CreateService();
  ASSERT_TRUE(service);
  EXPECT_EQ(Call(*service, L"Quit", {}), "EMPTY");
  // Quit is answered before the process is gone, so the next call waits for the exit to be sure
  // that it meets no service.
  ASSERT_TRUE(orx_test::SpinUntil([&] { return service_.HasExited(); }));
  // Call still looks up the id first and expects that to succeed, so the object must know its
  // members without the service; only the invocation fails.
  EXPECT_EQ(Call(*service, L"Add", {CVariant::I4(1), CVariant::I4(2)}), "ERR:80040154");
}

}  // namespace
