// Files that only the current user of the machine may read: the publisher's signing key, which
// signs what every player's launcher installs and runs. Writing one never replaces a file already
// at its path, and the key's file is asked whether it stayed that private before it is used.
//
// What counts as owner-only:
// - POSIX: a regular file owned by the effective user, with no group or other permission bit
//   (chmod 600 or 400).
// - Windows: the file has a DACL, none of its entries is inherited from the folder (those change
//   with the folder's permissions, and in a user's profile they already grant SYSTEM and the
//   Administrators group), and every entry that allows anything names the current user, SYSTEM or
//   the Administrators group. The last two are tolerated because they can read every file of the
//   machine anyway (an administrator can take ownership of it); any other user or group, Everyone
//   and Users included, makes the file shared. Entries that deny only take access away.
#pragma once
#include <cstddef>
#include <string>

namespace platform {

// Writes the bytes as a new file at path that only the current user can open: first under
// temporary (a file left there by an earlier run is removed, never reused), created with those
// permissions from the start, flushed to the disk, then moved to path in one step that fails when
// anything is at path already, so an existing file is never replaced. False with the reason in
// LastErrorCode() otherwise; the temporary is gone either way.
bool WritePrivateFile(const std::u16string& path, const std::u16string& temporary, const void* data, size_t length);

// Sets *ownerOnly as above. False, with the reason in LastErrorCode(), when the file's owner and
// permissions could not be read (it does not exist, for one).
bool IsOwnerOnlyFile(const std::u16string& path, bool* ownerOnly);

}  // namespace platform
