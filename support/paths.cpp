#include "support/paths.h"

#include "platform/files.h"
#include "platform/folder_lookup.h"
#include "support/text.h"

namespace {

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if ((unsigned char)c >= 0x80) return false;
  }
  return true;
}

}  // namespace

bool IsReservedDeviceName(std::string_view name) {
  // The part before the first dot names the device, so "nul.txt" and "Con.tar.gz" are taken too;
  // Windows also ignores spaces before that dot.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string upper(base);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  }
  static const char* const kNames[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* reserved : kNames) {
    if (upper == reserved) return true;
  }
  if (upper.size() >= 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0)) {
    std::string_view digit = std::string_view(upper).substr(3);
    // 1 to 9, and the superscript digits that Windows maps to them.
    if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') return true;
    if (digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3") return true;
  }
  return false;
}

WindowsNameFault WindowsNameFaultOf(std::string_view name) {
  for (unsigned char c : name) {
    if (c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' || c == '|' || c == '?' ||
        c == '*') {
      return WindowsNameFault::ForbiddenCharacter;
    }
  }
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) return WindowsNameFault::TrailingDotOrSpace;
  if (IsReservedDeviceName(name)) return WindowsNameFault::ReservedDevice;
  return WindowsNameFault::None;
}

bool ManifestPathToLocal(std::u16string_view installFolder, std::string_view manifestPath, std::u16string* out) {
  if (manifestPath.empty() || manifestPath.front() == '/') return false;
  // A NUL byte would cut the name short at the system call, so "Main.exe\0x" would reach Main.exe.
  if (manifestPath.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return false;
  // Room for the whole path at once: no UTF-8 text takes fewer bytes than UTF-16 units.
  out->reserve(installFolder.size() + 1 + manifestPath.size());
  out->assign(installFolder);
  size_t start = 0;
  for (;;) {
    size_t slash = manifestPath.find('/', start);
    std::string_view segment = manifestPath.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (WindowsNameFaultOf(segment) != WindowsNameFault::None) return false;
    out->push_back(u'\\');
    // Plain ASCII, nearly every name of a release, is its own UTF-16: appended as it is, without
    // a string of its own for each of the some 100,000 segments a start converts.
    if (IsAscii(segment)) {
      out->append(segment.begin(), segment.end());
    } else {
      out->append(Utf8ToWide(segment));
    }
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::string PercentEncodePath(std::string_view manifestPath) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(manifestPath.size() * 3);
  for (unsigned char c : manifestPath) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '_' || c == '.' || c == '~' || c == '/';
    if (keep) {
      out.push_back((char)c);
      continue;
    }
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

void CreateParentDirectories(const std::u16string& filePath) {
  size_t slash = filePath.rfind(u'\\');
  if (slash == std::u16string::npos) return;
  std::u16string parent = filePath.substr(0, slash);
  if (platform::PathExists(parent)) return;
  CreateParentDirectories(parent);
  platform::CreateFolder(parent);
}

namespace {

bool SizeAndTimeOfFile(bool found, const platform::PathInfo& info, uint64_t* size, uint64_t* writeTime) {
  if (!found || info.isDirectory) return false;
  *size = info.size;
  *writeTime = info.writeTime;
  return true;
}

}  // namespace

bool GetFileSizeAndTime(const std::u16string& path, uint64_t* size, uint64_t* writeTime) {
  platform::PathInfo info;
  return SizeAndTimeOfFile(platform::GetPathInfo(path, &info), info, size, writeTime);
}

bool GetFileSizeAndTime(platform::FolderLookup& lookup, const std::u16string& path, uint64_t* size,
                        uint64_t* writeTime) {
  platform::PathInfo info;
  return SizeAndTimeOfFile(lookup.GetInfo(path, &info), info, size, writeTime);
}
