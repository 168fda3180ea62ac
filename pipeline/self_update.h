// The launcher's own update: a launcher record announces a build (release.json's "launcher" member
// when the server has a release record, engine/release_step.h, otherwise "launcher/legacy.json");
// when it is newer than this one (LauncherVersion) and the running file is not already that build, the
// new executable is fetched beside the running one as ".new", swapped in by two renames (the
// running one becomes ".old") and started with "--after-update" (platform/process.h). It only ever
// takes a program from an "https://" update address, whose certificate was checked. Nothing that
// goes wrong here fails the session: a record the JSON reader refuses (damaged, or past its caps)
// is ignored like a missing one.
#pragma once

#include "records/release_record.h"
#include "records/session_params.h"
#include "net/https_connection.h"
#include "net/url.h"
#include "platform/files.h"

// The switch the new launcher is started with.
inline constexpr char16_t kAfterUpdateSwitch[] = u"--after-update";
// Beside the running executable: the verified new build before the swap, the old one after it.
inline constexpr char16_t kNewLauncherSuffix[] = u".new";
inline constexpr char16_t kOldLauncherSuffix[] = u".old";

// The launcher record of a server without a release record.
inline constexpr char kLegacyLauncherRecordPath[] = "launcher/legacy.json";

// The record "launcher/legacy.json" holds; false when it is missing, unreachable or not a JSON
// object (its members are not judged here).
bool FetchLegacyLauncherRecord(HttpsConnection& connection, const ParsedUrl& url, LauncherRecord* record);

// The update the record announces, when it is above this build (LauncherVersion), complete
// (IsCompleteLauncherRecord) and not the running file already. True only when a new launcher
// process was started; the caller then ends the session. A program that starts another is taken
// only from a server whose certificate was checked: over a plain "http://" base URL there is never
// a self-update, whatever the record says.
bool UpdateLauncherFrom(const LauncherRecord& record, HttpsConnection& connection, const ParsedUrl& url,
                        const UpdateSessionParams& params);

// UpdateLauncherFrom with the record of "launcher/legacy.json", which over plain "http://" is not
// even asked for.
bool CheckSelfUpdate(HttpsConnection& connection, const ParsedUrl& url, const UpdateSessionParams& params);

// A rename over an existing target, as platform::MoveReplacing does it; tests refuse some.
using FileMover = bool (*)(const std::u16string& from, const std::u16string& to);

// Moves the running executable aside as ".old" and the verified ".new" into its place. On failure
// the running build is moved back under its own name, and ".new" is deleted only when the
// launcher's name holds a program again: a swap that can put neither back leaves both files, so
// that the player's launcher can still be recovered.
bool SwapExecutables(const std::u16string& launcherPath, FileMover move = platform::MoveReplacing);
