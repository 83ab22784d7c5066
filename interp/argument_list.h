// An argument list for one call, taken from the walker's spare lists so that a call allocates
// nothing once lists of its size have been used; emptied (the arguments let go in order, as a
// list going out of scope lets go of them) and given back when the call is over, also when an
// error ends it.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "interp/script_walker.h"

class CArgumentList {
public:
  explicit CArgumentList(CScriptWalker& walker) : walker_(walker) {
    std::vector<ValueList>& spares = walker_.m_spareArgumentLists;
    if (spares.empty()) return;
    list = std::move(spares.back());
    spares.pop_back();
  }
  ~CArgumentList() {
    list.clear();
    std::vector<ValueList>& spares = walker_.m_spareArgumentLists;
    if (spares.size() < kKept) spares.push_back(std::move(list));
  }
  CArgumentList(const CArgumentList&) = delete;
  CArgumentList& operator=(const CArgumentList&) = delete;

  ValueList list;

private:
  static constexpr std::size_t kKept = 32;
  CScriptWalker& walker_;
};
