/*
 * Turns an entry or a separator into the two texts an update may need, runs the update under a
 * retry policy and translates its outcome. Messages are shown from inside the update through the
 * policy's callback, so a box can appear for each failed attempt before the outcome is returned.
 */
#include "photoindex/index_page.h"

#include "common/texts.h"
#include "photoindex/index_lines.h"
#include "photoindex/index_update.h"

namespace tovrex {
namespace {

void ShowStop(MessageSink& messages, const std::string& text) {
  messages.Show(BoxOf(text, MessageIcon::Stop));
}

IndexOutcome OutcomeOf(IndexUpdateOutcome update) {
  switch (update) {
    case IndexUpdateOutcome::Done:
      return IndexOutcome::Added;
    case IndexUpdateOutcome::NoBodyLine:
      return IndexOutcome::NoBodyLine;
    case IndexUpdateOutcome::Refused:
      return IndexOutcome::Refused;
    // Leaves the switch to share the Failed result below.
    case IndexUpdateOutcome::GivenUp:
      break;
  }
  return IndexOutcome::Failed;
}

}  // namespace

IndexOutcome AddIndexEntry(const std::string& outputFolder, const std::string& outputFileName,
                           const std::optional<PictureRecord>& record, MessageSink& messages) {
  const std::string line = IndexEntryLine(outputFileName, record);
  // The first text goes into an existing page, the second is the whole page when the folder has
  // none.
  const IndexChange change{line + "\r\n", NewIndexPage(line)};
  IndexUpdatePolicy policy;
  policy.attemptsPerStep = kIndexEntryAttempts;
  policy.reportFailure = [&](int n) { ShowStop(messages, IndexEntryErrorMessage(n)); };
  return OutcomeOf(UpdateIndexPage(outputFolder, change, policy));
}

IndexOutcome AddIndexSeparator(const std::string& outputFolder, Clock& clock,
                               MessageSink& messages) {
  const std::string line = IndexSeparatorLine(clock.Now());
  // The leading CR LF leaves an empty line above the separator on an existing page; a new page
  // does without it.
  const IndexChange change{"\r\n" + line + "\r\n", NewIndexPage(line)};
  IndexUpdatePolicy policy;
  // One attempt for each step, but putting the previous page back is a step too and can show a
  // second message.
  policy.attemptsPerStep = 1;
  policy.reportFailure = [&](int n) { ShowStop(messages, IndexSeparatorErrorMessage(n)); };
  return OutcomeOf(UpdateIndexPage(outputFolder, change, policy));
}

}  // namespace tovrex
