// What the compose commands need of the composer and of the attachment manager, installed by
// those subsystems at start-up: the opening parameters of a composer (VLMComposerInfo, with the
// parameters of a custom composer in VLMComposerInfoBag), the launcher that creates the draft
// and opens its composer, and the fetch of a message's attachments. Without a launcher the
// compose commands are logged and dropped; without an attachment fetcher the composer opens
// without fetching.
#pragma once

#include "Actions/Records/VLMComposerAddress.h"
#include "Actions/Records/VLMComposerAttachment.h"
#include "Core/Errors/VLMError.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What a caller hands in for a custom composer (compose_custom). The recipients and
// attachments are given either as composer values (ci_to … ci_attachments, custom_html,
// custom_subject) or, by openers that only have texts (links, files), as mail addresses, file
// paths, a text and a subject; the composer takes both, the composer values first.
class VLMComposerInfoBag {
 public:
  std::vector<VLMComposerAddress> ci_to, ci_cc, ci_bcc;
  std::vector<VLMComposerAttachment> ci_attachments;
  std::optional<std::string> custom_html;
  std::optional<std::string> custom_subject;

  std::vector<std::string> to, cc, bcc;  // mail addresses without names
  std::vector<std::string> attachments;  // file paths
  std::optional<std::string> text;       // HTML, when custom_html is absent
  std::optional<std::string> subject;    // when custom_subject is absent
};

// The opening parameters of a composer.
struct VLMComposerInfo {
  VLMShadowRef<VLMFolder> selected_folder;
  VLMShadowRef<VLMMessage> reply_message;    // answered or forwarded
  VLMShadowRef<VLMMessage> editing_message;  // an existing draft opened for editing
  composer_style style = composer_style::html;
  composer_status status = composer_status::draft;
  composer_type type = composer_type::new_message;
  std::vector<VLMComposerAddress> to, cc, bcc;
  std::vector<VLMComposerAttachment> attachments;
  std::optional<std::string> custom_html;
  std::optional<std::string> custom_subject;
  // Set by the making of the draft: the names of the attachments of the answered, forwarded or
  // re-opened synced message that the draft should carry but could not, as they were not
  // downloaded.
  std::vector<std::string> missing_attachments;

  // The defaults: no folder or message, html, draft, new, no recipients or attachments.
  static VLMComposerInfo init() { return VLMComposerInfo(); }
  // Type custom in the folder, with the bag's recipients, attachments (files given by path came
  // with the message and are not inline), HTML and subject; a default bag stands for no bag.
  static VLMComposerInfo init_custom(VLMShadowRef<VLMFolder> folder, const VLMComposerInfoBag& bag);
};

// The composer's side; called on the main thread.
class VLMComposerLauncher {
 public:
  enum class draft_shown { none, brought_forward, without_window };
  using View = std::shared_ptr<void>;

  virtual ~VLMComposerLauncher() = default;
  // Creates a new local draft from the parameters on the composer queue and opens its composer
  // once it exists (a failure is shown by the composer).
  virtual void launch_composer(const VLMComposerInfo& info) = 0;
  // Shows the attachments-fetching view in a window of its own (after the presenter's delay).
  virtual View show_fetching_view() = 0;
  // Closes the fetching view, then runs the continuation.
  virtual void delay_then_continue(const View& view, std::function<void()> continuation) = 0;
  // The first composer whose draft has that zguid or answers the message of that zguid: brought
  // to the front when it has a window.
  virtual draft_shown bring_forward_composer_of(const std::string& zguid) = 0;
  // How many composer saves are queued and not yet committed to the store; quitting waits for
  // none before the store is drained.
  virtual int pending_composer_saves() const { return 0; }

  static std::shared_ptr<VLMComposerLauncher> shared();
  static void install(std::shared_ptr<VLMComposerLauncher> launcher);
};

// The attachment manager's fetch of a message's attachments.
class VLMAttachmentFetcher {
 public:
  using Completion = std::function<void(const std::optional<VLMError>& error)>;

  virtual ~VLMAttachmentFetcher() = default;
  // Downloads the message's attachments through the attachment manager, on a queue of the
  // compose commands' own (the application's activation changes do not cancel it). The
  // completion is called exactly once, on any thread: with the error when the download failed
  // or could not be started, else with none.
  virtual void fetch_message_attachments(const VLMShadowRef<VLMMessage>& message, Completion completion) = 0;

  static std::shared_ptr<VLMAttachmentFetcher> shared();
  static void install(std::shared_ptr<VLMAttachmentFetcher> fetcher);
};
