// Loading a shared library at run time and finding its functions by name.
#pragma once

#include <string>

namespace platform {

// A shared library opened by path; it is closed again when the object goes.
class SharedLibrary {
public:
  SharedLibrary() = default;
  // Opens the library at path; on failure IsOpen is false and Error says why.
  explicit SharedLibrary(const std::string& path);
  // Opens the library of that file name in the program's folder, where the program's run-time
  // modules lie; not open, with the reason, when the system cannot name the folder.
  static SharedLibrary BesideProgram(const std::string& fileName);
  ~SharedLibrary();
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // True while a library is open.
  bool IsOpen() const { return handle_ != nullptr; }
  // The loader's text for the last failure to open or to find a symbol; empty when none.
  const std::string& Error() const { return error_; }
  // The address of an exported symbol, or null when the library lacks it.
  void* FindSymbol(const char* name);
  // Closes the library; every address found in it becomes invalid.
  void Close();

  // The exported function name as a pointer of type Fn, or null.
  template <typename Fn>
  Fn Find(const char* name) {
    return reinterpret_cast<Fn>(FindSymbol(name));
  }

private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace platform
