// What the graphics probe decides from the driver's three strings: whether the OpenGL version is
// enough for the game, what the player is asked when it is not, and the report file's text.
#pragma once
#include <string>
#include <string_view>

// The game needs at least this OpenGL version.
inline constexpr int kRequiredGlMajor = 3;
inline constexpr int kRequiredGlMinor = 3;

// The report, beside the log.
inline constexpr std::u16string_view kGraphicsReportName = u"\\placa_video.txt";

struct GlVersion {
  int major = 0;
  int minor = 0;
};
// "%d.%d" from the start of the text; what is not there stays 0.
GlVersion ParseGlVersion(std::string_view versionText);
bool GlVersionSufficient(const GlVersion& version);

// The question's caption.
std::u16string GraphicsCaption();
// The question for a driver below the required version (both strings UTF-8, as the driver gave them).
std::u16string GraphicsQuestion(std::string_view versionText, std::string_view renderer);

// The report file's bytes.
std::string GraphicsReportText(std::string_view versionText, std::string_view renderer, std::string_view vendor);
