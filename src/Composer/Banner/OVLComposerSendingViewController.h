// The sending banner the composer gives the message list in place of the list's own: the start
// of the subject of the message being sent and its upload progress ("Weekly report f... 40%"),
// and a "Cancel" button that stops the send. The list binds it to each send when the send
// starts its wait and unbinds it when the send ends; while bound, the send's upload reports
// its progress here (from any thread; the label is written on the main queue).
#pragma once

#include "List/MessageList/OVLSendingViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class OVLComposerSendingViewController : public OVLSendingViewController {
 public:
  // Subjects of this many characters or more are cut to one less, followed by "...".
  static constexpr long subject_cut = 16;
  static constexpr double font_size = 14;
  static constexpr const char* font_name = "SFProDisplay-Regular";

  // The two parts of the banner (the list's fields under the banner's names).
  const std::shared_ptr<OVLLabelView>& empty_label() const { return sending_label; }
  const std::shared_ptr<OVLButtonView>& empty_btn() const { return cancel_btn; }

  // The label's text: the subject (cut), then one space and the percentage when there is one.
  static std::string label_text(const std::string& subject, std::optional<double> percent);

  void view_did_load(const std::shared_ptr<OVLViewControllerView>& view) override;

  // The previous send loses its progress block; the new one (if any) reports to this banner;
  // the label shows the new send's subject.
  void set_action_shadow(std::shared_ptr<VLMActionShadow> shadow) override;
  // The label for the bound send with that percentage (none: the subject alone).
  void set_upload_progress(std::optional<double> percent) override;
  // From any thread: bytes sent of bytes expected; a report with a 0 in it is ignored.
  void set_progress(std::uint64_t sent, std::uint64_t expected);

 private:
  std::string bound_subject() const;
  Measures measures() const override;
};
