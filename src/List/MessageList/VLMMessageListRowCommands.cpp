// The thread list's commands on its rows without menus: swipes, the removal and drop-in
// animations, load more at the list's end (VLMLoadMore) and pull to refresh.
#include "Accounts/Manager/VLMAccountManager.h"
#include "Actions/Menus/VLMActionMenus.h"
#include "Core/Logging/VLMLog.h"
#include "List/MessageList/OVLMessageTableRowActionView.h"
#include "List/MessageList/VLMMessageViewController.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/Data/Stack.h"
#include "Platform/Layer/Animation.h"
#include "Platform/Layer/Transaction.h"
#include "Store/Actions/VLMActionUtility.h"
#include "Store/Enums/VLMActionType.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Sync/Refresh/VLMMultipleRefreshInfo.h"
#include "Toolkit/Table/OVLRowView.h"
#include "Toolkit/Table/OVLTableView.h"
#include "Toolkit/Table/VLMOVLTableAnimation.h"

#include <algorithm>

namespace {

constexpr int drop_in_overscan = 10;
constexpr double drop_in_rise = 200;
constexpr double drop_in_start_opacity = 0.5;
constexpr double drop_in_duration = 0.4;

// A null look stays null, leaving that side of the swipe without an info. The code is the text of
// the action type, which animation_for_row later compares with the types of a thread's pending
// actions.
std::shared_ptr<VLMOVLTableSwipeActionInfo> swipe_look_from_ui_info(const VLMActionLook& info) {
  if (!info) return nullptr;
  auto look = std::make_shared<VLMOVLTableSwipeActionInfo>();
  look->swipe_action_name = info->name;
  look->swipe_action_color = {info->swipe_color.get_red(), info->swipe_color.get_green(), info->swipe_color.get_blue(),
                              info->swipe_color.get_alpha()};
  look->swipe_action_code = std::string(vlm_action_type_text(info->action_type));
  return look;
}

std::shared_ptr<nova::data::Stack> row_commands_stack(const VLMMessageListServices& services) {
  return services.stack ? services.stack : nova::data::Stack::default_stack();
}

// The pointer form of any_cast gives null, and does not throw, when the row holds nothing or an
// object of another type; callers test for that.
const nova::data::ObjectId* sort_row_id(const OVLBaseRowView& row) {
  return std::any_cast<nova::data::ObjectId>(&row.object);
}

}  // namespace

// Maps rows to threads through their sort objects, dropping rows without an id, a sort object or a
// thread, so the result can be shorter than the input. Without a stack it is empty, which is why
// callers that check for an empty result can open a read on the stack afterwards.
std::vector<VLMThreadRef> VLMMessageViewController::threads_of_rows(const std::vector<std::shared_ptr<OVLRowView>>& rows) {
  std::vector<VLMThreadRef> threads;
  auto stack = row_commands_stack(services());
  if (!stack) return threads;
  std::vector<std::shared_ptr<OVLRowView>> ordered = rows;
  // Puts the threads in list order whatever order the rows came in: rows 7, 3 and 5 give the
  // threads of 3, 5 and 7. A copy is sorted because the caller's vector is const.
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a->row() < b->row(); });
  nova::data::ReadContext(stack).read([&](nova::data::Transaction& t) {
    for (const auto& row : ordered) {
      const auto* id = row ? sort_row_id(*row) : nullptr;
      if (!id) continue;
      VLMThreadSort sort = VLMThreadSort::cast(t.object(*id));
      if (!sort) continue;
      if (VLMThread thread = sort.thread()) threads.emplace_back(thread);
    }
  });
  return threads;
}

// ---- Swipes ----

std::shared_ptr<OVLRowActionView> VLMMessageViewController::new_row_action_view(OVLTableView&) {
  return OVLView::make<OVLMessageTableRowActionView>();
}

std::shared_ptr<VLMOVLTableSwipeActions> VLMMessageViewController::swipe_actions_for_row(
    OVLTableView&, const std::vector<std::shared_ptr<OVLRowView>>& rows) {
  auto looks = std::make_shared<VLMOVLTableSwipeActions>();
  const auto threads = threads_of_rows(rows);
  // With no threads the caller still gets an object, with neither side filled in.
  if (threads.empty()) return looks;
  nova::data::ReadContext(row_commands_stack(services())).read([&](nova::data::Transaction& t) {
    std::vector<VLMThread> read;
    for (const auto& ref : threads) {
      // The refs come from an earlier read, so a thread may have gone since; it is then left out
      // of the choice.
      if (VLMThread thread = ref.in(t)) read.push_back(thread);
    }
    const VLMSwipeChoice choice = VLMActionUtility::swipe_actions(read);
    looks->swipe_action_info_toward_left = swipe_look_from_ui_info(choice.toward_left);
    looks->swipe_action_info_toward_right = swipe_look_from_ui_info(choice.toward_right);
  });
  return looks;
}

// Outside all mail and search the answer is 2 without reading any thread. Within them it depends
// on the action the swipe would run: archive gives 1 toward the left but 0 toward the right, trash
// gives 2 either way, and other actions give 0 apart from move to inbox, which is treated like
// archive.
std::uint8_t VLMMessageViewController::swipe_end_mode(OVLTableView&, const std::shared_ptr<OVLRowView>& row,
                                                      bool toward_left) {
  const auto selected = folder_type_of(account_manager().my_selected_folder);
  // A selected folder without a known type compares unequal, so it does not count as all mail.
  const bool all_mail = selected == std::optional<std::int16_t>(static_cast<std::int16_t>(folder_type::all_mail));
  if (!all_mail && !is_searching) return 2;
  const auto threads = threads_of_rows({row});
  if (threads.empty()) return 0;
  VLMSwipeChoice choice;
  nova::data::ReadContext(row_commands_stack(services())).read([&](nova::data::Transaction& t) {
    if (VLMThread thread = threads.front().in(t)) choice = VLMActionUtility::swipe_actions({thread});
  });
  const VLMActionLook& look = toward_left ? choice.toward_left : choice.toward_right;
  if (!look) return 2;
  const vlm_action_type type = look->action_type;
  if (toward_left && (type == vlm_action_type::move_to_inbox || type == vlm_action_type::archive)) return 1;
  if (type == vlm_action_type::trash) return 2;
  return 0;
}

// Works the choice out again from the threads as they are now and does not reuse the looks that
// swipe_actions_for_row returned. If the threads changed in between, the action that runs follows
// their present state.
void VLMMessageViewController::did_swipe_row(OVLTableView&, const std::vector<std::shared_ptr<OVLRowView>>& rows,
                                             bool toward_left) {
  const auto threads = threads_of_rows(rows);
  if (threads.empty()) return;
  // Declared outside the read because look, below, refers into it until the command has been
  // filled in.
  VLMSwipeChoice choice;
  nova::data::ReadContext(row_commands_stack(services())).read([&](nova::data::Transaction& t) {
    std::vector<VLMThread> read;
    for (const auto& ref : threads) {
      if (VLMThread thread = ref.in(t)) read.push_back(thread);
    }
    choice = VLMActionUtility::swipe_actions(read);
  });
  const VLMActionLook& look = toward_left ? choice.toward_left : choice.toward_right;
  if (!look) return;
  VLMActionCommand command;
  command.action_type = look->action_type;
  // The command takes all the collected refs, including one that failed to resolve in the read
  // above.
  command.threads = VLMRunActionInfo::Refs<VLMThread>(threads.begin(), threads.end());
  services().actions->run_action(std::move(command));
}

// ---- Row animations ----

std::shared_ptr<VLMOVLTableAnimation> VLMMessageViewController::animation_for_row(
    OVLTableView&, const std::shared_ptr<OVLRowView>& row, const std::shared_ptr<VLMOVLTableSwipeActions>& actions) {
  // Returned unchanged for a row that no action removed, or whose sort object, thread or action
  // view is missing. Otherwise the read below either switches the animation off or sets up a swipe
  // that matches the action that removed the row.
  auto animation = std::make_shared<VLMOVLTableAnimation>();
  const auto* id = row ? sort_row_id(*row) : nullptr;
  if (!id) return animation;
  nova::data::ReadContext(row_commands_stack(services())).read([&](nova::data::Transaction& t) {
    VLMThreadSort sort = VLMThreadSort::cast(t.object(*id));
    if (!sort || sort.action_removed() == 0) return;
    VLMThread thread = sort.thread();
    if (!thread) {
      log_warn("should_remove_cell_view_animation missing thread");
      return;
    }
    if (!row->action_view) {
      log_warn("should_remove_cell_view_animation missing action_view");
      return;
    }
    // A row already moved left or right by its action view gets no second animation.
    if (row->action_view->row_action == row_action_type::left || row->action_view->row_action == row_action_type::right) {
      animation->should_animate = false;
      return;
    }
    animation->should_animate_cell = true;
    animation->swipe_animations = std::make_shared<VLMOVLTableSwipeActions>();
    // The direction used when no pending action matches either side; swipe_animations then stays
    // empty.
    animation->toward_left = true;
    // Missing actions or a missing look give an empty code, which the loop below skips.
    const auto code_of = [&](bool left) -> std::string {
      if (!actions) return {};
      const auto& look = actions->info_toward(left);
      return look ? look->swipe_action_code : std::string();
    };
    const std::string left_code = code_of(true);
    const std::string right_code = code_of(false);
    const auto pending = VLMActionUtility::retryable_actions(thread);
    // Looks for the side whose code is among the thread's pending actions. If the left code is not
    // pending and the right one is, the row leaves toward the right; if both are pending, left
    // wins because it is tried first.
    for (bool left : {true, false}) {
      const std::string& code = left ? left_code : right_code;
      if (code.empty()) continue;
      for (const VLMAction& action : pending) {
        if (action.action_type().value_or("") != code) continue;
        auto look = swipe_look_from_ui_info(VLMActionUtility::ui_info(vlm_action_type_from_text(code).value_or(vlm_action_type::none)));
        if (left) {
          animation->swipe_animations->swipe_action_info_toward_left = look;
        } else {
          animation->swipe_animations->swipe_action_info_toward_right = look;
        }
        animation->toward_left = left;
        // Leaves the whole read, not just the inner loop, so only one side is filled in.
        return;
      }
    }
  });
  return animation;
}

// Lets rows fall into place in two passes: the first puts them above their places, the second
// animates them down. Rows outside the widened visible range are left as they are.
void VLMMessageViewController::did_layout_rows(OVLTableView& table, const std::vector<std::shared_ptr<OVLRowView>>& rows) {
  const auto visible = table.visible_row_indexes(drop_in_overscan);
  if (visible.empty()) return;
  std::vector<std::shared_ptr<OVLRowView>> dropping;
  for (const auto& row : rows) {
    if (row && row->row() >= visible.front() && row->row() <= visible.back()) dropping.push_back(row);
  }
  const double height = table.row_height;
  // Positions are row centres, hence the half width here and the half height below.
  const double mid_x = table.bounds().size.width / 2;
  {
    // The block closes this transaction before the second pass, which reads the position and
    // opacity set here as its starting values.
    nova::layer::ScopedTransaction quiet(true);
    for (const auto& row : dropping) {
      // With a row height of 80, row 2 starts at 160 - 200 + 40 = 0 and lands at 160 + 40 = 200.
      row->set_position({mid_x, static_cast<double>(row->row()) * height - drop_in_rise + height / 2});
      row->set_opacity(drop_in_start_opacity);
    }
  }
  for (const auto& row : dropping) {
    const double end_y = static_cast<double>(row->row()) * height + height / 2;
    nova::layer::AnimationGroup group;
    group.duration = drop_in_duration;
    nova::layer::BasicAnimation fall;
    fall.key_path = "position.y";
    fall.from = row->position().y;
    fall.to = end_y;
    fall.timing = nova::layer::TimingFunction::ease_in_ease_out;
    nova::layer::BasicAnimation fade;
    fade.key_path = "opacity";
    fade.from = row->opacity();
    fade.to = 1.0;
    fade.timing = nova::layer::TimingFunction::linear;
    group.animations = {fall, fade};
    nova::layer::ScopedTransaction quiet(true);
    // The first pass left the row's own values at the start of the fall, so they have to be moved
    // to the end as well, or the row would stay raised and half transparent once the animation is
    // over. This comes after the from values are read; before them, the fall would start where it
    // ends.
    row->set_position({mid_x, end_y});
    row->set_opacity(1);
    row->add_animation(group, "message_animation_group");
  }
}

// ---- Load more and pull to refresh ----

void VLMMessageViewController::did_scroll(OVLTableView&, scroll_source, bool, double, double y) { load_more(y); }

void VLMMessageViewController::did_scroll_other(OVLTableView&) { refresh_current(); }

void VLMMessageViewController::load_more(double scroll_y) {
  // Without a table there is nothing to measure the scroll against.
  const auto& table = table_view();
  if (!table) return;
  // The trigger keeps its own folder and search, so both are renewed on each scroll before it
  // decides; otherwise it could ask for more of a list that is no longer shown.
  load_more_trigger->last_folder = last_folder;
  // The search is copied by value, and a null one becomes nullopt, which clears any search left
  // from an earlier scroll.
  load_more_trigger->last_search_info = last_search_info ? std::optional<VLMSearchInfo>(*last_search_info) : std::nullopt;
  load_more_trigger->load_more(*table, scroll_y);
}

void VLMMessageViewController::refresh_current() {
  // Pull to refresh does nothing while the cycle is not running. The functions are tested before
  // use, so services without them are accepted.
  if (!services().cycle_active || !services().cycle_active()) return;
  if (!services().refresh) return;
  services().refresh(VLMMultipleRefreshInfo::of_folder(account_manager().my_selected_folder), nullptr);
}
