// The automation server "Orrikan.Parser" on a private session bus, driven by clients as other
// programs drive it: a connection of its own on another thread, and `dbus-send`.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QTimer>

#include "interp/parser_server.h"
#include "platform/text/utf8.h"
#include "tests/interp/automation_test_host.h"
#include "tests/support/resident_memory.h"
#include "tests/support/temp_folder.h"

namespace {

// A client program of the server: its own bus connection, so its own sender name; every call is
// made on another thread while the test thread serves the server's event loop.
class ParserClient {
public:
  explicit ParserClient(const char* name) : name_(name) {}
  ~ParserClient() { QDBusConnection::disconnectFromBus(name_); }

  QDBusMessage Call(const QString& method, const QVariantList& args) {
    QDBusMessage call = QDBusMessage::createMethodCall("Orrikan.Parser", "/Orrikan/Parser", "Orrikan.IParser", method);
    call.setArguments(args);
    return Send(call);
  }

  QString LastError() {
    QDBusMessage get = QDBusMessage::createMethodCall("Orrikan.Parser", "/Orrikan/Parser",
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QString("Orrikan.IParser") << QString("strLastError");
    const QDBusMessage reply = Send(get);
    if (reply.type() != QDBusMessage::ReplyMessage) return "(no reply)";
    return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
  }

  // The reply's first value, unwrapped from its variant.
  static QVariant Result(const QDBusMessage& reply) {
    const QVariant first = reply.arguments().value(0);
    return first.canConvert<QDBusVariant>() ? first.value<QDBusVariant>().variant() : first;
  }

private:
  QDBusMessage Send(const QDBusMessage& call) {
    auto pending = std::async(std::launch::async, [this, call] {
      QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_);
      return connection.call(call, QDBus::Block, 30000);
    });
    PumpUntil([&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return pending.get();
  }

  QString name_;
};

class ParserServerTest : public ::testing::Test, protected AutomationFixture {
protected:
  void SetUp() override {
    platform::ComError error;
    ASSERT_TRUE(parser_.Publish(error)) << platform::WideToUtf8(error.text);
  }

  CParser parser_{*control_};
  ParserClient client_{"parser-client"};
};

TEST_F(ParserServerTest, EvalWhileIdleGivesTheValueAndKeepsTheErrorPerClient) {
  const QDBusMessage answer = client_.Call("eval", {QString("var q = 2; q * 21;"), 0u});
  ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
  EXPECT_EQ(ParserClient::Result(answer).toInt(), 42);
  EXPECT_EQ(client_.LastError(), "");

  client_.Call("eval", {QString("var = 1;"), 0u});
  EXPECT_TRUE(client_.LastError().startsWith("External (1, ")) << client_.LastError().toStdString();
  // Another client has its own last error.
  ParserClient other("other-client");
  EXPECT_EQ(other.LastError(), "");
  EXPECT_EQ(control_->GetRunState(), kRunIdle);

  // The cookie may be left out; a text is required.
  EXPECT_EQ(ParserClient::Result(client_.Call("eval", {QString("q + 1;")})).toInt(), 3);
  EXPECT_EQ(client_.Call("eval", {7}).type(), QDBusMessage::ErrorMessage);
}

TEST_F(ParserServerTest, TextThatEvaluatesItselfFailsWithAStackOverflowAndTheServerGoesOn) {
  client_.Call("eval", {QString("var s = \"eval(s)\"; eval(s);"), 0u});
  EXPECT_TRUE(client_.LastError().endsWith("E125: Stack overflow")) << client_.LastError().toStdString();
  EXPECT_EQ(ParserClient::Result(client_.Call("eval", {QString("6 * 7;"), 0u})).toInt(), 42);
  EXPECT_EQ(control_->GetRunState(), kRunIdle);
}

TEST_F(ParserServerTest, LockAndUnlockCountAndAWrongCookieFails) {
  const uint cookie = ParserClient::Result(client_.Call("lock", {0u, 4294967295u})).toUInt();
  ASSERT_GE(cookie, 1u);
  ASSERT_LE(cookie, 32768u);
  EXPECT_EQ(control_->GetRunState(), kRunExternal);
  EXPECT_EQ(ParserClient::Result(client_.Call("lock", {cookie})).toUInt(), cookie);

  EXPECT_EQ(ParserClient::Result(client_.Call("eval", {QString("1 + 1;"), cookie})).toInt(), 2);
  client_.Call("eval", {QString("1;"), cookie + 1});
  EXPECT_EQ(client_.LastError(), "Lock failed");

  client_.Call("unlock", {cookie});
  EXPECT_EQ(control_->GetRunState(), kRunExternal);
  client_.Call("unlock", {cookie});
  EXPECT_EQ(control_->GetRunState(), kRunIdle);
}

TEST_F(ParserServerTest, EvalReadsTheLiveVariablesOfARunningScriptWhichThenGoesOn) {
  ASSERT_TRUE(Start(L"var n = 0;\nprint(\"counting\", newline);\nwhile (1) { n++; }\n"));
  ASSERT_TRUE(WaitForLine(L"counting"));
  const int first = ParserClient::Result(client_.Call("eval", {QString("n;"), 0u})).toInt();
  EXPECT_GT(first, 0);
  EXPECT_EQ(control_->GetRunState(), kRunRunning);
  // The script goes on between the calls, however long a busy machine leaves its thread waiting.
  EXPECT_TRUE(PumpUntil([&] { return ParserClient::Result(client_.Call("eval", {QString("n;"), 0u})).toInt() > first; }));
  Stop();
}

TEST_F(ParserServerTest, AClientThatLeavesHoldingTheLockDoesNotBlockTheNextRun) {
  QProcess dbusSend;
  dbusSend.start("dbus-send", {"--session", "--print-reply", "--dest=Orrikan.Parser", "/Orrikan/Parser",
                               "Orrikan.IParser.lock", "uint32:0", "uint32:4294967295"});
  ASSERT_TRUE(PumpUntil([&] { return dbusSend.state() == QProcess::NotRunning; }));
  EXPECT_TRUE(dbusSend.readAllStandardOutput().contains("uint32"));
  // Its lock goes with it.
  ASSERT_TRUE(PumpUntil([&] { return control_->GetRunState() == kRunIdle; }));
  const std::vector<std::wstring> lines = RunScript(L"print(\"ran\", newline);\n");
  EXPECT_EQ(lines.back(), L"Evaluation of script ready.");
}

// The test's last resort: when an evaluation keeps the event loop from ever serving the test's
// own ending, this stops it from a thread of its own after a minute, so that the test fails
// instead of hanging.
class Rescue {
public:
  explicit Rescue(CExecutionControl& control)
      : thread_([this, &control] {
          std::unique_lock lock(mutex_);
          if (ended_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; })) return;
          fired_ = true;
          control.OnStop();
        }) {}
  ~Rescue() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    thread_.join();
  }
  bool Fired() {
    std::lock_guard lock(mutex_);
    return fired_;
  }

private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

// What ends an evaluation that would never end by itself: the user's Stop, which comes as an event
// of the loop the evaluation holds (a timer here, a click in the program), or its client leaving
// the bus after giving up on the answer (dbus-send with a short reply time-out).
enum class RunawayEnd { Stop, ClientLeaves };

struct RunawayCase {
  const char* name;
  bool scriptRuns;  // a script runs (and is held) while the evaluation runs, or none does
  RunawayEnd end;
};

void PrintTo(const RunawayCase& c, std::ostream* out) { *out << c.name; }

class RunawayEvaluationTest : public ParserServerTest, public ::testing::WithParamInterface<RunawayCase> {
protected:
  // The largest resident memory of this process while the evaluation runs (kB), seen every 50 ms;
  // with stopAfter, the evaluation is stopped once it has run that long.
  void WatchEvaluation(std::optional<std::chrono::milliseconds> stopAfter) {
    watch_.callOnTimeout([this, stopAfter] {
      if (!control_->IsEvaluatingExternal()) return;
      const auto now = std::chrono::steady_clock::now();
      if (!evaluationSeen_) evaluationSeen_ = now;
      largestKb_ = std::max(largestKb_, ResidentKb(getpid()));
      if (stopAfter && now - *evaluationSeen_ >= *stopAfter && !stopped_) {
        stopped_ = true;
        control_->OnStop();
      }
    });
    watch_.start(50);
  }

  QTimer watch_;
  std::optional<std::chrono::steady_clock::time_point> evaluationSeen_;
  long largestKb_ = 0;
  bool stopped_ = false;
};

TEST_P(RunawayEvaluationTest, EndsInBoundedMemoryAndTheServerAnswersAgain) {
  const RunawayCase& c = GetParam();
  Rescue rescue(*control_);
  if (c.scriptRuns) {
    ASSERT_TRUE(Start(L"var n = 0;\nprint(\"counting\", newline);\nwhile (1) { n++; }\n"));
    ASSERT_TRUE(WaitForLine(L"counting"));
  }
  // Long enough for a loop that kept what it made to pass the memory bound several times over.
  constexpr std::chrono::seconds kRunning{3};
  if (c.end == RunawayEnd::Stop) {
    WatchEvaluation(kRunning);
    const QDBusMessage answer = client_.Call("eval", {QString("while (1) ;"), 0u});
    EXPECT_EQ(answer.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(stopped_);
    EXPECT_TRUE(client_.LastError().startsWith("External (1, ")) << client_.LastError().toStdString();
    EXPECT_TRUE(client_.LastError().endsWith("User stop")) << client_.LastError().toStdString();
    // The held run is stopped too.
    if (c.scriptRuns) {
      EXPECT_TRUE(PumpUntil([this] { return control_->RunThreadEnded().Wait(0) == platform::WaitResult::Signalled; }));
      control_->WaitForRunEnd(platform::kInfinite);
      const std::wstring last = host_.OutputLines().back();
      EXPECT_EQ(last.rfind(folder_.PathOf("script1.orx") + L" (3, ", 0), 0u) << platform::WideToUtf8(last);
      EXPECT_TRUE(last.ends_with(L": User stop")) << platform::WideToUtf8(last);
    }
  } else {
    WatchEvaluation(std::nullopt);
    QProcess dbusSend;
    dbusSend.start("dbus-send", {"--session", "--print-reply", "--reply-timeout=" + QString::number(3000),
                                 "--dest=Orrikan.Parser", "/Orrikan/Parser", "Orrikan.IParser.eval",
                                 "string:while (1) ;", "uint32:0"});
    ASSERT_TRUE(PumpUntil([&] { return dbusSend.state() == QProcess::NotRunning; }));
    EXPECT_NE(dbusSend.exitCode(), 0);
    // The server notices the departure within a few events.
    EXPECT_TRUE(PumpUntil([this] { return !control_->IsEvaluatingExternal(); }, std::chrono::seconds(10)));
    EXPECT_EQ(control_->GetRunState(), c.scriptRuns ? kRunRunning : kRunIdle);
  }
  EXPECT_TRUE(evaluationSeen_.has_value());
  if (kResidentMemoryIsMeaningful) {
    EXPECT_LT(largestKb_, 100 * 1024);
  }
  EXPECT_EQ(ParserClient::Result(client_.Call("eval", {QString("1+1;"), 0u})).toInt(), 2);
  EXPECT_EQ(client_.LastError(), "");
  EXPECT_FALSE(rescue.Fired());
  if (control_->GetRunState() == kRunRunning) Stop();
}

INSTANTIATE_TEST_SUITE_P(
    ParserServer, RunawayEvaluationTest,
    ::testing::Values(RunawayCase{"StoppedWhileIdle", false, RunawayEnd::Stop},
                      RunawayCase{"StoppedWithTheRun", true, RunawayEnd::Stop},
                      RunawayCase{"ClientLeavesWhileIdle", false, RunawayEnd::ClientLeaves},
                      RunawayCase{"ClientLeavesAndTheRunGoesOn", true, RunawayEnd::ClientLeaves}),
    [](const ::testing::TestParamInfo<RunawayCase>& row) { return std::string(row.param.name); });

// The collection an evaluation makes frees what nobody holds, and nothing that the evaluation or
// the held script still holds: the arrays every second pass keeps, the one held before the run
// went on, the run's own.
TEST_F(ParserServerTest, CollectingInsideAnEvaluationKeepsWhatTheEvaluationAndTheScriptHold) {
  ASSERT_TRUE(Start(L"var held = {7, 8};\nvar n = 0;\nprint(\"counting\", newline);\n"
                    L"while (1) { var own = {n, held}; n++; }\n"));
  ASSERT_TRUE(WaitForLine(L"counting"));
  // One evaluation: the scope where the script stands, and with it a variable declared there,
  // lasts only as long as the loop's pass.
  const QVariant sum = ParserClient::Result(client_.Call(
      "eval", {QString("var kept = {}; var j = 0; "
                       "while (j < 20000) { var t = {j, {j}}; if (j % 2 == 0) kept.append(t); j++; } "
                       "var s = 0; j = 0; while (j < 10000) { s = s + kept[j][1][0]; j++; } s + held[1];"),
               0u}));
  EXPECT_EQ(client_.LastError(), "");
  EXPECT_EQ(sum.toLongLong(), 99990008LL);  // 2 (0 + 1 + ... + 9999) + 8
  const int before = ParserClient::Result(client_.Call("eval", {QString("n;"), 0u})).toInt();
  EXPECT_TRUE(PumpUntil([&] { return ParserClient::Result(client_.Call("eval", {QString("n;"), 0u})).toInt() > before; }));
  EXPECT_EQ(control_->GetRunState(), kRunRunning);
  Stop();
}

// A call that comes while an evaluation runs is answered at once: another evaluation cannot have
// the interpreter, and a property is read as always.
TEST_F(ParserServerTest, CallsDuringAnEvaluationAreAnsweredAtOnce) {
  Rescue rescue(*control_);
  ParserClient other("other-client");
  QVariant otherResult = "(no call)";
  QString otherError;
  QTimer watch;
  watch.callOnTimeout([&] {
    if (!control_->IsEvaluatingExternal() || otherError != "") return;
    otherResult = ParserClient::Result(other.Call("eval", {QString("1;"), 0u}));
    otherError = other.LastError();
    control_->OnStop();
  });
  watch.start(50);
  client_.Call("eval", {QString("while (1) ;"), 0u});
  EXPECT_EQ(otherError, "Lock failed");
  EXPECT_EQ(otherResult.toString(), "");
  EXPECT_TRUE(client_.LastError().endsWith("User stop")) << client_.LastError().toStdString();
  EXPECT_EQ(ParserClient::Result(other.Call("eval", {QString("1+1;"), 0u})).toInt(), 2);
  EXPECT_FALSE(rescue.Fired());
}

TEST(ParserRegistryTest, RegistrationWritesBothActivationFilesAndUnregistrationRemovesThem) {
  const CTempFolder folder;
  setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
  ASSERT_TRUE(CParser::UpdateRegistry(true, L"/opt/my apps/orrikan"));
  for (const std::string name : {"Orrikan.Parser", "Orrikan.Parser._1"}) {
    const std::filesystem::path file = folder.Path() / "dbus-1/services" / (name + ".service");
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), "[D-BUS Service]\nName=" + name + "\nExec='/opt/my apps/orrikan' -Embedding\n");
  }
  ASSERT_TRUE(CParser::UpdateRegistry(false, L""));
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path() / "dbus-1/services"));
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
