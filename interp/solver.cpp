#include "interp/solver.h"

#include "script/error.h"
#include "script/messages.h"

namespace {

constexpr const wchar_t* kName = L"solve";
// Fixed arguments before the variables (an equation's target is removed by then).
constexpr std::size_t kFirstVariable = 4;
constexpr std::size_t kMinimumArguments = 5;
// Beyond this many points the cache starts afresh, which bounds its size between line searches.
constexpr std::size_t kCacheLimit = 500;

}  // namespace

int SolveArgumentMode(std::size_t index) { return index < kFirstVariable ? 0 : 1; }

value CSolver::solve(const ValueList& args, CContext* scope) {
  scope_ = scope;
  args_ = args;
  ReadArguments();
  SolvePoint x = StartPoint();
  const SolvePoint start = x;
  try {
    return value(Search(x));
  } catch (...) {
    // The caller's variables must not be left at a point of a failed search. Should writing them
    // fail as well, the first error is the one to report.
    try {
      WriteVariables(start);
    } catch (...) {
    }
    throw;
  }
}

void CSolver::ReadArguments() {
  if (args_.size() < kMinimumArguments) throw CError(kMsgAtLeastArguments, kName, kMinimumArguments);
  tolerance_ = args_[2].ToDouble();
  if (!(tolerance_ > 0.0)) throw CError(kMsgArgumentShouldBePositive, kName, 3, L"tolerance");
  iterationLimit_ = args_[3].ToInt();
  if (iterationLimit_ <= 0) throw CError(kMsgArgumentShouldBePositive, kName, 4, L"max number of iterations");
  if (args_[1].GetResolvedType() != value::kMemberRef) throw CError(kMsgArgumentNotFunction, kName, 2);
  const std::int32_t mode = args_[0].ToInt();
  if (mode != kMinimum && mode != kMaximum && mode != kEquation) throw CError(kMsgUnknownSolveMode, 1);
  mode_ = static_cast<Mode>(mode);
  if (mode_ != kEquation) return;
  target_ = args_[kFirstVariable].ToDouble();
  args_.erase(args_.begin() + kFirstVariable);
  if (args_.size() < kMinimumArguments) throw CError(kMsgAtLeastArguments, kName, kMinimumArguments);
}

SolvePoint CSolver::StartPoint() const {
  SolvePoint x;
  for (std::size_t i = kFirstVariable; i < args_.size(); ++i) x.push_back(args_[i].ToDouble());
  return x;
}

double CSolver::Search(SolvePoint& x) {
  CDirectionSetMinimiser minimiser(*this, tolerance_, iterationLimit_);
  const double minimum = minimiser.Minimise(x);
  // The last call may have been at another point, or none at all (a remembered value).
  WriteVariables(x);
  switch (mode_) {
    case kMaximum:
      return -minimum;
    case kEquation:
      return CallFunction();
    case kMinimum:
      break;
  }
  return minimum;
}

double CSolver::Evaluate(const SolvePoint& x) {
  if (const double* known = cache_.Find(x)) return *known;
  if (cache_.Size() > kCacheLimit) cache_.Clear();
  return Compute(x);
}

double CSolver::EvaluateOnLine(const SolvePoint& x) {
  if (const double* known = cache_.Find(x)) return *known;
  return Compute(x);
}

double CSolver::Compute(const SolvePoint& x) {
  WriteVariables(x);
  double y = CallFunction();
  // Every mode becomes a minimisation.
  if (mode_ == kMaximum) y = -y;
  if (mode_ == kEquation) y = (y - target_) * (y - target_);
  cache_.Store(x, y);
  return y;
}

void CSolver::WriteVariables(const SolvePoint& x) {
  for (std::size_t i = 0; i < x.size(); ++i) args_[kFirstVariable + i].Assign(value(x[i]));
}

double CSolver::CallFunction() {
  static const ValueList kNoArguments;
  value result;
  value::Call(scope_, result, args_[1], kNoArguments);
  const value::Type type = result.GetResolvedType();
  if (type != value::kInt && type != value::kDouble) throw CError(kMsgFunctionNotNumber, kName);
  return result.ToDouble();
}
