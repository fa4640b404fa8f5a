#pragma once
// How a host's faulty file layer hands out its faults: a write, flush or
// truncate fails once unless faults persist, and a hook runs before every
// write. `Error` is the host's error code.

#include <functional>
#include <string_view>
#include <utility>

namespace testing_support {

template <class Error>
class FaultPolicy {
 public:
  bool faults_persist = false;     // else a write, flush or truncate fails once
  std::function<void()> on_write;  // runs before every write

 protected:
  Error Take(Error& fault) const { return faults_persist ? fault : std::exchange(fault, Error{}); }

  // A write through `write`, after the hook; one that fails with `fault`
  // first puts part of the data on the disk.
  template <class Write>
  Error WriteWith(Error& fault, std::string_view data, Write&& write) {
    if (on_write) on_write();
    if (const Error error = Take(fault)) {
      write(data.substr(0, data.size() / 2));
      return error;
    }
    return write(data);
  }
};

}  // namespace testing_support
