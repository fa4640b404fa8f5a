#include "host/win32/windows_file_system.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <stdexcept>
#include <utility>
#include <vector>

#include "host/win32/file_handle.h"
#include "host/win32/wide_text.h"
#include "host/win32/win32_errors.h"

namespace host::win32 {

using pc::FileError;
using pc::FileStatus;
using pc::FileStep;

namespace {

wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool SameButCase(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

class WindowsInputFile : public pc::InputFile {
 public:
  // `file` is held with a read's lock until the end is read.
  explicit WindowsInputFile(HANDLE file) : file_(file) {}
  FileStatus Read(char* buffer, std::size_t size, std::size_t& count) override {
    count = 0;
    DWORD read = 0;
    const auto asked = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (ReadFile(file_.Get(), buffer, asked, &read, nullptr) == 0) return Failure(GetLastError(), FileStep::Read);
    count = read;
    return {};
  }
  void Finished() override {
    if (locked_) UnlockFile(file_.Get());
    locked_ = false;
  }

 private:
  Handle file_;
  bool locked_ = true;
};

std::wstring LongForm(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) return path;
  std::wstring full(std::max<std::size_t>(path.size() + 1, MAX_PATH), L'\0');
  for (;;) {
    const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return path;
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n);
  }
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring CurrentFolder() {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(text.size()), text.data());
    if (n == 0) return L".";
    if (n < text.size()) {
      text.resize(n);
      return text;
    }
    text.resize(n);
  }
}

// The path an open file ends up at once links are followed.
std::wstring FinalPath(HANDLE file, const std::wstring& fallback) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_DOS);
    if (n == 0) return fallback;
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(n);
  }
}

}  // namespace

bool IsPlainName(std::wstring_view name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  return std::none_of(name.begin(), name.end(), [](wchar_t c) {
    return c < 0x20 || std::wcschr(L"\\/:*?\"<>|", c) != nullptr;
  });
}

bool IsDeviceName(std::wstring_view name) {
  std::wstring base(name.substr(0, std::min(name.find(L'.'), name.size())));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  std::transform(base.begin(), base.end(), base.begin(), Upper);
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
      base == L"CONOUT$") {
    return true;
  }
  if (base.size() == 4 && (base.rfind(L"COM", 0) == 0 || base.rfind(L"LPT", 0) == 0)) {
    const wchar_t digit = base[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
  }
  return false;
}

WindowsFileSystem::WindowsFileSystem(const std::wstring& path) : root_(LongForm(path)) {
  // Without delete sharing: the folder cannot be renamed or removed under
  // the program, so its path stays good.
  folder_ = CreateFileW(root_.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const std::string shown = ToUtf8(path);
  if (folder_ == INVALID_HANDLE_VALUE) throw pc::FolderUnusable(shown, Failure(GetLastError(), pc::FileStep::Open));
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(folder_, &info) == 0 || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(folder_);
    throw pc::FolderUnusable(shown, Failure(ERROR_DIRECTORY, pc::FileStep::Open));
  }
  shown_ = path == L"." ? ToUtf8(CurrentFolder()) : shown;
}

WindowsFileSystem::~WindowsFileSystem() { CloseHandle(folder_); }

FileStatus WindowsFileSystem::Find(std::string_view name, std::optional<std::string>& found) {
  found.reset();
  const std::wstring wanted = ToWide(name);
  if (!IsPlainName(wanted)) return {};
  // A device is in every folder; opening it is refused.
  if (IsDeviceName(wanted)) {
    found = std::string(name);
    return {};
  }
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileExW((root_ + L"\\" + wanted).c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                   nullptr, 0);
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    // A match by the short (8.3) name is another file.
    if (SameButCase(entry.cFileName, wanted)) {
      found = ToUtf8(entry.cFileName);
      return {};
    }
  }
  // A folder may be case-sensitive: then every entry is looked at. A file
  // wins over a folder, and of several the lowest name in byte order.
  search = FindFirstFileExW((root_ + L"\\*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    // A folder that may not be listed holds its names as asked.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED) return {};
    return Failure(error, FileStep::Open);
  }
  std::vector<std::string> files, others;
  do {
    if (!SameButCase(entry.cFileName, wanted)) continue;
    ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? others : files).push_back(ToUtf8(entry.cFileName));
  } while (FindNextFileW(search, &entry) != 0);
  const DWORD ended = GetLastError();
  FindClose(search);
  if (ended != ERROR_NO_MORE_FILES) return Failure(ended, FileStep::Open);
  const auto& pick = files.empty() ? others : files;
  if (!pick.empty()) found = *std::min_element(pick.begin(), pick.end());
  return {};
}

FileStatus WindowsFileSystem::Open(const std::string& name, std::unique_ptr<pc::InputFile>& file) {
  const std::wstring wanted = ToWide(name);
  if (!IsPlainName(wanted)) return Failure(ERROR_FILE_NOT_FOUND, FileStep::Open);
  if (IsDeviceName(wanted)) return NotRegular();
  // Backup semantics let a folder open too, so that it is told apart from a
  // file we may not read. Opening a pipe or a device never waits; a file
  // that another program holds without sharing it is waited for.
  const Deadline deadline = std::chrono::steady_clock::now() + lock_wait_;
  HANDLE raw = INVALID_HANDLE_VALUE;
  const DWORD error = OpenWaiting(root_ + L"\\" + wanted, GENERIC_READ,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, deadline, raw);
  if (error == ERROR_SHARING_VIOLATION) return {FileError::Locked, FileStep::Open};
  if (error != 0) return Failure(error, FileStep::Open);
  Handle opened(raw);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!IsRegular(opened.Get(), info)) return NotRegular();
  // A file being rewritten in place is read once the save is done.
  if (!LockFile(opened.Get(), LockKind::Shared, deadline)) return {FileError::Locked, FileStep::Open};
  file = std::make_unique<WindowsInputFile>(opened.Release());
  return {};
}

FileStatus WindowsFileSystem::Resolve(const std::wstring& name, Target& target) const {
  const std::wstring path = root_ + L"\\" + name;
  Handle opened(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!opened.Valid()) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return Failure(error, FileStep::Open);
    // A link whose file has gone is not made to point at a new one.
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return Failure(ERROR_FILE_NOT_FOUND, FileStep::Open);
    target.path = path;
    target.folder = root_;
    target.name = name;
    target.exists = false;
    return {};
  }
  if (!IsRegular(opened.Get(), target.info)) return NotRegular();
  // A read-only file stays as it is: making it writable behind the user's
  // back would undo what they chose.
  if ((target.info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return {FileError::ReadOnly, FileStep::Open};
  target.exists = true;
  target.path = FinalPath(opened.Get(), path);
  const std::size_t slash = target.path.rfind(L'\\');
  target.folder = target.path.substr(0, slash);
  target.name = target.path.substr(slash + 1);
  return {};
}

}  // namespace host::win32
