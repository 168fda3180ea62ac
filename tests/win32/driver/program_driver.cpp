/*
 * Looks into and holds still another running program, starting from one of its windows.
 * CommandLineOf and HeldThreads both turn the window into a process id; the first then copies
 * structures out of that process's memory, the second suspends its threads until the destructor
 * resumes them. ShortPathOf stands apart and only asks the file system. Failures come back as
 * empty results, not as errors.
 */
#include "tests/win32/driver/program_driver.h"

#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>

namespace driver {

namespace {

HWND H(Window window) { return reinterpret_cast<HWND>(window); }

bool ReadFrom(HANDLE process, const void* address, void* to, size_t size) {
  SIZE_T got = 0;
  return ReadProcessMemory(process, address, to, size, &got) && got == size;
}

// The ids of the program's threads now.
std::vector<DWORD> ThreadsOf(DWORD processId) {
  std::vector<DWORD> ids;
  // The system ignores the process id for a thread snapshot and lists every process's threads,
  // hence the owner check in the loop.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 entry{};
  // Thread32First fails unless the size is filled in beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == processId) ids.push_back(entry.th32ThreadID);
  }
  CloseHandle(snapshot);
  return ids;
}

}  // namespace

// The command line lives in the program's process parameters, which its environment block
// points to; the test program and the one it reads are built alike, so the layouts agree.
std::u16string CommandLineOf(Window window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(H(window), &processId);
  using QueryProcess = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<QueryProcess>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (process == nullptr || query == nullptr) {
    if (process != nullptr) CloseHandle(process);
    return {};
  }
  std::u16string line;
  PROCESS_BASIC_INFORMATION basic{};
  PEB peb{};
  RTL_USER_PROCESS_PARAMETERS parameters{};
  // Each read supplies the address for the next, so the order is fixed and the first failure
  // leaves the line empty.
  if (query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) >= 0 &&
      ReadFrom(process, basic.PebBaseAddress, &peb, sizeof peb) &&
      ReadFrom(process, peb.ProcessParameters, &parameters, sizeof parameters)) {
    // Length counts bytes without a terminator: 40 bytes make 20 characters.
    line.resize(parameters.CommandLine.Length / sizeof(char16_t));
    if (!ReadFrom(process, parameters.CommandLine.Buffer, line.data(), line.size() * sizeof(char16_t))) line.clear();
  }
  CloseHandle(process);
  return line;
}

std::u16string ShortPathOf(const std::u16string& path) {
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(path.c_str());
  // This call counts the terminator, the one that fills the buffer does not: for C:\UN_J~1 needed
  // is 10 and n is 9.
  DWORD needed = GetShortPathNameW(wide, nullptr, 0);
  if (needed == 0) return {};
  std::u16string shortPath(needed, u'\0');
  DWORD n = GetShortPathNameW(wide, reinterpret_cast<wchar_t*>(shortPath.data()), needed);
  if (n == 0 || n >= needed) return {};
  shortPath.resize(n);
  return shortPath;
}

HeldThreads::HeldThreads(Window window) {
  DWORD processId = 0;
  DWORD own = GetWindowThreadProcessId(H(window), &processId);
  std::vector<DWORD> held;
  // A thread started by one not yet held escapes a single pass, so the passes go on until one
  // finds nothing new.
  for (bool found = true; found;) {
    found = false;
    for (DWORD id : ThreadsOf(processId)) {
      if (id == own || std::find(held.begin(), held.end(), id) != held.end()) continue;
      // Noted before opening, so a thread that cannot be opened or suspended is not tried again in
      // later passes.
      held.push_back(id);
      HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, id);
      if (thread == nullptr) continue;  // it ended meanwhile
      if (SuspendThread(thread) == (DWORD)-1) {
        CloseHandle(thread);
        continue;
      }
      threads_.push_back(reinterpret_cast<uintptr_t>(thread));
      found = true;
    }
  }
}

HeldThreads::~HeldThreads() {
  for (uintptr_t thread : threads_) {
    ResumeThread(reinterpret_cast<HANDLE>(thread));
    CloseHandle(reinterpret_cast<HANDLE>(thread));
  }
}

}  // namespace driver
