// The viewer's attachment work: the download of a shown thread's attachments with its images put
// into the page, and the saves of a thread's or a message's attachments into a folder (the
// Downloads folder unless given), the last copy revealed. Saves run on a queue of their own
// that renders do not cancel, so a selection change never drops one.
#include "Viewer/Detail/VLMDetailFullWebViewController.h"

#include "Core/Logging/VLMLog.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Viewer/Detail/VLMDetailStoreRead.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"

#include <exception>

// Page images and saves share one shape: a reference is resolved in a store read, services_ makes
// the download operation, and its completion hops to the main queue, holding the viewer weakly.
// The page path runs on attachment_detail_queue and needs a last_render with a url; its calls wait
// in waiting_attachment_calls until show_waiting_attachments. The save path goes through
// export_completion and queue_export, then reads the attachments again and copies them in
// export_attachments_to_disk.
void VLMDetailFullWebViewController::fetch_page_attachments(const VLMThreadRef& thread_ref, bool, bool) {
  if (!thread_ref || !last_render || !last_render->url) return;
  // Fixed now, because last_render may belong to another page by the time the download ends.
  const std::filesystem::path page_folder = last_render->url->parent_path();
  std::weak_ptr<VLMDetailFullWebViewController> weak = self();
  VLMAttachmentManager::Completion completion = [weak, page_folder](
                                                    const std::optional<VLMAttachmentManager::AttachmentList>& attachments,
                                                    const std::optional<VLMError>& error) {
    // Whatever thread the completion comes on, the viewer's state and the page are touched from
    // the main queue.
    nova::DispatchQueue::main()->async([weak, page_folder, attachments, error] {
      if (auto viewer = weak.lock()) viewer->set_page_attachments(attachments, error, page_folder);
    });
  };
  const VLMOperationPtr operation = viewer_read<VLMOperationPtr>(
      [&](nova::data::Transaction& t) -> VLMOperationPtr {
        // A thread that this transaction no longer finds gives a null operation, which is logged
        // below instead of queued.
        VLMThread thread = thread_ref.in(t);
        return thread ? services_.thread_attachments_op(thread, completion) : nullptr;
      },
      nullptr);
  if (!operation) {
    log_error("fetch_detail_thread_attachments_op missing op");
    return;
  }
  attachment_detail_queue.add_operation(operation);
}

void VLMDetailFullWebViewController::set_page_attachments(
    const std::optional<VLMAttachmentManager::AttachmentList>& attachments, const std::optional<VLMError>& error,
    const std::filesystem::path& page_folder) {
  if (error) {
    log_error("error get attachment " + error->text());
    return;
  }
  if (!attachments || attachments->empty()) return;
  // The selection may have moved on while the download ran, and images of another thread must not
  // reach the shown page. The first attachment's thread stands for the whole list, which was
  // fetched for one thread.
  const auto& first = attachments->front();
  const std::string shown_thread = first && first->message && first->message->thread ? first->message->thread->zguid : "";
  if (!last_thread_zguid || *last_thread_zguid != shown_thread) return;
  for (const auto& attachment : *attachments) {
    if (!attachment || attachment->downloaded != 1 || attachment->is_image != 1) continue;
    // The copy is made before the call, so the page is not given a path with no file behind it. A
    // failed copy skips this image only.
    if (!VLMHtmlRenderUtility::copy_image_attach(*attachment, page_folder.string())) continue;
    const std::string message_zguid = attachment->message ? attachment->message->zguid : "";
    // The copy lies in the attachment's own folder beside the page, under its safe name; the
    // page takes that relative path, not the bare name.
    show_page_attachment(nlohmann::json{{"message_guid", VLMHtmlRenderUtility::page_id(message_zguid)},
                                        {"attach_guid", VLMHtmlRenderUtility::page_id(attachment->zguid)},
                                        {"name", attachment->name},
                                        {"path", VLMHtmlRenderUtility::page_copy_path(attachment->zguid, attachment->name)}});
  }
}

void VLMDetailFullWebViewController::show_page_attachment(nlohmann::json argument) {
  // A download can end before the page it belongs to has loaded: a call then would find no
  // page function, and the image would keep its spinner.
  if (!page_ready) {
    waiting_attachment_calls.push_back(std::move(argument));
    return;
  }
  js_execute("vlm_set_attachment", argument);
}

void VLMDetailFullWebViewController::show_waiting_attachments() {
  // Set before the loop: otherwise show_page_attachment would put each argument straight back into
  // the waiting list.
  page_ready = true;
  std::vector<nlohmann::json> waiting;
  // The swap empties the member first, so each waiting call is sent once, in the order it came,
  // and a later run does not repeat it.
  waiting.swap(waiting_attachment_calls);
  for (nlohmann::json& argument : waiting) show_page_attachment(std::move(argument));
}

// ---- Saves ----

void VLMDetailFullWebViewController::queue_export(const VLMOperationPtr& operation, const char* missing_line) {
  // Null means that the thread or message was not found; missing_line tells the log which save it
  // was.
  if (!operation) {
    log_error(missing_line);
    return;
  }
  attachment_export_queue.add_operation(operation);
}

// Builds the completion both kinds of save share. It ignores the list it is handed; after a
// download without error it runs the reader in a new store read and passes the result on for
// copying. error_line is kept as a bare pointer, so it must outlive the operation, as the string
// literals passed in this code do.
VLMAttachmentManager::Completion VLMDetailFullWebViewController::export_completion(
    const char* error_line, AttachmentReader reader, std::optional<std::filesystem::path> folder) {
  std::weak_ptr<VLMDetailFullWebViewController> weak = self();
  return [weak, error_line, reader = std::move(reader), folder = std::move(folder)](
             const std::optional<VLMAttachmentManager::AttachmentList>&, const std::optional<VLMError>& error) {
    if (error) {
      log_error(std::string(error_line) + error->text());
      return;
    }
    // The attachments are read again on the main queue: the download stored what it fetched.
    nova::DispatchQueue::main()->async([weak, reader, folder, error_line] {
      // The viewer or the store can be gone when the main queue gets here; the save then ends
      // without a log line.
      auto viewer = weak.lock();
      if (!viewer) return;
      auto stack = nova::data::Stack::default_stack();
      if (!stack) return;
      try {
        stack->perform_read([&](nova::data::Transaction& t) {
          // Copying happens inside the read, while the transaction the attachments came from is
          // still open.
          viewer->export_attachments_to_disk(folder, reader(t));
          return 0;
        });
      } catch (const std::exception& failure) {
        // Failures of the read and of the copying both end here, so neither escapes into the main
        // queue.
        log_error(std::string(error_line) + failure.what());
      }
    });
  };
}

// Without a folder, export_attachments_to_disk falls back to the one services_ names.
void VLMDetailFullWebViewController::fetch_detail_thread_attachments_op(const VLMShadowRef<VLMThread>& thread) {
  fetch_detail_thread_attachments_op(thread, std::nullopt);
}

// Resolves the thread twice, in separate transactions: first to make the download operation, then
// in the reader once the download has ended. Only the reference is carried between them, not the
// VLMThread.
void VLMDetailFullWebViewController::fetch_detail_thread_attachments_op(const VLMShadowRef<VLMThread>& thread_ref,
                                                                        const std::optional<std::filesystem::path>& folder) {
  auto completion = export_completion(
      "error export_thread_attachments ",
      [thread_ref](nova::data::Transaction& t) {
        VLMThread thread = thread_ref.in(t);
        // A thread deleted while the download ran gives an empty list, so nothing is copied or
        // revealed.
        return thread ? VLMThreadUtility::get_attachments(thread, 0, 0) : std::vector<VLMAttachment>();
      },
      folder);
  const VLMOperationPtr operation = viewer_read<VLMOperationPtr>(
      [&](nova::data::Transaction& t) -> VLMOperationPtr {
        VLMThread thread = thread_ref.in(t);
        return thread ? services_.thread_attachments_op(thread, completion) : nullptr;
      },
      nullptr);
  queue_export(operation, "fetch_detail_thread_attachments_op missing op");
}

// Takes the same course as the save of a thread, for one message. A message missing at the start
// is logged by queue_export; one that disappears during the download yields an empty list and no
// log line.
void VLMDetailFullWebViewController::fetch_detail_message_attachments_op(
    const VLMShadowRef<VLMMessage>& message_ref, const std::optional<std::filesystem::path>& folder) {
  auto completion = export_completion(
      "error export_message_attachments ",
      [message_ref](nova::data::Transaction& t) {
        VLMMessage message = message_ref.in(t);
        return message ? VLMMessageUtility::filter_attachments(message, 0, 0) : std::vector<VLMAttachment>();
      },
      folder);
  const VLMOperationPtr operation = viewer_read<VLMOperationPtr>(
      [&](nova::data::Transaction& t) -> VLMOperationPtr {
        VLMMessage message = message_ref.in(t);
        return message ? services_.message_attachments_op(message, completion) : nullptr;
      },
      nullptr);
  queue_export(operation, "fetch_detail_message_attachments_op missing op");
}

// Copies in list order and passes over what it cannot copy. Of three attachments where the second
// is not downloaded and the third has no usable copy, the first is the one revealed.
void VLMDetailFullWebViewController::export_attachments_to_disk(const std::optional<std::filesystem::path>& folder,
                                                                const std::vector<VLMAttachment>& attachments) {
  // A given folder wins; the services are asked only without one, and may have no answer either.
  const std::optional<std::filesystem::path> target = folder ? folder : services_.downloads_folder();
  if (!target) {
    log_error("error export_attachments_to_disk missing path");
    return;
  }
  std::optional<std::filesystem::path> last;
  for (const VLMAttachment& attachment : attachments) {
    if (attachment.downloaded() == 0 || !attachment.name()) continue;
    std::filesystem::path source;
    try {
      // Finding the path can throw; catching it inside the loop costs this attachment alone, not
      // the rest of the save.
      source = VLMPathUtility::get_attachment_path(attachment);
    } catch (const std::exception&) {
      continue;
    }
    // The copy's name is reduced to one safe file name inside the folder.
    if (auto copy = VLMAttachmentUtility::create_attachment_path(source, attachment.name(), target)) last = copy;
  }
  // Set only by a copy that succeeded, so nothing is revealed when all were skipped, and a save of
  // many files reveals once.
  if (last) services_.reveal(*last);
}
