/*
 * Opens the library first and binds only when that worked, keeping the error text.
 */
#include "tests/plugins/meshin_loader.h"

namespace meshin_test {

MeshinLoader::MeshinLoader(const std::string& path) : library_(path) {
  if (!library_.IsOpen()) {
    error_ = library_.Error();
    return;
  }
  bound_ = Bind(library_, error_);
}

}  // namespace meshin_test
