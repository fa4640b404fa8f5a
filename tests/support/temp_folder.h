#pragma once
// A scratch folder of the test's own, removed with all it holds. Each host's
// test support makes it on its own file system (support/posix_test_machine.cpp,
// host/win32/support/win32_test_machine.cpp).

#include <string>
#include <vector>

namespace testing_support {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }  // UTF-8
  void Write(const std::string& name, const std::string& contents) const;
  std::string Read(const std::string& name) const;
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

}  // namespace testing_support
