// The commands of the viewer's page: one table tried in order (the first key present decides),
// the requests they hand to the action manager, the message and address menus over the page,
// and the watch of the shown thread once its page is ready.
#include "Viewer/Detail/VLMDetailFullWebViewController.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "Actions/Manager/VLMComposerLauncher.h"
#include "Actions/Menus/VLMActionMenuItems.h"
#include "Actions/Menus/VLMActionMenus.h"
#include "Shell/Menus/VLMMenuSections.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Data/Stack.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Viewer/Detail/VLMDetailPageStack.h"
#include "Viewer/Detail/VLMDetailStoreRead.h"

#include <gtkmm/popovermenu.h>

#include <algorithm>

namespace {

// A page id back to the zguid it names.
std::string zguid_of_page_id(std::string id) {
  // Every underscore becomes a hyphen, so "A1_B2" gives "A1-B2". An id that already has hyphens
  // passes through unchanged, while a zguid with an underscore of its own could not be found this
  // way.
  std::replace(id.begin(), id.end(), '_', '-');
  return id;
}

}  // namespace

// The on_page_command hook sees every command first, even one that is then rejected for not being
// an object or for being empty. After that at most one table entry runs per command.
void VLMDetailFullWebViewController::handle_page_command(const nlohmann::json& command) {
  if (on_page_command) on_page_command(command);
  if (!command.is_object() || command.empty()) return;
  using Self = VLMDetailFullWebViewController;
  // `run` is a plain function pointer, so the entries' lambdas can capture nothing and receive the
  // viewer as their first argument.
  struct Entry {
    const char* key;
    bool needs_text;  // else only the key's presence counts
    void (*run)(Self&, const std::string&);
  };
  // Built once and shared by all viewers, so an entry must keep no state. The order matters: a
  // command with both vlm_reply and vlm_star runs vlm_star, because it stands earlier here,
  // whatever the order in the JSON.
  static const Entry table[] = {
      {"vlm_label_select", true,
       [](Self& s, const std::string& zguid) {
         // The folder is looked up in the account of the shown thread, which need not be the
         // selected account. Only a reference leaves the read, and the selection is changed after
         // it.
         const VLMFolderRef folder = viewer_read<VLMFolderRef>(
             [&](nova::data::Transaction& t) -> VLMFolderRef {
               VLMThread thread = s.last_thread_ref.in(t);
               VLMAccount account = thread ? thread.account() : VLMAccount();
               if (!account) return {};
               VLMFolder found = VLMAccountUtility::folder_with_zguid(account, zguid);
               return found ? VLMFolderRef(found) : VLMFolderRef();
             },
             VLMFolderRef());
         if (folder) s.services_.account_manager->select_folder(folder, false);
       }},
      {"vlm_select_message", true,
       [](Self& s, const std::string& id) { s.selected_message_ref = s.message_with_page_id(id); }},
      {"vlm_label_remove", true, [](Self& s, const std::string& zguid) { s.remove_label(zguid); }},
      {"vlm_star", true, [](Self& s, const std::string& id) { s.toggle_star(id); }},
      {"vlm_reply", true,
       [](Self& s, const std::string&) {
         // The text from the page is required by the table but not used. Without a list of
         // messages, make_action_info aims the request at the shown thread; reply all and forward
         // do the same.
         if (auto info = s.make_action_info(vlm_action_type::reply, std::nullopt)) s.services_.run(info);
       }},
      {"vlm_reply_all", true,
       [](Self& s, const std::string&) {
         if (auto info = s.make_action_info(vlm_action_type::reply_all, std::nullopt)) s.services_.run(info);
       }},
      {"vlm_forward", true,
       [](Self& s, const std::string&) {
         if (auto info = s.make_action_info(vlm_action_type::forward, std::nullopt)) s.services_.run(info);
       }},
      {"vlm_save_all_attachment", true,
       [](Self& s, const std::string& id) {
         if (auto message = s.message_with_page_id(id)) s.fetch_detail_message_attachments_op(message, std::nullopt);
       }},
      {"vlm_menu", true, [](Self& s, const std::string& id) { s.show_message_menu(id); }},
      {"vlm_load_icon", true,
       [](Self& s, const std::string& id) {
         if (auto message = s.message_with_page_id(id)) s.load_icon(message, true);
       }},
      {"vlm_address_menu", true, [](Self& s, const std::string& id) { s.show_address_menu(id); }},
      {"vlm_expand_thread", false, [](Self& s, const std::string&) { s.js_expand_thread(false); }},
      {"vlm_multi_select_archive", false,
       [](Self& s, const std::string&) {
         // The threads come from the account manager's selection and not from last_thread_ref, so
         // the action covers all selected threads. It therefore goes straight to run_action,
         // without make_action_info.
         VLMActionCommand archive;
         archive.action_type = vlm_action_type::archive;
         archive.threads = s.services_.account_manager->my_selected_threads;
         s.services_.run_action(std::move(archive));
       }},
      {"vlm_multi_select_trash", false,
       [](Self& s, const std::string&) {
         VLMActionCommand trash;
         trash.action_type = vlm_action_type::trash;
         trash.threads = s.services_.account_manager->my_selected_threads;
         s.services_.run_action(std::move(trash));
       }},
      {"vlm_tweet", false, [](Self&, const std::string&) {}},
      {"mac_doc_ready", false,
       [](Self& s, const std::string&) {
         // Comes before the check below, so waiting attachments are shown even when there is no
         // thread or store to watch.
         s.show_waiting_attachments();
         auto stack = nova::data::Stack::default_stack();
         if (!s.last_thread_ref || !stack) return;
         // The old monitor has to be let go before it is replaced, or it would keep this viewer as
         // an observer of the earlier thread. This also covers a page that reports ready more than
         // once.
         if (s.thread_monitor) s.thread_monitor->remove_observer(&s);
         s.thread_monitor = nova::data::ObjectMonitor::make(stack, s.last_thread_ref.id());
         s.thread_monitor->add_observer(&s);
         // What changed between the render and now (a star given at once, the thread marked
         // read on selection) reached no monitor: the page takes the thread as it is now.
         s.update_thread_in_page(s.last_thread_ref);
       }},
  };
  for (const Entry& entry : table) {
    const auto found = command.find(entry.key);
    if (found == command.end()) continue;
    // A value of the wrong type does not end the search: later entries may still match another key
    // of the same command. Entries that need no text accept any value, even null.
    if (entry.needs_text && !found->is_string()) continue;
    entry.run(*this, entry.needs_text ? found->get<std::string>() : std::string());
    return;
  }
}

// Prepares a request for the shown thread, or for the given messages when there are any, but does
// not run it. It returns null when no thread is shown or no folder can be worked out, so every
// caller has to check the result.
std::shared_ptr<VLMRunActionInfo> VLMDetailFullWebViewController::make_action_info(
    vlm_action_type type, const std::optional<std::vector<VLMShadowRef<VLMMessage>>>& messages) {
  if (!last_thread_ref || !last_threads) return nullptr;
  const VLMFolderRef selected = selected_folder();
  const VLMFolderRef folder = viewer_read<VLMFolderRef>(
      [&](nova::data::Transaction& t) -> VLMFolderRef {
        VLMThread thread = last_thread_ref.in(t);
        VLMAccount account = thread ? thread.account() : VLMAccount();
        VLMFolder current = selected.in(t);
        VLMAccount current_account = current ? current.account() : VLMAccount();
        if (!account || !current_account) return {};
        // The unified account holds no folder of the thread's own account, so the request needs
        // the matching real one. With the unified inbox selected and a thread from account B, this
        // gives B's inbox.
        if (current_account.accountType() == static_cast<std::int16_t>(account_type::all)) {
          // The unified account's folder stands for the thread's own account's of that type.
          current = VLMAccountUtility::folder_of_type(account, current.folderType());
          // The thread's account may lack a folder of that type; then no request is made at all.
          if (!current) return {};
        }
        return VLMFolderRef(current);
      },
      VLMFolderRef());
  if (!folder) return nullptr;
  auto info = std::make_shared<VLMRunActionInfo>(folder);
  info->action_type = type;
  if (messages) {
    info->messages = *messages;
  } else {
    info->threads = VLMRunActionInfo::Refs<VLMThread>{last_thread_ref};
  }
  // Runs when the action reports back and only logs an error. It captures nothing, so it may run
  // after the viewer is gone.
  info->block = [](const std::optional<VLMError>& error) {
    if (error) log_error("js_prepare_action " + error->text());
  };
  return info;
}

// Searches all messages of the shown thread, including those in other folders, and gives an empty
// reference when none matches. An id from a page shown earlier therefore finds nothing unless its
// message belongs to the present thread.
VLMShadowRef<VLMMessage> VLMDetailFullWebViewController::message_with_page_id(const std::string& page_id) {
  if (!last_thread_ref) return {};
  const std::string zguid = zguid_of_page_id(page_id);
  return viewer_read<VLMShadowRef<VLMMessage>>(
      [&](nova::data::Transaction& t) -> VLMShadowRef<VLMMessage> {
        VLMThread thread = last_thread_ref.in(t);
        if (!thread) return {};
        for (const VLMMessage& message : VLMThreadUtility::get_messages(thread)) {
          if (message.zguid() == zguid) return VLMShadowRef<VLMMessage>(message);
        }
        return {};
      },
      VLMShadowRef<VLMMessage>());
}

// Walks the participants of each message in turn and returns the first address with that zguid, so
// it reaches only addresses that occur in the shown thread.
VLMShadowRef<VLMAddress> VLMDetailFullWebViewController::address_with_page_id(const std::string& page_id) {
  if (!last_thread_ref) return {};
  const std::string zguid = zguid_of_page_id(page_id);
  return viewer_read<VLMShadowRef<VLMAddress>>(
      [&](nova::data::Transaction& t) -> VLMShadowRef<VLMAddress> {
        VLMThread thread = last_thread_ref.in(t);
        if (!thread) return {};
        for (const VLMMessage& message : VLMThreadUtility::get_messages(thread)) {
          for (const VLMAddress& address : VLMMessageUtility::participants(message, true)) {
            if (address.zguid() == zguid) return VLMShadowRef<VLMAddress>(address);
          }
        }
        return {};
      },
      VLMShadowRef<VLMAddress>());
}

// Takes the label off the whole thread. The label is looked up in the thread's own account, and if
// it is not found there the prepared request is dropped without being run.
void VLMDetailFullWebViewController::remove_label(const std::string& folder_zguid) {
  auto info = make_action_info(vlm_action_type::modify_label, std::nullopt);
  if (!info) return;
  const VLMFolderRef label = viewer_read<VLMFolderRef>(
      [&](nova::data::Transaction& t) -> VLMFolderRef {
        VLMThread thread = last_thread_ref.in(t);
        VLMAccount account = thread ? thread.account() : VLMAccount();
        if (!account) return {};
        VLMFolder found = VLMAccountUtility::folder_with_zguid(account, folder_zguid);
        return found ? VLMFolderRef(found) : VLMFolderRef();
      },
      VLMFolderRef());
  if (!label) return;
  info->folders_remove = VLMRunActionInfo::Refs<VLMFolder>{label};
  services_.run(info);
}

// The new state is worked out from the store and not from what the page shows. If the message
// disappears between the two reads it counts as unstarred.
void VLMDetailFullWebViewController::toggle_star(const std::string& page_id) {
  const VLMShadowRef<VLMMessage> message = message_with_page_id(page_id);
  if (!message) return;
  const bool starred = viewer_read<bool>(
      [&](nova::data::Transaction& t) {
        VLMMessage found = message.in(t);
        return found && found.starred() == 1;
      },
      false);
  // Passing the message keeps the request to this one; with std::nullopt it would apply to the
  // whole thread.
  auto info = make_action_info(starred ? vlm_action_type::mark_as_unstarred : vlm_action_type::mark_as_starred,
                               std::vector<VLMShadowRef<VLMMessage>>{message});
  if (info) services_.run(info);
}

// ---- Menus over the page ----

void VLMDetailFullWebViewController::show_menu(const Glib::RefPtr<Gio::MenuModel>& model) {
  // A popover can only open inside a window, so nothing happens while the stack is not in one or
  // no page is current.
  if (!stack_ || !current_view || !stack_->get_root()) return;
  if (!page_menu_) {
    // One popover serves both menus. It is made on first use, becomes a child of the stack, and
    // afterwards only its model and position change.
    page_menu_ = std::make_unique<Gtk::PopoverMenu>();
    page_menu_->set_has_arrow(false);
    page_menu_->set_parent(*stack_);
  }
  page_menu_->set_menu_model(model);
  // GTK takes this rectangle in the coordinates of the popover's parent, so pointer_x and
  // pointer_y have to be relative to the stack.
  page_menu_->set_pointing_to(Gdk::Rectangle(static_cast<int>(pointer_x), static_cast<int>(pointer_y), 1, 1));
  page_menu_->popup();
}

void VLMDetailFullWebViewController::show_message_menu(const std::string& page_id) {
  if (!stack_ || !stack_->get_root()) return;
  const VLMShadowRef<VLMMessage> message = message_with_page_id(page_id);
  if (!message) return;
  auto menu = Gio::Menu::create();
  // The items are built inside the read because message_menu_items works on the stored message
  // itself. The returned bool is not used.
  viewer_read<bool>(
      [&](nova::data::Transaction& t) {
        VLMMessage found = message.in(t);
        if (found) vlm_append_sections(menu, services_.message_menu_items(found));
        return true;
      },
      false);
  show_menu(menu);
}

// Opens the address menu in two parts: the action that answers a click, set up once, and a model
// made anew each time with the address's payload as target.
void VLMDetailFullWebViewController::show_address_menu(const std::string& page_id) {
  if (!stack_ || !stack_->get_root()) return;
  const VLMShadowRef<VLMAddress> address = address_with_page_id(page_id);
  if (!address) return;
  // Installed on the stack only once. The group name "viewer" and the action name "address-menu"
  // together must match the "viewer.address-menu" given to the model below, or the items would
  // find no action.
  if (!menu_actions_) {
    menu_actions_ = Gio::SimpleActionGroup::create();
    // The viewer owns the group and the group owns this handler, so a strong reference here would
    // keep the viewer alive for ever.
    std::weak_ptr<VLMDetailFullWebViewController> weak = self();
    menu_actions_->add_action_with_parameter(
        "address-menu", Glib::VariantType(VLMActionUtility::menu_target_type),
        [weak](const Glib::VariantBase& target) {
          auto viewer = weak.lock();
          auto chosen = VLMActionUtility::menu_target(target);
          if (!viewer || !chosen || chosen->ids.empty()) return;
          // The address is looked up again at the click, in the thread shown at that time. If it
          // is not found, an empty reference is passed and web_address_menu_action does nothing.
          viewer->web_address_menu_action(chosen->action_type, viewer->address_with_page_id(chosen->ids.front()));
        });
    stack_->insert_action_group("viewer", menu_actions_);
  }
  const auto payload = viewer_read<std::vector<std::string>>(
      [&](nova::data::Transaction& t) { return VLMActionUtility::menu_payload(address.in(t)); },
      std::vector<std::string>());
  show_menu(VLMActionUtility::menu_model(VLMActionUtility::address_menu_actions(), payload, "viewer.address-menu"));
}

// Runs the chosen action with the address both as its subject and as a recipient in the composer's
// information.
void VLMDetailFullWebViewController::web_address_menu_action(vlm_action_type type,
                                                             const VLMShadowRef<VLMAddress>& address) {
  if (!address) return;
  struct Who {
    std::optional<std::string> mail;
    std::string name;
  };
  // Mail and name are copied out as plain strings, since they are used after the read has ended. A
  // missing name becomes an empty string, while a missing mail stops the action.
  const Who who = viewer_read<Who>(
      [&](nova::data::Transaction& t) {
        Who found;
        VLMAddress entity = address.in(t);
        if (!entity) return found;
        found.mail = entity.mail();
        found.name = entity.fullName().value_or("");
        return found;
      },
      Who{});
  if (!who.mail) return;
  auto bag = std::make_shared<VLMComposerInfoBag>();
  bag->ci_to.emplace_back(*who.mail, who.name);
  VLMActionCommand command;
  command.action_type = type;
  command.addresses = VLMRunActionInfo::Refs<VLMAddress>{address};
  command.composer_bag = std::move(bag);
  services_.run_action(std::move(command));
}
