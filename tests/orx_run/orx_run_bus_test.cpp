// orx-run as an automation server: while its script runs, a client's evaluation that never ends
// is ended by the server, which then answers again, and the server's memory stays bounded
// throughout. The process's resident memory is read from /proc while the calls are made.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

#include "tests/support/resident_memory.h"
#include "tests/support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// The bound on the server's resident memory (kB).
constexpr long kMemoryBoundKb = 100 * 1024;
// Far above the bound: a server that runs away is killed there, so that the test fails without
// taking the machine's memory (a sanitized server needs some hundreds of MB to start with).
constexpr long kRunawayKb = (kResidentMemoryIsMeaningful ? 300 : 3000) * 1024;
// The server's own limit on an evaluation (s), and what a client here waits beyond it.
constexpr int kEvaluationLimitS = 25;
constexpr int kClientMarginS = 15;

// orx-run on a script, its output discarded, with a thread that keeps the largest resident memory
// it sees (and kills a runaway); killed when the test is done.
class ServerProcess {
public:
  explicit ServerProcess(const std::string& script) {
    pid_ = fork();
    if (pid_ == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      execl(ORX_RUN_PATH, ORX_RUN_PATH, script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    sampler_ = std::thread([this] { Sample(); });
  }
  ~ServerProcess() {
    done_ = true;
    sampler_.join();
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  long LargestResidentKb() const { return largestKb_.load(); }

private:
  void Sample() {
    while (!done_) {
      const long kb = ResidentKb(pid_);
      if (kb > largestKb_) largestKb_ = kb;
      if (kb > kRunawayKb) kill(pid_, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  pid_t pid_ = -1;
  std::thread sampler_;
  std::atomic<bool> done_{false};
  std::atomic<long> largestKb_{0};
};

// A client of the server on the session bus.
class Client {
public:
  // Waits until the server has taken its name; false after the patience is spent.
  bool WaitForServer() {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
      if (bus_.interface()->isServiceRegistered("Orrikan.Parser")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // eval(text) with the client's wait; the reply's value, or the error's name.
  QVariant Eval(const QString& text, int waitS) {
    QDBusMessage call = Method("Orrikan.IParser", "eval");
    call << text << 0u;
    const QDBusMessage reply = bus_.call(call, QDBus::Block, waitS * 1000);
    if (reply.type() != QDBusMessage::ReplyMessage) return "error " + reply.errorName();
    return reply.arguments().value(0).value<QDBusVariant>().variant();
  }
  QString LastError() {
    QDBusMessage get = Method("org.freedesktop.DBus.Properties", "Get");
    get << QString("Orrikan.IParser") << QString("strLastError");
    const QDBusMessage reply = bus_.call(get, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage) return "error " + reply.errorName();
    return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
  }

private:
  static QDBusMessage Method(const char* interface, const char* name) {
    return QDBusMessage::createMethodCall("Orrikan.Parser", "/Orrikan/Parser", interface, name);
  }

  QDBusConnection bus_ = QDBusConnection::sessionBus();
};

TEST(OrxRunBusTest, AnEndlessEvaluationEndsAtTheServersLimitAndTheServerAnswersAgainInBoundedMemory) {
  int argc = 1;
  char name[] = "orx_run_bus_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  const CTempFolder folder;
  const std::string script =
      platform::WideToUtf8(folder.Write("counting.orx", "var n = 0;\nwhile (1) { n++; }\n"));
  ServerProcess server(script);
  Client client;
  ASSERT_TRUE(client.WaitForServer());

  // A bounded loop collects as it goes, as the same loop in a run does.
  EXPECT_EQ(client.Eval("var i = 0; while (i < 1000000) i++; i;", 60).toInt(), 1000000);
  EXPECT_EQ(client.LastError(), "");
  if (kResidentMemoryIsMeaningful) {
    EXPECT_LT(server.LargestResidentKb(), kMemoryBoundKb);
  }

  // The endless one ends at the limit with its own error; a client waiting that long gets the
  // answer.
  EXPECT_FALSE(client.Eval("while (1) ;", kEvaluationLimitS + kClientMarginS).toString().startsWith("error"));
  const QString error = client.LastError();
  EXPECT_TRUE(error.startsWith("External (1, ")) << error.toStdString();
  EXPECT_TRUE(error.endsWith("E163: External evaluation stopped after 25 s, the time a client waits for its answer"))
      << error.toStdString();
  EXPECT_EQ(client.Eval("1+1;", 10).toInt(), 2);
  // The script the evaluations came between goes on.
  EXPECT_GT(client.Eval("n;", 10).toInt(), 0);
  if (kResidentMemoryIsMeaningful) {
    EXPECT_LT(server.LargestResidentKb(), kMemoryBoundKb);
  }
}

}  // namespace
