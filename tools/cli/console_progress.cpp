/*
 * Turns each refresh of the board into console output. Away from a terminal, Show prints status
 * and detail joined, and only when that text changes. On a terminal it overwrites an open line
 * until the phase changes or the caller ends it with Finish, so Finish has to come before other
 * output there.
 */
#include "tools/cli/console_progress.h"

#include "support/format.h"
#include "support/text.h"
#include "tools/cli/cli_messages.h"

namespace {

constexpr int32_t kBarWidth = 20;
// Columns a rewritten line may take: a wrapped line could not be rewritten with a carriage return.
constexpr size_t kLineWidth = 79;

std::u16string Bar(const WindowView& view, uint32_t refresh) {
  std::u16string bar(kBarWidth, u'-');
  if (view.marquee) {
    bar[refresh % kBarWidth] = u'#';
  } else {
    // Integer division rounds down, so the last cell fills only at the full range; half the range
    // fills 10 of 20.
    for (int32_t i = 0; i < view.position * kBarWidth / kProgressRange; ++i) bar[i] = u'#';
  }
  return u"[" + bar + Utf8ToWide(FormatText(cli_text::kBarPercent, view.position / 10));
}

}  // namespace

void ConsoleProgress::Show(UpdatePhase phase, const std::u16string& status, const WindowView& view) {
  ++refreshes_;
  std::u16string text = view.detail.empty() ? status : view.detail;
  if (!terminal_) {
    if (!view.detail.empty()) text = status + u" · " + view.detail;
    if (text == shownText_) return;
    shownText_ = text;
    fprintf(out_, "%s\n", WideToUtf8(text).c_str());
    fflush(out_);
    return;
  }
  if (lineOpen_ && (int32_t)phase != shownPhase_) Finish();
  shownPhase_ = (int32_t)phase;
  std::u16string line = Bar(view, refreshes_) + text;
  if (line.size() > kLineWidth) line.resize(kLineWidth);
  size_t length = line.size();
  // Spaces cover the tail of a longer previous line: 40 columns after 55 get 15 spaces.
  if (length < shownLength_) line.append(shownLength_ - length, u' ');
  fprintf(out_, "\r%s", WideToUtf8(line).c_str());
  fflush(out_);
  shownLength_ = length;
  lineOpen_ = true;
}

void ConsoleProgress::Finish() {
  if (!lineOpen_) return;
  fputc('\n', out_);
  fflush(out_);
  lineOpen_ = false;
  shownLength_ = 0;
}
