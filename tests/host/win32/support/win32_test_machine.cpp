#include "host/win32/support/win32_test_machine.h"

#include <algorithm>
#include <stdexcept>

namespace testing_support {

using host::win32::ToUtf8;
using host::win32::ToWide;

namespace {

std::wstring Join(const std::string& folder, const std::string& name) { return ToWide(folder + "\\" + name); }

void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring entry = path + L"\\" + name;
      SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RemoveTree(entry);
      } else {
        DeleteFileW(entry.c_str());
      }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
  }
  RemoveDirectoryW(path.c_str());
}

}  // namespace

TempFolder::TempFolder() {
  wchar_t base[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  if (length == 0) throw std::runtime_error("no folder for temporary files");
  for (int tries = 0; tries < 100; ++tries) {
    const std::wstring path = std::wstring(base, length) + L"vcraft-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(tries);
    if (CreateDirectoryW(path.c_str(), nullptr) != 0) {
      path_ = ToUtf8(path);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() { RemoveTree(ToWide(path_)); }

void TempFolder::Write(const std::string& name, const std::string& contents) const {
  HANDLE file = CreateFileW(Join(path_, name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + name);
  DWORD written = 0;
  WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
  CloseHandle(file);
}

std::string TempFolder::Read(const std::string& name) const {
  HANDLE file = CreateFileW(Join(path_, name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) != 0 && n > 0) text.append(buffer, n);
  CloseHandle(file);
  return text;
}

std::vector<std::string> TempFolder::Entries() const {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((ToWide(path_) + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(ToUtf8(name));
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
  }
  std::sort(names.begin(), names.end());
  return names;
}

DWORD FaultyFileSystem::CreateTemporary(const std::wstring& path, HANDLE& file) {
  return fail_create ? fail_create : WindowsFileSystem::CreateTemporary(path, file);
}

DWORD FaultyFileSystem::WriteAll(HANDLE file, std::string_view data, std::uint64_t offset, std::size_t& written) {
  return WriteWith(fail_write, data,
                   [&](std::string_view part) { return WindowsFileSystem::WriteAll(file, part, offset, written); });
}

DWORD FaultyFileSystem::Flush(HANDLE file) {
  const DWORD error = Take(fail_flush);
  return error ? error : WindowsFileSystem::Flush(file);
}

DWORD FaultyFileSystem::Truncate(HANDLE file, std::uint64_t length) {
  const DWORD error = Take(fail_truncate);
  return error ? error : WindowsFileSystem::Truncate(file, length);
}

DWORD FaultyFileSystem::Swap(const std::wstring& target, const std::wstring& temporary, const std::wstring& backup) {
  ++swaps;
  return fail_swap ? fail_swap : WindowsFileSystem::Swap(target, temporary, backup);
}

DWORD FaultyFileSystem::Move(const std::wstring& from, const std::wstring& to) {
  ++moves;
  return fail_move ? fail_move : WindowsFileSystem::Move(from, to);
}

}  // namespace testing_support
