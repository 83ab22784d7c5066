// Runs orx-test-service as a child process for tests that need a D-Bus peer: started and waited
// for until it owns its names, stopped (its input closed, killed if it lingers) at the end.
// The program path comes from the compile definition ORX_TEST_SERVICE_PATH; the tests must run on
// a bus of their own (dbus-run-session), as the service takes fixed names.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#ifndef ORX_TEST_SERVICE_PATH
#error "ORX_TEST_SERVICE_PATH must name the orx-test-service program"
#endif

extern char** environ;

namespace orx_test {

// The names the test service owns.
inline constexpr const wchar_t* kTestServiceName = L"org.orrikan.TestService";
inline constexpr const wchar_t* kTestServicePath = L"/org/orrikan/TestService";
inline constexpr const wchar_t* kTestServiceRawName = L"org.orrikan.TestService.Raw";
inline constexpr const wchar_t* kTestServiceRawPath = L"/org/orrikan/TestService/Raw";

class TestServiceProcess {
public:
  TestServiceProcess() = default;
  TestServiceProcess(const TestServiceProcess&) = delete;
  TestServiceProcess& operator=(const TestServiceProcess&) = delete;
  ~TestServiceProcess() { Stop(); }

  // Starts the service and waits until it reports that it owns its names; false when it does not
  // within the time-out.
  bool Start(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    Stop();
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0) return false;
    if (pipe2(output, O_CLOEXEC) != 0) {
      close(input[0]);
      close(input[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(ORX_TEST_SERVICE_PATH), nullptr};
    const int spawned = posix_spawn(&pid_, ORX_TEST_SERVICE_PATH, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    input_ = input[1];
    output_ = output[0];
    if (spawned != 0) {
      pid_ = -1;
      Stop();
      return false;
    }
    return WaitForReady(timeout);
  }

  // Closes the service's input, which ends it; kills it when it has not ended after a while.
  void Stop() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (pid_ > 0) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(pid_, SIGKILL);
          waitpid(pid_, nullptr, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    pid_ = -1;
    if (output_ >= 0) close(output_);
    output_ = -1;
  }

  // Whether the process has ended (after Quit, for instance); reaps it then.
  bool HasExited() {
    if (pid_ <= 0) return true;
    if (waitpid(pid_, nullptr, WNOHANG) == 0) return false;
    pid_ = -1;
    return true;
  }

private:
  bool WaitForReady(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string seen;
    while (seen.find("ready\n") == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{output_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[64];
      const ssize_t n = read(output_, buffer, sizeof buffer);
      if (n <= 0) return false;  // it ended before it was ready
      seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

// A fixture that runs the test service for each test.
class TestServiceFixture : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(service_.Start()) << "orx-test-service did not start"; }
  void TearDown() override { service_.Stop(); }

  TestServiceProcess service_;
};

}  // namespace orx_test
