#include "shell/graphics_check.h"

#include <cstdio>
#include <vector>

#include "shell/messages.h"
#include "support/text.h"

GlVersion ParseGlVersion(std::string_view versionText) {
  std::string text(versionText);
  GlVersion version;
  sscanf(text.c_str(), "%d.%d", &version.major, &version.minor);
  return version;
}

bool GlVersionSufficient(const GlVersion& version) {
  return version.major > kRequiredGlMajor || (version.major == kRequiredGlMajor && version.minor >= kRequiredGlMinor);
}

std::u16string GraphicsQuestion(std::string_view versionText, std::string_view renderer) {
  std::u16string text;
  // Windows' own software renderer: no vendor driver at all.
  if (versionText.empty() || renderer.find("GDI Generic") != std::string_view::npos) {
    text = kGraphicsNoDriver;
  } else {
    std::string_view shortVersion = versionText.substr(0, versionText.find(' '));
    text = std::u16string(kGraphicsOldBefore) + Utf8ToWide(renderer) + std::u16string(kGraphicsOldMiddle) +
           Utf8ToWide(shortVersion) + std::u16string(kGraphicsOldAfter);
  }
  return text + std::u16string(kGraphicsAskAnyway);
}

std::string GraphicsReportText(std::string_view versionText, std::string_view renderer, std::string_view vendor) {
  std::string v(versionText), r(renderer), d(vendor);
  std::vector<char> text(sizeof kGraphicsReportForm + v.size() + r.size() + d.size());
  int length = snprintf(text.data(), text.size(), kGraphicsReportForm, v.c_str(), r.c_str(), d.c_str());
  return std::string(text.data(), length > 0 ? (size_t)length : 0);
}
