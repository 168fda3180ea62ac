/*
 * Publishes a file through a temporary whose removal depends on two flags. The calls run Create,
 * then Write as often as needed, then Commit. A caller stops at the first failure, and the
 * destructor then removes the temporary.
 */
#include "tools/publish/atomic_write.h"

#include "support/paths.h"
#include "tools/publish/publish_messages.h"
#include "tools/publish/system_error.h"

ReplacingFile::ReplacingFile(const std::u16string& path, std::string label)
    : path_(path), part_(path + kPartSuffix), label_(std::move(label)) {}

ReplacingFile::~ReplacingFile() {
  // A temporary that Create did not manage to make is not deleted here.
  if (!created_ || committed_) return;
  file_.Close();
  platform::DeleteRegularFile(part_);
}

bool ReplacingFile::Create(std::string* error) {
  CreateParentDirectories(part_);
  if (!file_.Create(part_)) {
    *error = SystemFailure(publish_text::kCannotCreate, label_);
    return false;
  }
  created_ = true;
  return true;
}

bool ReplacingFile::Write(const void* data, size_t length, std::string* error) {
  if (file_.Write(data, length)) return true;
  *error = SystemFailure(publish_text::kCannotWrite, label_);
  return false;
}

bool ReplacingFile::Commit(std::string* error) {
  // Closing comes first because a late write error can still surface here, and Windows normally
  // refuses to rename an open file.
  if (!file_.Close()) {
    *error = SystemFailure(publish_text::kCannotWrite, label_);
    return false;
  }
  // Windows would refuse to replace a read-only file.
  platform::ClearReadOnly(path_);
  if (!platform::MoveReplacing(part_, path_)) {
    *error = SystemFailure(publish_text::kCannotReplace, label_);
    return false;
  }
  committed_ = true;
  return true;
}

bool WriteFileAtomically(const std::u16string& path, const std::string& text, const std::string& label,
                         std::string* error) {
  ReplacingFile file(path, label);
  return file.Create(error) && file.Write(text.data(), text.size(), error) && file.Commit(error);
}
