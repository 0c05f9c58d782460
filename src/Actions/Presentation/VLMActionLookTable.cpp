/*
 * Holds the looks of actions as a compile-time table and finds a row by its action type. Rows are
 * plain data: a swipe colour is a kind with hue degrees rather than a finished colour, and a key
 * is a character with modifier flags, so the table itself needs no GTK call. The paint constants
 * keep the rows short, and the static_assert ties their number to the number of action types. The
 * table is constant, so lookups share no changing state and need no order of calls.
 */
#include "Actions/Presentation/VLMActionLookTable.h"

#include "Actions/Presentation/VLMActionKeys.h"

#include <array>

namespace {

using T = vlm_action_type;
using K = VLMActionPaint::Kind;
using namespace vlm_key_modifier;

// The paint of a swipe given by hue: hue(190) yields Kind::hue with 190 degrees. It has to stay
// constexpr, because the rows call it while the table is built at compile time.
constexpr VLMActionPaint hue(double degrees) { return {K::hue, degrees}; }
// The named paints set only the kind. Their hue_degrees stays 0 and does not describe the colour,
// so the kind must be read first.
constexpr VLMActionPaint gray{K::gray};
constexpr VLMActionPaint white{K::white};
constexpr VLMActionPaint yellow{K::yellow};
constexpr VLMActionPaint red{K::red};

// The images of archive, trash and delete share the hue of their swipe; every other tinted
// image is drawn in hue 210.
constexpr double blue_tint = 210;

// A field left out keeps its default from VLMActionLookRow: clean_all names an image but no
// tint_hue, so the tint stays -1 and the image is left as drawn. The fields of a row must follow
// the order of their declaration, as designated initializers require. A key may recur with other
// modifiers: "\b" alone is archive and with command is trash. Since vlm_key_accelerator writes
// command and control alike as "<Control>", a command row and a control row with the same key
// would get the same accelerator; expand_thread, for one, becomes "<Control>e".
constexpr std::array rows = std::to_array<VLMActionLookRow>({
    {.type = T::archive, .title = "Archive", .image = "swipe-archive", .tint_hue = 190, .swipe = hue(190),
     .destructive = true, .key = "\b", .gmail1_key = "e"},
    {.type = T::trash, .title = "Trash", .image = "swipe-delete", .tint_hue = 320, .swipe = hue(320),
     .destructive = true, .key = "\b", .modifiers = command},
    {.type = T::mark_as_read, .title = "Mark as Read", .image = "swipe-unread", .tint_hue = blue_tint, .swipe = gray},
    {.type = T::mark_as_unread, .title = "Mark as Unread", .image = "swipe-unread", .tint_hue = blue_tint,
     .swipe = gray},
    {.type = T::mark_as_starred, .title = "Mark as Starred", .image = "swipe-starred", .tint_hue = blue_tint,
     .swipe = hue(50)},
    {.type = T::mark_as_unstarred, .title = "Remove Star", .image = "swipe-starred", .tint_hue = blue_tint,
     .swipe = yellow},
    {.type = T::mark_as_spam, .title = "Mark as Spam", .image = "swipe-spam", .tint_hue = blue_tint, .swipe = white,
     .destructive = true},
    {.type = T::mark_as_unspam, .title = "Mark as not spam", .image = "swipe-spam", .tint_hue = blue_tint,
     .swipe = white, .destructive = true},
    {.type = T::delete_, .title = "Delete", .image = "swipe-permanent-delete", .tint_hue = 320, .swipe = red,
     .destructive = true},
    {.type = T::modify_label, .title = "Label...", .image = "swipe-move", .tint_hue = blue_tint, .swipe = gray,
     .key = "l"},
    {.type = T::move_to, .title = "Move To...", .image = "swipe-move", .tint_hue = blue_tint, .swipe = gray,
     .key = "v"},
    {.type = T::move_to_inbox, .title = "To Inbox", .image = "swipe-revert-toinbox", .tint_hue = blue_tint,
     .swipe = hue(190)},
    {.type = T::archive_all, .title = "Archive All", .image = "swipe-archive-all", .tint_hue = blue_tint,
     .swipe = hue(210), .destructive = true},
    {.type = T::clean_all, .title = "Clean All", .image = "swipe-archive", .swipe = hue(210), .destructive = true},
    {.type = T::snooze, .title = "Snooze", .swipe = white},
    {.type = T::refresh_inbox_action, .title = "Refresh", .key = "r", .modifiers = command | option},
    {.type = T::compose, .title = "Compose New Message", .key = "n", .modifiers = command},
    {.type = T::reply, .title = "Reply", .image = "swipe-reply", .tint_hue = blue_tint, .swipe = white, .key = "r",
     .modifiers = command},
    {.type = T::reply_all, .title = "Reply All", .image = "swipe-replyall", .tint_hue = blue_tint, .swipe = white,
     .key = "t", .modifiers = option, .gmail1_key = "r"},
    {.type = T::forward, .title = "Forward", .image = "swipe-forward", .tint_hue = blue_tint, .swipe = white,
     .key = "f", .modifiers = command | shift},
    {.type = T::editor, .title = "Editor", .swipe = white},
    {.type = T::compose_custom, .title = "New Message", .swipe = hue(190)},
    {.type = T::send_menu_message, .title = "Send Message", .key = "\n", .modifiers = command},
    {.type = T::send_menu_and_archive, .title = "Send And Archive", .key = "\n", .modifiers = command | shift},
    {.type = T::send_menu_attach_files, .title = "Attach files...", .key = "a", .modifiers = command | shift},
    {.type = T::send_menu_save_draft, .title = "Save Draft", .key = "s", .modifiers = command},
    {.type = T::prev_message, .title = "Go to Previous Message", .key = "[", .modifiers = command},
    {.type = T::next_message, .title = "Go to Next Message", .key = "]", .modifiers = command},
    {.type = T::expand_thread, .title = "Expand Thread", .swipe = hue(190), .key = "e", .modifiers = control},
    {.type = T::toggle_quote, .title = "Open/Close Quote", .swipe = hue(190), .key = "g", .modifiers = control},
    {.type = T::toggle_single_thread_message, .title = "Open/Close Thread Message", .swipe = hue(190), .key = "o",
     .modifiers = control},
    {.type = T::prev_thread_message, .title = "Go to Previous Thread Message", .swipe = hue(190), .key = "p"},
    {.type = T::next_thread_message, .title = "Go to Next Thread Message", .swipe = hue(190), .key = "n"},
    {.type = T::save_all_attachments, .title = "Save All Attachments", .swipe = hue(190)},
    {.type = T::open_message, .title = "Open Message", .swipe = white},
    {.type = T::modify_calendar, .title = "Modify Calendar Event", .swipe = white},
    {.type = T::delete_draft, .title = "Delete Draft", .swipe = red},
    {.type = T::go_to_folder, .title = "Go To...", .swipe = hue(190)},
    {.type = T::show_go_to_folder, .title = "Show Go To...", .swipe = hue(190)},
    {.type = T::show_label_folder_menu, .title = "Label Menu", .swipe = hue(190)},
    {.type = T::show_move_folder_menu, .title = "Move Menu", .swipe = hue(190)},
    {.type = T::activate_search, .title = "Search", .swipe = hue(190)},
    {.type = T::spacebar, .title = "Scroll", .swipe = hue(190)},
    {.type = T::copy_address, .title = "Copy", .swipe = hue(190)},
    {.type = T::add_to_address_book, .title = "Add To Contatcs", .swipe = hue(190)},
    {.type = T::search_address, .title = "Search Address", .image = "swipe-search", .tint_hue = blue_tint,
     .swipe = hue(190)},
    // Rows that set only the title.
    {.type = T::show_select_message, .title = "Show Message"},
    {.type = T::fetch_icon, .title = "Fetch Icon"},
    {.type = T::show_thread_render, .title = "Show Thread Render"},
    {.type = T::show_render_folder, .title = "Show Render Folder"},
    {.type = T::show_message_render_content, .title = "Show Message Render"},
    {.type = T::show_message_eml, .title = "Show Eml"},
    {.type = T::show_message_folder, .title = "Show Message Folder"},
    {.type = T::find_draft, .title = "Find Draft"},
    {.type = T::get_draft, .title = "Get Draft"},
    {.type = T::create_draft, .title = "Create Draft"},
    {.type = T::update_draft, .title = "Update Draft"},
    {.type = T::send_draft, .title = "Send Draft"},
    {.type = T::act_account_group, .title = "Account Group"},
    {.type = T::act_group, .title = "Group"},
    {.type = T::print, .title = "Print"},
    {.type = T::thread_info, .title = "Info"},
});

// A new action type raises vlm_action_type_count and stops the build here until it gets a row; the
// 2 stands for none and separator, which have none. The check compares numbers only, so each type
// must be entered exactly once. It can run at compile time because to_array takes the array's
// length from the list.
static_assert(rows.size() == vlm_action_type_count - 2, "every type but none and separator has a row");

}  // namespace

// Scans from the top and returns the first match, so the order of the rows does not affect the
// result as long as types are unique. The pointer refers to the static table: it stays valid for
// the whole run, and the caller must not free it.
const VLMActionLookRow* vlm_action_look_row(vlm_action_type type) {
  for (const VLMActionLookRow& row : rows) {
    if (row.type == type) return &row;
  }
  // Reached for none and separator, so callers have to handle null before they read a field.
  return nullptr;
}
