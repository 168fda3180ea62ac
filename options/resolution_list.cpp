#include "options/resolution_list.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "support/text.h"

namespace {

constexpr std::u16string_view kResolutionFile = u"\\Data\\Resolutions.xml";
// A longer line is looked at in pieces of this many bytes, each as if it were a line of its own.
constexpr int kLinePiece = 1023;

const ResolutionEntry kFallback[] = {
    {0, u"800x600"}, {1, u"1024x768"}, {2, u"1280x1024"}, {3, u"1366x768"}, {4, u"1920x1080"},
};

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Only a line that holds the element's name counts; both attributes are looked for from the
// line's start on their own, so the order of the attributes does not matter.
void ScanPiece(const char* piece, std::vector<ResolutionEntry>* list) {
  if (!std::strstr(piece, "<Resolution ")) return;
  const char* index = std::strstr(piece, "index=\"");
  const char* name = std::strstr(piece, "name=\"");
  if (!index || !name) return;
  name += std::strlen("name=\"");
  const char* end = std::strchr(name, '"');
  if (!end) return;
  index += std::strlen("index=\"");
  list->push_back({LeadingInteger(index), Utf8ToWide(std::string_view(name, end - name))});
}

}  // namespace

int32_t LeadingInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  const int64_t limit = negative ? -(int64_t)INT32_MIN : INT32_MAX;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) value = limit;
  }
  return (int32_t)(negative ? -value : value);
}

void LoadResolutionList(const std::u16string& installDir, std::vector<ResolutionEntry>* list) {
  size_t before = list->size();
  if (FILE* file = platform::OpenStream(installDir + std::u16string(kResolutionFile), "rb")) {
    char piece[kLinePiece + 1];
    while (std::fgets(piece, sizeof piece, file)) ScanPiece(piece, list);
    std::fclose(file);
  }
  if (list->size() == before) list->insert(list->end(), std::begin(kFallback), std::end(kFallback));
}
