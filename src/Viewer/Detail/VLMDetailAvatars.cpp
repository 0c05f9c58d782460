// Senders' avatars in the viewer's page: asked by the page per message, set again when a new
// picture of a sender arrived, each copied into the render folder's "Icons" folder and named to
// the page by a path relative to it.
#include "Viewer/Detail/VLMDetailFullWebViewController.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Viewer/Detail/VLMDetailStoreRead.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"

#include <system_error>

namespace {

// Copies what an avatar request needs out of the store into plain values, so that no store object
// is used after the read. load_icon asks for one message; detail_icon_changed goes through
// set_icons_for_mail for the shown thread's messages from one address. Both hand the answer to
// set_icon, which copies the picture and calls the page by the message's page id. The viewer is
// held weakly, so an answer arriving after it has gone is dropped.
struct Sender {
  std::string page_id;
  std::string mail;
  std::string name;
};

std::optional<Sender> sender_of(const VLMMessage& message) {
  VLMAddress from = message.from();
  // Without a sender or an address there is nothing to ask for; a missing name is allowed and
  // becomes the empty text.
  if (!from || !from.mail()) return std::nullopt;
  return Sender{VLMHtmlRenderUtility::page_id(message.zguid()), *from.mail(), from.fullName().value_or("")};
}

}  // namespace

void VLMDetailFullWebViewController::load_icon(const VLMShadowRef<VLMMessage>& message, bool fetch) {
  const auto sender = viewer_read<std::optional<Sender>>(
      [&](nova::data::Transaction& t) -> std::optional<Sender> {
        VLMMessage found = message.in(t);
        return found ? sender_of(found) : std::nullopt;
      },
      std::nullopt);
  if (!sender) return;
  std::weak_ptr<VLMDetailFullWebViewController> weak = self();
  services_.get_icon(sender->mail, sender->name, fetch,
                     [weak, id = sender->page_id](VLMGetIconResultPtr answer) { set_icon(answer, id, weak); });
}

void VLMDetailFullWebViewController::detail_icon_changed(const nova::Notification& notification) {
  const std::string* mail = notification.value<std::string>("mail");
  if (!mail) return;
  if (nova::is_main_thread()) {
    set_icons_for_mail(*mail);
    return;
  }
  std::weak_ptr<VLMDetailFullWebViewController> weak = self();
  // The address is copied into the lambda: the pointer leads into the notification, which may be
  // gone when the main queue runs this.
  nova::DispatchQueue::main()->async([weak, mail = *mail] {
    if (auto viewer = weak.lock()) viewer->set_icons_for_mail(mail);
  });
}

// Asks once per matching message, not once per address, because the page sets icons by message:
// three of five messages from this sender make three requests. The address must match exactly,
// including case.
void VLMDetailFullWebViewController::set_icons_for_mail(const std::string& mail) {
  if (!last_thread_ref) return;
  const auto senders = viewer_read<std::vector<Sender>>(
      [&](nova::data::Transaction& t) {
        std::vector<Sender> found;
        VLMThread thread = last_thread_ref.in(t);
        if (!thread) return found;
        for (const VLMMessage& message : VLMThreadUtility::get_messages(thread)) {
          auto sender = sender_of(message);
          if (sender && sender->mail == mail) found.push_back(*sender);
        }
        return found;
      },
      std::vector<Sender>());
  std::weak_ptr<VLMDetailFullWebViewController> weak = self();
  for (const Sender& sender : senders) {
    services_.get_icon(sender.mail, sender.name, false,
                       [weak, id = sender.page_id](VLMGetIconResultPtr answer) { set_icon(answer, id, weak); });
  }
}

void VLMDetailFullWebViewController::set_icon(const VLMGetIconResultPtr& answer, const std::string& page_id,
                                              const std::weak_ptr<VLMDetailFullWebViewController>& viewer) {
  // The avatar manager answers on its own queue: the page is called from the main queue, where
  // the current view is read and changed.
  nova::DispatchQueue::main()->async([answer, page_id, viewer] {
    auto self = viewer.lock();
    // An answer without a picture leaves the page's icon as it is.
    if (!self || !answer || !answer->ir_path) return;
    const auto folder = self->services_.icon_folder();
    if (!folder) return;
    const std::filesystem::path copy = *folder / answer->ir_path->filename();
    std::error_code error;
    // The copy keeps the source's file name, and a file already there under that name is used
    // without comparing contents. A picture is thus copied once, however many messages show it.
    if (!std::filesystem::exists(copy, error)) {
      std::filesystem::create_directories(*folder, error);
      std::filesystem::copy_file(*answer->ir_path, copy, error);
      // copy_file overwrites the error of create_directories, so a folder that could not be made
      // shows up here as a failed copy.
      if (error) {
        log_error("cannot manage_icon " + error.message());
        return;
      }
    }
    // "a1.png" is sent as "../Icons/a1.png". The folder name is fixed in this text, so
    // icon_folder() must answer a folder called "Icons" beside the page's own folder.
    self->js_execute("vlm_set_icon", nlohmann::json{{"icon_path", "../Icons/" + copy.filename().string()},
                                                   {"message_zguid", page_id}});
  });
}
