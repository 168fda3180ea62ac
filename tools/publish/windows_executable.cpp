#include "tools/publish/windows_executable.h"

#include <cstdint>

#include "platform/files.h"
#include "support/format.h"
#include "tools/publish/system_error.h"
#include "tools/publish/publish_messages.h"

namespace {

// Where the headers of a PE image put what is checked. The offsets of the optional header are
// those of its PE32 form.
constexpr size_t kNewHeaderOffsetAt = 0x3C;  // in the DOS header: where "PE\0\0" starts
constexpr size_t kMachineAt = 4;             // from "PE\0\0"
constexpr size_t kOptionalSizeAt = 20;
constexpr size_t kCharacteristicsAt = 22;
constexpr size_t kOptionalHeaderAt = 24;
constexpr size_t kSubsystemAt = 68;  // from the optional header
constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kMagicPe32 = 0x010B;
constexpr uint16_t kExecutableImage = 0x0002;
constexpr uint16_t kLibrary = 0x2000;
constexpr uint16_t kSubsystemGui = 2;
// Linkers put the headers in the first kilobyte; anything past this is no program worth publishing.
constexpr size_t kHeadBytes = 64 * 1024;

uint16_t Read16(std::string_view bytes, size_t at) {
  return (uint16_t)((unsigned char)bytes[at] | (unsigned char)bytes[at + 1] << 8);
}

uint32_t Read32(std::string_view bytes, size_t at) { return Read16(bytes, at) | (uint32_t)Read16(bytes, at + 2) << 16; }

}  // namespace

std::string GuiExecutableProblem(std::string_view head) {
  if (head.size() < kNewHeaderOffsetAt + 4 || head.substr(0, 2) != "MZ") return publish_text::kNotAnExecutable;
  size_t pe = Read32(head, kNewHeaderOffsetAt);
  if (pe > head.size() || head.size() - pe < kOptionalHeaderAt + 2 ||
      head.substr(pe, 4) != std::string_view("PE\0\0", 4)) {
    return publish_text::kNotAnExecutable;
  }
  uint16_t magic = Read16(head, pe + kOptionalHeaderAt);
  if (Read16(head, pe + kMachineAt) != kMachineI386 || magic != kMagicPe32) return publish_text::kNot32Bit;
  uint16_t characteristics = Read16(head, pe + kCharacteristicsAt);
  if (!(characteristics & kExecutableImage) || (characteristics & kLibrary)) return publish_text::kNotAProgram;
  size_t optionalSize = Read16(head, pe + kOptionalSizeAt);
  if (optionalSize < kSubsystemAt + 2 || head.size() - pe - kOptionalHeaderAt < kSubsystemAt + 2) {
    return publish_text::kNotAnExecutable;
  }
  if (Read16(head, pe + kOptionalHeaderAt + kSubsystemAt) != kSubsystemGui) return publish_text::kNotAWindowProgram;
  return std::string();
}

std::string LauncherFileProblem(const std::u16string& file) {
  platform::InputFile input;
  if (!input.Open(file)) return FormatText(publish_text::kCannotRead, "--launcher", LastSystemError());
  std::string head(kHeadBytes, '\0');
  size_t filled = 0;
  while (filled < head.size()) {
    size_t got = 0;
    if (!input.Read(head.data() + filled, head.size() - filled, &got)) {
      return FormatText(publish_text::kCannotRead, "--launcher", LastSystemError());
    }
    if (got == 0) break;
    filled += got;
  }
  head.resize(filled);
  return GuiExecutableProblem(head);
}
