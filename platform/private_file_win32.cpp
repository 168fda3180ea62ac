#include "platform/private_file.h"

#include <windows.h>

#include <aclapi.h>

#include <vector>

#include "platform/native_path.h"
#include "platform/write_all.h"

namespace platform {

namespace {

// The current user's SID, read from the process's token; empty when the token could not be read.
class CurrentUser {
 public:
  CurrentUser() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size > 0) {
      // DWORDs keep the SID inside it aligned.
      buffer_.resize(size / sizeof(DWORD) + 1);
      if (!GetTokenInformation(token, TokenUser, buffer_.data(), size, &size)) buffer_.clear();
    }
    DWORD reason = GetLastError();
    CloseHandle(token);
    SetLastError(reason);
  }

  PSID sid() const {
    return buffer_.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(buffer_.data())->User.Sid;
  }

 private:
  std::vector<DWORD> buffer_;
};

// A security descriptor whose DACL grants the current user full access and nobody else anything,
// and is protected: the folder's inheritable entries are not merged into it.
class OwnerOnlyDescriptor {
 public:
  bool Build(PSID user) {
    DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(user);
    acl_.resize(aclSize / sizeof(DWORD) + 1);
    PACL acl = reinterpret_cast<PACL>(acl_.data());
    return InitializeAcl(acl, aclSize, ACL_REVISION) && AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, user) &&
           InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
           SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  }
  SECURITY_DESCRIPTOR* get() { return &descriptor_; }

 private:
  std::vector<DWORD> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
};

// True when an entry that allows access does not open the file to anyone but the tolerated three.
bool AllowsOnlyTolerated(const ACE_HEADER* header, PSID user) {
  const ACCESS_ALLOWED_ACE* ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
  if (ace->Mask == 0) return true;
  PSID sid = const_cast<DWORD*>(&ace->SidStart);
  return EqualSid(sid, user) || IsWellKnownSid(sid, WinLocalSystemSid) ||
         IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

}  // namespace

bool WritePrivateFile(const std::u16string& path, const std::u16string& temporary, const void* data, size_t length) {
  if (GetFileAttributesW(W(path)) != INVALID_FILE_ATTRIBUTES) {
    SetLastError(ERROR_FILE_EXISTS);
    return false;
  }
  CurrentUser user;
  if (!user.sid()) return false;
  OwnerOnlyDescriptor descriptor;
  if (!descriptor.Build(user.sid())) return false;
  DeleteFileW(W(temporary));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
  // CREATE_NEW: a file that someone put at the temporary's name meanwhile, with an ACL of their
  // choosing, is refused rather than written into.
  HANDLE h = CreateFileW(W(temporary), GENERIC_WRITE, 0, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(reinterpret_cast<intptr_t>(h), data, length) && FlushFileBuffers(h);
  ok = CloseHandle(h) && ok;
  // Without MOVEFILE_REPLACE_EXISTING the move fails when anything is at path. A file keeps its
  // security descriptor when it moves within a volume.
  ok = ok && MoveFileExW(W(temporary), W(path), MOVEFILE_WRITE_THROUGH);
  DWORD reason = GetLastError();
  DeleteFileW(W(temporary));
  SetLastError(reason);
  return ok;
}

bool IsOwnerOnlyFile(const std::u16string& path, bool* ownerOnly) {
  HANDLE h = CreateFileW(W(path), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD rc = GetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                             &descriptor);
  CloseHandle(h);
  if (rc != ERROR_SUCCESS) {
    SetLastError(rc);
    return false;
  }
  CurrentUser user;
  if (!user.sid()) {
    LocalFree(descriptor);
    return false;
  }
  // No DACL at all grants everyone everything.
  bool only = dacl != nullptr;
  for (DWORD i = 0; only && i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) {
      only = false;
      break;
    }
    const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;  // for files created below it, not for itself
    if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    // Any other kind of entry (object, callback, audit-style) is not one this check understands.
    only = header->AceType == ACCESS_ALLOWED_ACE_TYPE && !(header->AceFlags & INHERITED_ACE) &&
           AllowsOnlyTolerated(header, user.sid());
  }
  LocalFree(descriptor);
  *ownerOnly = only;
  return true;
}

}  // namespace platform
