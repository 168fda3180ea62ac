// The names of the game's screen resolutions, read from the game's own table
// Data\Resolutions.xml with a line scan (the file is the game's, and the scan takes exactly the
// lines the game's tools write: those that hold "<Resolution " with an index=" and a name=", read
// in pieces of at most 1,023 bytes), with five common resolutions when the file gives none.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ResolutionEntry {
  int32_t index = 0;    // the number the game stores as "Resolution"
  std::u16string name;  // what the player sees, e.g. 1024x768

  bool operator==(const ResolutionEntry&) const = default;
};

// Appends the file's entries in file order (duplicates included), or the fallback list when the
// file is missing or yields none. installDir has no trailing separator.
void LoadResolutionList(const std::u16string& installDir, std::vector<ResolutionEntry>* list);

// The leading decimal integer of text as the C library's atoi reads it (white space, a sign,
// digits up to the first other byte; none gives 0), held at the 32-bit limits when it overflows.
int32_t LeadingInteger(std::string_view text);
