/*
 * Judges the driver's OpenGL version text against the required version and words the caption,
 * question and report about it.
 */
#include "shell/graphics_check.h"

#include <cstdio>

#include "shell/messages.h"
#include "support/format.h"

GlVersion ParseGlVersion(std::string_view versionText) {
  // sscanf needs a terminating null, which a string_view does not promise.
  std::string text(versionText);
  GlVersion version;
  // "3.1.0 Build" gives 3 and 1; a number that cannot be read keeps GlVersion's initial value.
  sscanf(text.c_str(), "%d.%d", &version.major, &version.minor);
  return version;
}

bool GlVersionSufficient(const GlVersion& version) {
  return version.major > kRequiredGlMajor || (version.major == kRequiredGlMajor && version.minor >= kRequiredGlMinor);
}

std::u16string GraphicsCaption() { return FormatText(kGraphicsCaption, kProductName); }

std::u16string GraphicsQuestion(std::string_view versionText, std::string_view renderer) {
  // Windows' own software renderer: no vendor driver at all.
  if (versionText.empty() || renderer.find("GDI Generic") != std::string_view::npos) {
    return FormatText(kGraphicsQuestion, kGraphicsNoDriver);
  }
  // "1.4.0 - Build 8" is shown as "1.4.0"; without a space, find returns npos and the whole text
  // stays.
  std::string_view shortVersion = versionText.substr(0, versionText.find(' '));
  return FormatText(kGraphicsQuestion, FormatText(kGraphicsOld, renderer, shortVersion, kProductName));
}

std::string GraphicsReportText(std::string_view versionText, std::string_view renderer, std::string_view vendor) {
  return FormatText(kGraphicsReportForm, versionText, renderer, vendor);
}
