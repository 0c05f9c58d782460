/*
 * Turns a request's action type into a call through a map of functions built once, on first use.
 * Short cases are lambdas in the map; longer ones are methods, which check their delegate and data
 * stack at the time of the call, since these can be set after construction. Methods that need
 * stored data resolve the request's or selection's references inside a ReadContext read, carry
 * plain values or a finished menu out of it, and only then touch the clipboard, viewer, search box
 * or popup. Requests run directly on the caller's thread; only the page script answers later.
 */
#include "App/Interface/VLMInterface.h"

#include "Actions/Operations/VLMActionFolderRefreshTarget.h"
#include "Actions/Presentation/VLMActionUIInfo.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/Data/Stack.h"
#include "Platform/Web/PageCall.h"
#include "Toolkit/Table/OVLTableView.h"

#include <functional>
#include <map>

using nova::data::Transaction;

// The dispatch table: one entry per interface kind.
struct VLMInterface::Cases {
  using Case = std::function<void(VLMInterface&, const VLMRunActionInfo&)>;

  // A case that needs the viewer.
  static Case viewer(std::function<void(VLMBodyViewControllerProtocol&, const VLMRunActionInfo&)> body) {
    // The delegate is looked up on each call, not when the table is built, because the table is
    // static and shared by all dispatchers.
    return [body = std::move(body)](VLMInterface& ui, const VLMRunActionInfo& info) {
      if (ui.body_delegate) body(*ui.body_delegate, info);
    };
  }
  // A case that needs the viewer's current web view.
  static Case web_view(std::function<void(VLMDetailWebViewProtocol&, const VLMRunActionInfo&)> body) {
    // Built on viewer, so two checks guard the body: first the viewer, then its current web view,
    // which can be null even with a viewer connected.
    return viewer([body = std::move(body)](VLMBodyViewControllerProtocol& viewer, const VLMRunActionInfo& info) {
      if (VLMDetailWebViewProtocol* web = viewer.my_web_view_current()) body(*web, info);
    });
  }
  // Being nested in VLMInterface lets the table take pointers to its private methods.
  static Case member(void (VLMInterface::*step)(const VLMRunActionInfo&)) {
    return [step](VLMInterface& ui, const VLMRunActionInfo& info) { (ui.*step)(info); };
  }
  // The kind is bound here because show_folder_menu takes no request: these menus work on the
  // selected threads, not on threads named in the request.
  static Case menu(vlm_action_type kind) {
    return [kind](VLMInterface& ui, const VLMRunActionInfo&) { ui.show_folder_menu(kind); };
  }

  // Add a new interface kind here; without an entry, run only logs it. Keys must be unique, since
  // a map built from a list keeps one entry per key and drops a repeated one without an error.
  static const std::map<vlm_action_type, Case>& table() {
    using T = vlm_action_type;
    static const std::map<vlm_action_type, Case> cases = {
        {T::refresh_inbox_action, member(&VLMInterface::refresh)},
        {T::prev_message, member(&VLMInterface::prev_message)},
        {T::next_message, member(&VLMInterface::next_message)},
        {T::show_select_message, member(&VLMInterface::show_select_message)},
        {T::expand_thread, viewer([](auto& v, auto&) { v.js_expand_thread(true); })},
        {T::toggle_quote, viewer([](auto& v, auto&) { v.js_show_quote(); })},
        {T::toggle_single_thread_message, viewer([](auto& v, auto&) { v.js_toggle_header(); })},
        {T::prev_thread_message, viewer([](auto& v, auto&) { v.js_select_message(-1); })},
        {T::next_thread_message, viewer([](auto& v, auto&) { v.js_select_message(+1); })},
        {T::save_all_attachments, viewer([](auto& v, auto&) {
           // With no last thread the fetch is not started at all.
           if (auto thread = v.last_thread()) v.fetch_detail_thread_attachments_op(thread);
         })},
        {T::fetch_icon, [](VLMInterface& ui, const VLMRunActionInfo&) { ui.fetch_icon(); }},
        {T::show_thread_render, web_view([](auto& web, auto&) { web.wk_show_render(); })},
        {T::show_render_folder, viewer([](auto& v, auto&) { v.reveal_render_in_finder(); })},
        {T::show_message_render_content, Case([](VLMInterface& ui, const VLMRunActionInfo& info) {
           ui.show_message_content(info);
         })},
        {T::show_message_folder, member(&VLMInterface::show_message_folder)},
        {T::go_to_folder, member(&VLMInterface::go_to_folder)},
        {T::show_go_to_folder, menu(T::show_go_to_folder)},
        {T::show_label_folder_menu, menu(T::show_label_folder_menu)},
        {T::show_move_folder_menu, menu(T::show_move_folder_menu)},
        {T::activate_search, [](VLMInterface& ui, const VLMRunActionInfo&) {
           // Passes no search text, unlike search_address, which hands over a prepared query.
           if (ui.search_interface_delegate) ui.search_interface_delegate->activate_search(std::nullopt);
         }},
        {T::spacebar, member(&VLMInterface::spacebar)},
        {T::copy_address, member(&VLMInterface::copy_address)},
        {T::add_to_address_book, member(&VLMInterface::add_to_address_book)},
        {T::search_address, member(&VLMInterface::search_address)},
        {T::print, member(&VLMInterface::print)},
        {T::thread_info, [](VLMInterface& ui, const VLMRunActionInfo& info) {
           // The thread list is optional in a request; each thread in it is logged through a read
           // of its own.
           if (!info.threads) return;
           for (const auto& thread : *info.threads) ui.log_thread_info(thread);
         }},
    };
    return cases;
  }
};

const std::shared_ptr<VLMInterface>& VLMInterface::shared() {
  // The shared pointer itself lives on the heap and is not deleted, so the destructor, with its
  // wait for the queue, does not run for this instance at process exit.
  static const auto* instance = new std::shared_ptr<VLMInterface>(std::make_shared<VLMInterface>());
  return *instance;
}

VLMInterface::VLMInterface(std::shared_ptr<VLMAccountManager> account_manager)
    : account_manager_(std::move(account_manager)) {}

// Cancelling comes first so that waiting operations need not run in full; the wait then keeps the
// queue and the other members alive until running ones have ended. Destruction can therefore block
// the calling thread.
VLMInterface::~VLMInterface() {
  interface_queue.cancel_all_operations();
  interface_queue.wait_until_all_operations_are_finished();
}

void VLMInterface::run(const std::shared_ptr<VLMRunActionInfo>& info) {
  if (!info) return;
  const auto& cases = Cases::table();
  const auto found = cases.find(info->action_type);
  // An unmapped kind is no error for the caller: it leaves a verbose log line and nothing else
  // happens.
  if (found == cases.end()) {
    ::log_verbose("interface action not mapped " + std::string(vlm_action_type_case_name(info->action_type)));
    return;
  }
  found->second(*this, *info);
}

// The shared manager is looked up at each use, so a dispatcher built without a manager does not
// create or hold one in its constructor.
VLMAccountManager& VLMInterface::account_manager() {
  return account_manager_ ? *account_manager_ : *VLMAccountManager::shared();
}

std::shared_ptr<nova::data::Stack> VLMInterface::stack() const { return nova::data::Stack::default_stack(); }

// References that no longer resolve in this transaction are skipped, so the result can be shorter
// than the selection, or empty, but keeps its order. Use the entities only while the transaction
// is open.
std::vector<VLMThread> VLMInterface::selected_threads(Transaction& t) {
  std::vector<VLMThread> threads;
  for (const auto& ref : account_manager().my_selected_threads) {
    if (VLMThread thread = ref.in(t)) threads.push_back(thread);
  }
  return threads;
}

// Only the first address counts; further ones are ignored. The texts are copied out of the read,
// so callers can use them afterwards. An address with a name but no mail gives an empty first text
// and the name as second, so test the mail by itself.
std::pair<std::string, std::string> VLMInterface::first_address(const VLMRunActionInfo& info) {
  if (!info.addresses || info.addresses->empty()) return {};
  auto current = stack();
  if (!current) return {};
  return nova::data::ReadContext(current).read([&](Transaction& t) -> std::pair<std::string, std::string> {
    VLMAddress address = info.addresses->front().in(t);
    if (!address) return {};
    return {address.mail().value_or(""), address.fullName().value_or("")};
  });
}

void VLMInterface::refresh(const VLMRunActionInfo& /*info*/) {
  const auto cycle = refresher ? refresher : std::static_pointer_cast<VLMFolderRefreshProtocol>(VLMActionFolderRefreshTarget::shared());
  // With the cycle inactive the request is dropped, not kept for later.
  if (!cycle->cycle_active()) return;
  cycle->refresh_folder(account_manager().my_selected_folder);
}

void VLMInterface::prev_message(const VLMRunActionInfo& /*info*/) {
  if (!message_delegate) return;
  // Steps the table directly by one row backwards, whereas next_message leaves the move to the
  // list.
  if (OVLTableView* table = message_delegate->table_view()) table->select_adjacent_row(-1);
}

void VLMInterface::next_message(const VLMRunActionInfo& /*info*/) {
  if (message_delegate) message_delegate->select_next_message();
}

void VLMInterface::spacebar(const VLMRunActionInfo& /*info*/) {
  if (!body_delegate) return;
  VLMDetailWebViewProtocol* web = body_delegate->my_web_view_current();
  if (!web) return;
  const std::string script = "vlm_spacebar()";
  // The script answers later, so the callback holds the list weakly: a pending answer neither
  // keeps the list alive nor uses it after it is gone.
  std::weak_ptr<VLMMessageViewControllerProtocol> list = message_delegate;
  web->evaluate_javascript(script, [script, list](std::optional<std::string> json, std::optional<std::string> error) {
    nova::web::js_result_to_bool(json, error, [&](bool moved, std::optional<std::string> failure) {
      if (failure) return ::log_error("js_execute_simple failed " + script + " " + *failure);
      // Only a true answer moves the list on. On false the selection stays, so one key serves both
      // the page and the list.
      if (auto shown = list.lock(); moved && shown) shown->select_next_message();
    });
  });
}

void VLMInterface::copy_address(const VLMRunActionInfo& info) {
  const std::string mail = first_address(info).first;
  // Without an address the clipboard keeps what the user had copied.
  if (mail.empty()) return;
  effects->copy_text(mail);
}

void VLMInterface::search_address(const VLMRunActionInfo& info) {
  if (!search_interface_delegate) return;
  search_interface_delegate->activate_search("from: " + first_address(info).first);
}

void VLMInterface::go_to_folder(const VLMRunActionInfo& info) {
  account_manager().select_folder(info.folder_jolly, false);
}

void VLMInterface::show_message_content(const VLMRunActionInfo& info) {
  if (!body_delegate) return;
  VLMDetailWebViewProtocol* web = body_delegate->my_web_view_current();
  if (!web) return;
  // Stays empty when the request names no message, there is no stack, or the message no longer
  // resolves. The web view is called in those cases too, with no id.
  std::optional<std::string> zguid;
  auto current = stack();
  if (info.messages && !info.messages->empty() && current) {
    zguid = nova::data::ReadContext(current).read([&](Transaction& t) -> std::optional<std::string> {
      VLMMessage message = info.messages->front().in(t);
      if (!message) return std::nullopt;
      return message.zguid();
    });
  }
  web->wk_show_message_content(zguid);
}

// The menu is built inside the read because the thread entities belong to its transaction; it is
// popped up after the read has ended. An empty selection still reaches the menu source, as an
// empty list.
void VLMInterface::show_folder_menu(vlm_action_type kind) {
  if (!menu_source) return;
  auto current = stack();
  if (!current) return;
  const auto menu = nova::data::ReadContext(current).read([&](Transaction& t) {
    const std::vector<VLMThread> threads = selected_threads(t);
    switch (kind) {
      case vlm_action_type::show_label_folder_menu:
        // The info is that of the action that changes labels, modify_label, not of the kind that
        // opens the menu; the move menu likewise uses move_to.
        return menu_source->thread_label_menu(threads, VLMActionUtility::ui_info(vlm_action_type::modify_label));
      case vlm_action_type::show_move_folder_menu:
        return menu_source->thread_move_menu(threads, VLMActionUtility::ui_info(vlm_action_type::move_to));
      // show_go_to_folder arrives here, as would any kind newly bound with menu() but given no
      // case of its own.
      default:
        return menu_source->go_to_menu(threads);
    }
  });
  pop_up_at_list(menu);
}

void VLMInterface::pop_up_at_list(const VLMInterfaceMenuSource::Menu& menu) {
  if (!menu || !message_delegate) return;
  Gtk::Widget* view = message_delegate->view();
  // The position comes from the event the list's window last recorded. Without one there is no
  // place to point at, so no menu appears.
  const auto at = effects->current_event(view);
  if (!at) return;
  effects->show_menu(menu, view, *at);
}
