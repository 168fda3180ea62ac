/*
 * Turns the command line into one of four actions, publish, check, prune or make a key, and runs
 * it. ParsePublishCommand first collects the options and then decides which action they describe
 * and whether they fit together; RunPublishCommand dispatches on the result. Each action does its
 * work through another module, prints that module's report and maps it to an exit code. Results go
 * to the output stream, while errors, problems and progress go to the error stream, so that the
 * output can be redirected on its own.
 */
#include "tools/publish/publish_command.h"

#include <chrono>

#include "platform/folders.h"
#include "support/format.h"
#include "support/read_small_file.h"
#include "support/text.h"
#include "tools/common/version_text.h"
#include "tools/publish/parallel_jobs.h"
#include "tools/publish/publish_messages.h"
#include "tools/publish/release_check.h"
#include "tools/publish/signing_key_file.h"
#include "tools/publish/store_prune.h"

namespace {

constexpr int64_t kMaxVersion = 2147483647;  // the launcher keeps versions in 32 signed bits

// Accepts plain decimal digits only, without sign or spaces, and leaves *value untouched on
// failure.
bool ParseNumber(const std::string& text, int64_t max, int64_t* value) {
  // Ten digits reach at most 9999999999, which 64 bits hold easily, so the sum cannot overflow
  // before it is compared with max. 2147483648 passes here and is refused below.
  if (text.empty() || text.size() > 10) return false;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n > max) return false;
  *value = n;
  return true;
}

// Writes the progress line over itself; the padding clears what a longer line left behind.
class ProgressLine {
 public:
  ProgressLine(FILE* stream, bool enabled) : stream_(stream), enabled_(enabled), start_(std::chrono::steady_clock::now()) {}

  void Show(const JobProgress& progress) {
    if (!enabled_) return;
    // The rate is the average since the line was constructed, not the current speed: 300 MB done
    // after 10 seconds shows 30 MB per second.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    uint64_t done = progress.bytesDone.load();
    uint64_t perSecond = seconds > 0 ? (uint64_t)((double)done / seconds) : 0;
    std::string text = FormatText(publish_text::kProgress, progress.filesDone.load(), progress.filesTotal,
                                  FormatMegabytes(done), FormatMegabytes(progress.bytesTotal), FormatMegabytes(perSecond));
    fprintf(stream_, "\r%-70s", text.c_str());
    fflush(stream_);
    shown_ = true;
  }

  // Moves past the progress line so that the messages that follow on the same stream start on a
  // line of their own. Does nothing when no progress was shown, and a second call adds no second
  // newline.
  void End() {
    if (shown_) fputc('\n', stream_);
    shown_ = false;
  }

 private:
  FILE* stream_;
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
};

void PrintProblems(FILE* err, const std::vector<PathProblem>& problems) {
  for (const PathProblem& problem : problems) {
    fprintf(err, "%s\n", FormatText(publish_text::kProblemLine, problem.path, problem.reason).c_str());
  }
}

// The version of the release in a published folder, -1 without one; false when its manifest
// cannot be read.
bool PublishedVersion(const std::u16string& folder, int64_t* version, FILE* err) {
  std::string text;
  std::string error;
  std::u16string path = folder + u"\\" + kManifestName;
  // Negative means the read failed, 0 that there is no manifest, 1 that its text was read. Only
  // the middle case counts as a folder without a release.
  int read = ReadSmallFile(path, &text, &error);
  PreviousRelease previous;
  if (read < 0) fprintf(err, "%s\n", FormatText(publish_text::kCannotRead, path, error).c_str());
  if (read == 1 && !ReadPreviousRelease(text, &previous)) {
    fprintf(err, "%s\n", FormatText(publish_text::kDamagedPrevious, path).c_str());
    return false;
  }
  *version = read == 1 ? previous.manifest.version : -1;
  return read >= 0;
}

int RunPrune(const std::u16string& folder, int64_t keep, FILE* out, FILE* err) {
  std::u16string root = platform::AbsolutePath(folder);
  int64_t current = -1;
  // Without a known current version the prune must not start, since PruneStore is told which
  // release is the published one.
  if (!PublishedVersion(root, &current, err)) return kExitFailed;
  PruneReport report;
  bool done = PruneStore(root, keep, current, &report);
  // An error ends the run without a summary. Failures are listed one by one and the summary still
  // follows, with the exit code taken from done.
  if (!report.error.empty()) {
    fprintf(err, "%s\n", report.error.c_str());
    return kExitFailed;
  }
  for (const std::string& failure : report.failures) fprintf(err, "%s\n", failure.c_str());
  fprintf(out, "%s\n", PruneSummary(report).c_str());
  return done ? kExitDone : kExitFailed;
}

int RunPublish(const PublishOptions& options, int64_t pruneKeep, FILE* out, FILE* err, bool showProgress) {
  ProgressLine line(err, showProgress);
  PublishReport report;
  bool done = PublishRelease(options, [&](const JobProgress& p) { line.Show(p); }, &report);
  // Has to come before any message below, or the first one would be written onto the end of the
  // progress line.
  line.End();
  // Said whatever the outcome: a wrong --out is the likeliest reason, and worth knowing first.
  if (report.firstRelease) {
    fprintf(err, "%s\n", FormatText(publish_text::kNoPreviousRelease, options.outFolder).c_str());
  }
  // Tested before the general failure, so that a caller can tell an interrupted run from a failed
  // one by its exit code.
  if (report.interrupted) {
    fprintf(err, "%s\n", report.error.c_str());
    return kExitInterrupted;
  }
  if (!done) {
    // A failed run can carry a general error, a list of refused paths and failures of single
    // files; whichever are present are printed.
    if (!report.error.empty()) fprintf(err, "%s\n", report.error.c_str());
    if (!report.refused.empty()) {
      fprintf(err, "%s\n", publish_text::kRefusedHeader);
      PrintProblems(err, report.refused);
    }
    for (const std::string& failure : report.failures) fprintf(err, "%s\n", failure.c_str());
    return kExitFailed;
  }
  fprintf(out, "%s\n",
          FormatText(publish_text::kSummary, options.version, report.files, FormatMegabytes(report.bytes),
                     report.compressed, report.reused, report.retired)
              .c_str());
  if (report.launcherPublished) {
    fprintf(out, "%s\n",
            FormatText(publish_text::kLauncherSummary, report.launcher.version, report.launcher.file, report.launcher.size)
                .c_str());
  }
  if (!report.releaseKey.empty()) {
    fprintf(out, "%s\n", FormatText(publish_text::kSignedSummary, report.releaseKey).c_str());
  }
  fprintf(out, "%s\n",
          FormatText(publish_text::kStoreSummary, report.store.filesCut, report.store.filesReused,
                     report.store.chunksWritten, FormatMegabytes(report.store.chunkBytesWritten))
              .c_str());
  // Reached only after a successful publish, so the manifest RunPrune reads is that of the new
  // release. The exit code is then the prune's: a failed prune gives kExitFailed although the
  // release is already out.
  if (pruneKeep > 0) return RunPrune(options.outFolder, pruneKeep, out, err);
  return kExitDone;
}

// The public key alone on the output, so that "--new-key k.pem > k.pub" keeps it; the rest on
// the error stream.
int RunNewKey(const std::u16string& file, FILE* out, FILE* err) {
  std::string publicKey;
  std::string error;
  if (!MakeSigningKeyFile(platform::AbsolutePath(file), file, &publicKey, &error)) {
    fprintf(err, "%s\n", error.c_str());
    return kExitFailed;
  }
  fprintf(out, "%s\n", publicKey.c_str());
  fprintf(err, "%s\n", FormatText(publish_text::kNewKeyHint, file).c_str());
  return kExitDone;
}

// The public key of --release-key, from a file holding its 130 hex digits (as --new-key prints).
bool ReadReleaseKeyFile(const std::u16string& file, ReleaseKey* key, FILE* err) {
  std::string text;
  std::string error;
  int read = ReadSmallFile(platform::AbsolutePath(file), &text, &error);
  if (read < 0) {
    fprintf(err, "%s\n", FormatText(publish_text::kCannotRead, file, error).c_str());
    return false;
  }
  // A missing file gets the same message as one whose text is not a key; only a failed read is
  // reported with the system's reason.
  if (read == 0 || !ParseReleaseKeyText(text, key)) {
    fprintf(err, "%s\n", FormatText(publish_text::kBadReleaseKey, file).c_str());
    return false;
  }
  return true;
}

int RunCheck(const PublishCommand& command, FILE* out, FILE* err, bool showProgress) {
  ReleaseKey key;
  // The key is read before the check begins, so a wrong key file is reported at once and not after
  // a long run. Without the option, the default-constructed key is passed on.
  if (!command.releaseKeyFile.empty() && !ReadReleaseKeyFile(command.releaseKeyFile, &key, err)) return kExitFailed;
  ProgressLine line(err, showProgress);
  CheckReport report;
  CheckRelease(command.checkFolder, command.publish.jobs, [&](const JobProgress& p) { line.Show(p); }, &report, key);
  line.End();
  PrintProblems(err, report.problems);
  std::string summary = report.problems.empty()
                            ? FormatText(publish_text::kCheckAllGood, report.files)
                            : FormatText(publish_text::kCheckProblems, report.files, report.problems.size());
  fprintf(out, "%s\n", summary.c_str());
  // One problem is enough for a failing exit code, so a script need not read the summary.
  return report.problems.empty() ? kExitDone : kExitFailed;
}

}  // namespace

// Expects a fresh *out and an empty *error: the checks after the loop return error->empty(), so
// text left from an earlier call would count as a failure.
bool ParsePublishCommand(const std::vector<std::string>& arguments, PublishCommand* out, std::string* error) {
  // Presence is kept apart from the value because 0 is an accepted version and could not be told
  // from an option that was not given.
  bool haveVersion = false;
  bool haveLauncherVersion = false;
  bool haveOther = false;  // any option that --check does not take
  bool haveJobs = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    // An option handled further down must also be listed here, or it is refused as unknown before
    // its branch is reached.
    bool known = option == "--game" || option == "--out" || option == "--version" || option == "--launcher" ||
                 option == "--launcher-version" || option == "--exclude" || option == "--jobs" || option == "--check" ||
                 option == "--sign-key" || option == "--new-key" || option == "--release-key" ||
                 option == "--prune";
    // The one option without a value, so it is handled before the next argument is taken.
    if (option == "--force") {
      out->publish.force = true;
      haveOther = true;
      continue;
    }
    if (!known) {
      *error = FormatText(publish_text::kUnknownOption, option);
      return false;
    }
    if (i + 1 >= arguments.size()) {
      *error = FormatText(publish_text::kMissingValue, option);
      return false;
    }
    // The next argument is taken as it stands, even if it begins with dashes, and the index moves
    // past it.
    const std::string& value = arguments[++i];
    int64_t number = 0;
    bool numeric = option == "--version" || option == "--launcher-version" || option == "--jobs" || option == "--prune";
    // Keeping no release at all would take the chunks of the one players read.
    if (numeric && (!ParseNumber(value, option == "--jobs" ? kMaxJobs : kMaxVersion, &number) ||
                    (option == "--prune" && number < 1))) {
      *error = FormatText(publish_text::kBadNumber, option, value);
      return false;
    }
    // Not counted in haveOther, since pruning may follow a publish or stand with --out alone. The
    // check mode tests pruneKeep itself.
    if (option == "--prune") {
      out->pruneKeep = number;
      continue;
    }
    if (option == "--check") {
      out->check = true;
      out->checkFolder = Utf8ToWide(value);
      continue;
    }
    if (option == "--jobs") {
      out->publish.jobs = (int)number;
      // Has a flag of its own because --jobs is allowed with --check but not with --new-key.
      haveJobs = true;
      continue;
    }
    if (option == "--release-key") {
      out->releaseKeyFile = Utf8ToWide(value);
      continue;
    }
    if (option == "--new-key") {
      out->newKeyFile = Utf8ToWide(value);
      continue;
    }
    // What gets this far belongs to publishing. A repeated option replaces the earlier value,
    // except --exclude, which adds a pattern each time.
    haveOther = true;
    if (option == "--sign-key") out->publish.signingKeyFile = Utf8ToWide(value);
    if (option == "--game") out->publish.gameFolder = Utf8ToWide(value);
    if (option == "--out") out->publish.outFolder = Utf8ToWide(value);
    if (option == "--launcher") out->publish.launcherFile = Utf8ToWide(value);
    if (option == "--exclude") out->publish.excludes.push_back(value);
    if (option == "--version") {
      out->publish.version = number;
      haveVersion = true;
    }
    if (option == "--launcher-version") {
      out->publish.launcherVersion = number;
      haveLauncherVersion = true;
    }
  }
  // The special modes are settled before the publish requirements, which would otherwise demand
  // --game and --version of them.
  if (!out->newKeyFile.empty()) {
    if (haveOther || haveJobs || out->check || !out->releaseKeyFile.empty()) *error = publish_text::kNewKeyAlone;
    return error->empty();
  }
  if (out->check) {
    if (haveOther || out->pruneKeep > 0) *error = publish_text::kCheckAlone;
    return error->empty();
  }
  // --out and --prune alone: a prune and nothing else.
  if (out->pruneKeep > 0 && out->publish.gameFolder.empty() && !haveVersion && out->publish.launcherFile.empty() &&
      !haveLauncherVersion && out->publish.excludes.empty() && !out->publish.force) {
    out->pruneOnly = true;
    if (out->publish.outFolder.empty()) *error = publish_text::kPruneAlone;
    return error->empty();
  }
  // The check mode has already returned, so a release key still present here has nothing to
  // verify.
  if (!out->releaseKeyFile.empty()) {
    *error = publish_text::kReleaseKeyWithCheck;
    return false;
  }
  // Only the first fault in the chain is reported. The last test catches a launcher file and
  // launcher version given one without the other: with only the file, both sides are false; with
  // only the version, both are true. With both or neither the sides differ and the command passes.
  if (out->publish.gameFolder.empty()) *error = publish_text::kMissingGame;
  else if (out->publish.outFolder.empty()) *error = publish_text::kMissingOut;
  else if (!haveVersion) *error = publish_text::kMissingVersion;
  else if (out->publish.launcherFile.empty() == haveLauncherVersion) *error = publish_text::kLauncherPair;
  return error->empty();
}

int RunPublishCommand(const std::vector<std::string>& arguments, FILE* out, FILE* err, bool showProgress,
                      InterruptHooks interrupts) {
  if (arguments.size() == 1 && arguments[0] == "--help") {
    fputs(publish_text::kUsage, out);
    fputs(publish_text::kHelpDetails, out);
    return kExitDone;
  }
  // Alone, --version asks for the program's; with a number it is the release's.
  if (arguments.size() == 1 && arguments[0] == "--version") {
    fputs(VersionText("corvane-publish").c_str(), out);
    return kExitDone;
  }
  PublishCommand command;
  std::string error;
  // A command that cannot be understood prints its reason followed by the usage, and has an exit
  // code separate from work that failed.
  if (!ParsePublishCommand(arguments, &command, &error)) {
    fprintf(err, "%s\n%s", error.c_str(), publish_text::kUsage);
    return kExitUsage;
  }
  // The same precedence as in the parser: new key, check, prune alone, then publish.
  if (!command.newKeyFile.empty()) return RunNewKey(command.newKeyFile, out, err);
  if (command.check) return RunCheck(command, out, err, showProgress);
  if (command.pruneOnly) return RunPrune(command.publish.outFolder, command.pruneKeep, out, err);
  // Watching starts only for a publish, the one action here that is handed a function to ask
  // whether to stop. Either hook may be null; a null watch is skipped.
  if (interrupts.watch) interrupts.watch();
  command.publish.stopRequested = interrupts.requested;
  return RunPublish(command.publish, command.pruneKeep, out, err, showProgress);
}
