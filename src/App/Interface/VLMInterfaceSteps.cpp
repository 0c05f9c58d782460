// The cases of the interface dispatcher that start operations or read several entities: showing
// and selecting a message, adding a sender to the address book, printing, the sender's avatar and
// the message's attachment folder.
#include "App/Interface/VLMInterface.h"

#include "Actions/Operations/VLMShowSelectMessageOperation.h"
#include "Contacts/Import/VLMContactAddressBook.h"
#include "Contacts/Import/VLMContactAppleAddOperation.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <algorithm>
#include <system_error>

using nova::data::Transaction;

// The request's fields are copied into the operation, so it does not depend on the request once
// queued. account_manager_ is passed as stored, which means null when the dispatcher relies on the
// shared manager.
void VLMInterface::show_select_message(const VLMRunActionInfo& info) {
  auto show = std::make_shared<VLMShowSelectMessageOperation>();
  show->zguid_message = info.zguid_message;
  show->gmail_message_id = info.gmail_message_id;
  show->gmail_message_mail = info.gmail_message_mail;
  show->account_manager = account_manager_;
  interface_queue.add_operation(show);
}

void VLMInterface::add_to_address_book(const VLMRunActionInfo& info) {
  const auto [mail, name] = first_address(info);
  auto add = std::make_shared<VLMContactAppleAddOperation>();
  add->contact_name = name;
  add->contact_mail = mail;
  add->defaults = contacts_defaults;
  // Held weakly, so a queued operation does not keep the effects object alive; if it is gone by
  // then, the outcome is dropped.
  std::weak_ptr<VLMInterfaceEffects> shown = effects;
  // The defaults pointer is captured raw, so the object behind it must outlive the operation.
  add->set_complete_block([shown, mail = mail, defaults = contacts_defaults](VLMBaseOperation& operation) {
    const std::optional<VLMError> error = operation.error();
    // Off the main thread: the desktop's contacts application shows the person when it can.
    const bool shown_by_desktop = !error && vlm_show_in_desktop_contacts(defaults, mail);
    // Effects may be used on the main thread only. Of three outcomes two act here: an error gives
    // an alert, and a person the desktop could not show opens the contacts window. If the desktop
    // did show the person, nothing more happens.
    nova::DispatchQueue::main()->async([shown, mail, error, shown_by_desktop] {
      auto desktop = shown.lock();
      if (!desktop) return;
      if (error) desktop->present_error(*error);
      else if (!shown_by_desktop) desktop->open_contacts_window(mail);
    });
  });
  interface_queue.add_operation(add);
}

void VLMInterface::show_apple_contact(const std::string& mail) { effects->open_contacts_window(mail); }

// The first non-empty source wins: the request's threads, its messages, the selected threads, then
// the viewer's selected message. A request with two threads and a message prints only the first
// thread. The chain looks at whether a list is empty, not whether its first reference is set, so
// an unset first reference prints nothing instead of trying the next source.
void VLMInterface::print(const VLMRunActionInfo& info) {
  VLMShadowRef<VLMThread> thread;
  VLMShadowRef<VLMMessage> message;
  if (info.threads && !info.threads->empty()) thread = info.threads->front();
  else if (info.messages && !info.messages->empty()) message = info.messages->front();
  else if (!account_manager().my_selected_threads.empty()) thread = account_manager().my_selected_threads.front();
  else if (body_delegate) message = body_delegate->selected_messagex();
  if (thread) print_item(thread, {});
  else if (message) print_item({}, message);
}

// Callers fill one reference and leave the other empty. A printer that returns no operation is
// treated like no printer: a log line and no alert.
void VLMInterface::print_item(const VLMShadowRef<VLMThread>& thread, const VLMShadowRef<VLMMessage>& message) {
  VLMOperationPtr operation =
      printer ? printer->make_print_operation(thread, message, account_manager().my_selected_folder) : nullptr;
  if (!operation) {
    ::log_verbose("print_item no printer");
    return;
  }
  std::weak_ptr<VLMInterfaceEffects> shown = effects;
  operation->set_complete_block([shown](VLMBaseOperation& finished) {
    const std::optional<VLMError> error = finished.error();
    // Success is silent; only an error is worth the hop to the main thread.
    if (!error) return;
    nova::DispatchQueue::main()->async([shown, error] {
      if (auto desktop = shown.lock()) desktop->present_error(*error);
    });
  });
  interface_queue.add_operation(operation);
}

void VLMInterface::fetch_icon() {
  if (!body_delegate) return;
  auto current = stack();
  if (!current) return;
  const auto sender = nova::data::ReadContext(current).read([&](Transaction& t) -> std::optional<std::pair<std::string, std::string>> {
    VLMMessage message = body_delegate->selected_messagex().in(t);
    // Without a selected message, the first message that the viewer's last thread has in the
    // selected folder stands in for it. Both the thread and the folder must resolve for that.
    if (!message) {
      VLMThread thread = body_delegate->last_thread().in(t);
      VLMFolder folder = account_manager().my_selected_folder.in(t);
      if (thread && folder) {
        const auto messages = VLMThreadUtility::get_folder_messages(thread, folder);
        if (!messages.empty()) message = messages.front();
      }
    }
    if (!message) return std::nullopt;
    VLMAddress from = message.from();
    // A sender without a mail ends the lookup, while one without a name goes on with an empty
    // name.
    if (!from || !from.mail() || from.mail()->empty()) return std::nullopt;
    return std::make_pair(*from.mail(), from.fullName().value_or(""));
  });
  if (sender) effects->fetch_icon(sender->first, sender->second);
}

void VLMInterface::show_message_folder(const VLMRunActionInfo& info) {
  if (!info.messages || info.messages->empty()) return;
  auto current = stack();
  if (!current) return;
  // The directory iterator throws, for example when the path is a plain file or cannot be read;
  // the catch turns that into a log line.
  try {
    const auto path = nova::data::ReadContext(current).read([&](Transaction& t) -> std::optional<std::filesystem::path> {
      VLMMessage message = info.messages->front().in(t);
      if (!message) return std::nullopt;
      return VLMPathUtility::get_message_path(message, false);
    });
    // This overload of exists reports failure through the code instead of throwing, so a path that
    // cannot be checked ends quietly, like one that does not exist.
    std::error_code missing;
    if (!path || !std::filesystem::exists(*path, missing)) return;
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(*path)) entries.push_back(entry.path());
    // Directory order is unspecified, so sorting makes the choice repeatable: with b.pdf and
    // a.png, a.png is revealed. An empty folder is revealed itself.
    std::sort(entries.begin(), entries.end());
    effects->reveal_file(entries.empty() ? *path : entries.front());
  } catch (const std::exception& error) {
    ::log_error(std::string("show_message_folder ") + error.what());
  }
}
