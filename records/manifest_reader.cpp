#include "records/manifest_reader.h"

#include <new>
#include <stdexcept>

#include "support/json.h"

namespace {

// The value at the cursor, kept when it is a text, a number or a literal: what every member the
// reader uses is read from. An object or an array, which never counts for one of them, is checked
// and passed over instead of being kept.
bool ReadLeaf(JsonCursor& r, JsonValue* leaf) {
  char c = PeekJson(r);
  return ReadJsonValue(r, c == '{' || c == '[' ? nullptr : leaf);
}

// One element of "files" while its members go by. Only the first member of each name counts,
// the one FindMember finds in the tree, even when it is of the wrong kind.
struct ElementReading {
  ManifestEntry entry;
  bool hasPath = false;
  bool seenPath = false;
  bool seenDigest = false;
  bool seenSize = false;
  bool seenCsize = false;
};

bool ReadElementMember(void* context, JsonCursor& r, std::string& key) {
  auto& element = *static_cast<ElementReading*>(context);
  bool* seen = key == "path"     ? &element.seenPath
               : key == "sha256" ? &element.seenDigest
               : key == "size"   ? &element.seenSize
               : key == "csize"  ? &element.seenCsize
                                 : nullptr;
  if (!seen || *seen) return ReadJsonValue(r, nullptr);
  *seen = true;
  JsonValue leaf;
  if (!ReadLeaf(r, &leaf)) return false;
  if (seen == &element.seenSize) {
    element.entry.size = leaf.AsInteger();
  } else if (seen == &element.seenCsize) {
    element.entry.csize = leaf.AsInteger();
  } else if (leaf.kind == JsonKind::String) {
    if (seen == &element.seenPath) {
      element.entry.path = std::move(leaf.text);
      element.hasPath = true;
    } else {
      element.entry.sha256 = std::move(leaf.text);
    }
  }
  return true;
}

struct ManifestReading {
  const std::u16string& installFolder;
  Manifest* out;
  std::vector<DroppedEntry>* dropped;
  LocalPaths localPaths;
  bool seenFiles = false;
  bool seenVersion = false;
  bool seenDelete = false;
};

// An element that is not an object has no path: it is left out like one without "path".
bool ReadFileElement(void* context, JsonCursor& r) {
  auto& reading = *static_cast<ManifestReading*>(context);
  ElementReading element;
  bool read = PeekJson(r) == '{' ? ReadJsonObject(r, ReadElementMember, &element) : ReadJsonValue(r, nullptr);
  if (!read) return false;
  AdmitManifestEntry(std::move(element.entry), element.hasPath, reading.installFolder, reading.out, reading.dropped,
                     reading.localPaths);
  return true;
}

bool ReadDeleteElement(void* context, JsonCursor& r) {
  auto& reading = *static_cast<ManifestReading*>(context);
  if (PeekJson(r) != '"') return ReadJsonValue(r, nullptr);
  JsonValue text;
  if (!ReadJsonValue(r, &text)) return false;
  reading.out->deleted.push_back(std::move(text.text));
  return true;
}

bool ReadRootMember(void* context, JsonCursor& r, std::string& key) {
  auto& reading = *static_cast<ManifestReading*>(context);
  if (key == "files" && !reading.seenFiles) {
    reading.seenFiles = true;
    return PeekJson(r) == '[' ? ReadJsonArray(r, ReadFileElement, &reading) : ReadJsonValue(r, nullptr);
  }
  if (key == "delete" && !reading.seenDelete) {
    reading.seenDelete = true;
    return PeekJson(r) == '[' ? ReadJsonArray(r, ReadDeleteElement, &reading) : ReadJsonValue(r, nullptr);
  }
  if (key == "version" && !reading.seenVersion) {
    reading.seenVersion = true;
    JsonValue leaf;
    if (!ReadLeaf(r, &leaf)) return false;
    reading.out->version = ManifestVersionOf(&leaf);
    return true;
  }
  return ReadJsonValue(r, nullptr);
}

}  // namespace

bool ReadManifest(std::string_view text, const std::u16string& installFolder, Manifest* out,
                  std::vector<DroppedEntry>* dropped, LocalPaths localPaths) {
  *out = Manifest();
  if (dropped) dropped->clear();
  ManifestReading reading{installFolder, out, dropped, localPaths};
  JsonCursor r{text.data(), text.data() + text.size()};
  bool read;
  // Entries are made before the end of the text shows whether it is whole; a text that turns out
  // damaged, or memory that runs out on the way (the reader never throws), leaves nothing behind.
  try {
    read = ReadJsonObject(r, ReadRootMember, &reading) && reading.seenFiles && AtJsonEnd(r);
  } catch (const std::bad_alloc&) {
    read = false;
  } catch (const std::length_error&) {
    read = false;
  }
  if (!read) {
    *out = Manifest();
    if (dropped) *dropped = std::vector<DroppedEntry>();
  }
  return read;
}
