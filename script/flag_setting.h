// Sets a flag for as long as it lives, then gives it back its earlier value, also when an error
// leaves the scope.
#pragma once

#include <utility>

class FlagSetting {
public:
  FlagSetting(bool& flag, bool setting) : flag_(flag), earlier_(std::exchange(flag, setting)) {}
  ~FlagSetting() { flag_ = earlier_; }
  FlagSetting(const FlagSetting&) = delete;
  FlagSetting& operator=(const FlagSetting&) = delete;

private:
  bool& flag_;
  bool earlier_;
};
