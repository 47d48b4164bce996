/*
 * Picks a run's closing message by testing the summary's counts in a fixed order; the first test
 * that matches decides.
 */
#include "transfer/finish_message.h"

namespace tovrex {

std::optional<FinishMessage> FinishMessageOf(const RunSummary& summary) {
  if (summary.result) return std::nullopt;
  if (summary.copied == 0) {
    // Chosen pictures were there, and none of them was written.
    if (summary.skippedNoRoom > 0) {
      return FinishMessage{TextId::NothingCopiedNoRoom, MessageIcon::Exclamation};
    }
    // One picture gone from the camera rules this text out: with 3 already there and 1 not on
    // camera, picturesLeft decides below.
    if (summary.alreadyThere > 0 && summary.notOnCamera == 0) {
      return FinishMessage{TextId::EveryPictureInFolder, MessageIcon::Information};
    }
  }
  if (summary.picturesLeft == 0) {
    return FinishMessage{TextId::FinishedAll, MessageIcon::Information};
  }
  if (summary.mode == CopyMode::Selective) {
    return FinishMessage{TextId::FinishedSelection, MessageIcon::Information};
  }
  return std::nullopt;
}

}  // namespace tovrex
