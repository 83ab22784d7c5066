// A time-stamped record of what changed in one object, kept in a recorded frame for replay and
// export. The scene and mechanics objects derive their own records from it.
#pragma once

#include <cstdint>

class CStateRecord {
public:
  CStateRecord(double time_, std::int32_t objectId_) : time(time_), objectId(objectId_) {}
  virtual ~CStateRecord() = default;

  double time;            // s
  std::int32_t objectId;  // the object that the record belongs to
};
