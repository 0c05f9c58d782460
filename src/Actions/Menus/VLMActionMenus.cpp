/*
 * Chooses which actions a menu or swipe offers from the state of the threads or message. Each menu
 * function fills an Entries builder in display order through chained calls and moves the finished
 * list out with take(), while swipe_actions picks at most one look per side. The lists may hold
 * separators next to each other or at either end, because the conditional groups around them can
 * be empty; menu_model absorbs these when it forms sections. Nothing is cached, so a list reflects
 * the state at the time of the call.
 */
#include "Actions/Menus/VLMActionMenus.h"

#include "Core/Config/VLMConfig.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <initializer_list>

namespace {

using T = vlm_action_type;
using Threads = std::vector<VLMThread>;

// A menu list under construction: looks by type, separators made fresh.
class Entries {
 public:
  // Every other add goes through this one, so a separator is never looked up in ui_info, wherever
  // it stands in a list.
  Entries& add(T type) {
    list_.push_back(type == T::separator ? VLMActionUtility::separator_entry() : VLMActionUtility::ui_info(type));
    return *this;
  }
  Entries& add(std::initializer_list<T> types) {
    for (T type : types) add(type);
    return *this;
  }
  Entries& add_if(bool condition, T type) { return condition ? add(type) : *this; }
  // Adds exactly one of the two entries, whereas add_if may add none.
  Entries& either(bool condition, T when, T otherwise) { return add(condition ? when : otherwise); }
  // Moves the list out, so the builder is finished after this call.
  VLMActionMenuList take() { return std::move(list_); }

 private:
  VLMActionMenuList list_;
};

bool extended_test() { return VLMConfig::shared().extended_test; }

// Read, star and spam by the state given: the entry that undoes what holds.
void add_marks(Entries& entries, bool unread, bool starred, bool spam) {
  // Three entries in every case. Unread, not starred and not spam gives mark_as_read,
  // mark_as_starred and mark_as_spam.
  entries.either(unread, T::mark_as_read, T::mark_as_unread)
      .either(starred, T::mark_as_unstarred, T::mark_as_starred)
      .either(spam, T::mark_as_unspam, T::mark_as_spam);
}

}  // namespace

VLMActionLook VLMActionUtility::separator_entry() {
  // The type is the only field set; menu_items and menu_model recognise a separator by it alone.
  auto entry = std::make_shared<VLMActionUIInfo>();
  entry->action_type = T::separator;
  return entry;
}

bool VLMActionUtility::threads_have_editing_draft(const Threads& threads) {
  return VLMThreadUtility::threads_have_local_draft(threads, local_draft_filter::editing);
}

VLMSwipeChoice VLMActionUtility::swipe_actions(const Threads& threads) {
  VLMSwipeChoice choice;
  const bool in_drafts = VLMThreadUtility::threads_in_drafts(threads);
  // Any local draft blocks the left swipe, while the right side below looks only for one being
  // edited. Threads outside Drafts, Trash and Spam that hold a draft can therefore still be
  // trashed.
  if (!in_drafts && !VLMThreadUtility::threads_have_local_draft(threads, local_draft_filter::any)) {
    choice.toward_left = ui_info(VLMThreadUtility::threads_in_inbox(threads) ? T::archive : T::move_to_inbox);
  }
  // Tested before the draft rule, so a thread in Trash or Spam offers delete even when its draft
  // is being edited.
  if (VLMThreadUtility::threads_have_trash(threads) || VLMThreadUtility::threads_have_spam(threads)) {
    choice.toward_right = ui_info(T::delete_);
  } else if (!(in_drafts && threads_have_editing_draft(threads))) {
    choice.toward_right = ui_info(T::trash);
  }
  return choice;
}

VLMActionMenuList VLMActionUtility::app_menu_actions(const Threads& threads) {
  Entries entries;
  entries.add({T::refresh_inbox_action, T::separator, T::compose, T::send_menu_attach_files, T::send_menu_save_draft,
               T::send_menu_message, T::send_menu_and_archive, T::separator});
  // The empty test must come first, since front() needs an element. This group looks at the first
  // selected thread only: one message gives no group, two or three give it without expand_thread,
  // and four or more include that too.
  if (!threads.empty() && threads.front().messages_count() >= 2) {
    const VLMThread& first = threads.front();
    entries.add_if(first.messages_count() >= 4, T::expand_thread)
        .add({T::toggle_single_thread_message, T::toggle_quote, T::prev_thread_message, T::next_thread_message})
        .add_if(!VLMThreadUtility::get_attachments(first, 0, 0).empty(), T::save_all_attachments)
        .add(T::separator);
  }
  entries.add({T::prev_message, T::next_message, T::separator});
  // While a draft is being edited, the filing, marking and answering entries are all left out; the
  // navigation entries above remain.
  if (!threads_have_editing_draft(threads)) {
    entries.either(VLMThreadUtility::threads_in_inbox(threads), T::archive, T::move_to_inbox)
        .add_if(!VLMThreadUtility::threads_have_trash(threads), T::trash)
        .add({T::separator, T::modify_label, T::move_to, T::separator});
    add_marks(entries, VLMThreadUtility::threads_in_unread(threads), VLMThreadUtility::threads_in_starred(threads),
              VLMThreadUtility::threads_have_spam(threads));
    entries.add({T::separator, T::reply, T::reply_all, T::forward});
  }
  return entries.add(T::separator).take();
}

VLMActionMenuList VLMActionUtility::message_menu_actions(const Threads& threads) {
  Entries entries;
  if (!threads_have_editing_draft(threads)) {
    // Unlike the menu bar's list, this one has no move_to_inbox: threads outside the inbox simply
    // get no archive entry.
    entries.add({T::reply, T::reply_all, T::forward, T::separator})
        .add_if(VLMThreadUtility::threads_in_inbox(threads), T::archive)
        .add_if(!VLMThreadUtility::threads_have_trash(threads), T::trash)
        .add(T::separator);
    add_marks(entries, VLMThreadUtility::threads_in_unread(threads), VLMThreadUtility::threads_in_starred(threads),
              VLMThreadUtility::threads_have_spam(threads));
    entries.add({T::separator, T::modify_label, T::move_to});
  }
  // Stands outside the draft test, so thread_info is offered for a draft being edited too. Without
  // the setting, the list for such threads is empty.
  if (extended_test()) entries.add({T::separator, T::thread_info});
  return entries.take();
}

VLMActionMenuList VLMActionUtility::detail_menu_actions(const VLMMessage& message) {
  Entries entries;
  // A null message takes the same way out as a message without a thread, and its thread() is not
  // called.
  const VLMThread thread = message ? message.thread() : VLMThread();
  if (!thread) return entries.take();
  if (threads_have_editing_draft({thread})) {
    entries.add(T::print);
  } else {
    // Folder state is read from this message, not its thread: if only another message of the
    // thread is in the inbox, this one offers move_to_inbox. The draft test above does cover the
    // whole thread.
    const auto in = [&](folder_type type) { return VLMMessageUtility::is_in_folder_type(message, type); };
    entries.either(in(folder_type::inbox), T::archive, T::move_to_inbox)
        .add_if(!in(folder_type::trash), T::trash)
        .add({T::separator, T::modify_label, T::move_to, T::separator});
    add_marks(entries, in(folder_type::unread), in(folder_type::starred), in(folder_type::spam));
    entries.add(T::print);
  }
  if (extended_test()) {
    entries.add({T::separator, T::show_message_render_content, T::show_thread_render, T::show_render_folder,
                 T::show_message_folder, T::fetch_icon});
  }
  return entries.take();
}

VLMActionMenuList VLMActionUtility::address_menu_actions() {
  // A fixed list that reads no entity; the address itself reaches the items through menu_payload.
  return Entries().add({T::compose_custom, T::copy_address, T::add_to_address_book, T::search_address}).take();
}
