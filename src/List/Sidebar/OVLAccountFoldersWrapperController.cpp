/*
 * Presents one account as a header button above a table of its folders, and keeps the table's
 * selection in step with the folder selected in the account manager. make copies what it needs of
 * the account in one read, builds the folder monitor and then calls start_element, which wires
 * header, table, manager and updater. A row picked in the table goes to the manager through
 * did_change_selection; manager events come back through account_manager_did_change to
 * select_current_folder. Folders are held as references and looked up in a short read when needed;
 * a read that throws is logged.
 */
#include "List/Sidebar/OVLAccountFoldersWrapperController.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Utilities/VLMLocalized.h"
#include "List/Sidebar/OVLAccountFolderRowView.h"
#include "List/Sidebar/VLMFolderLook.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/Layer/Animation.h"
#include "Platform/Layer/Autoresizing.h"
#include "Platform/Layer/Host.h"
#include "Platform/Layer/Image.h"
#include "Platform/Layer/Transaction.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Queries/VLMFolderQueryUtility.h"
#include "Toolkit/Layer/OVLAccessibility.h"
#include "Toolkit/Layer/OVLAccordionView.h"
#include "Toolkit/Layer/OVLViewControllerView.h"
#include "Toolkit/Table/VLMOVLTableAnimation.h"
#include "Toolkit/Table/VLMOVLTableSwipeActions.h"

#include <giomm/menu.h>
#include <giomm/menuitem.h>
#include <glibmm/variant.h>

#include <exception>

using nova::layer::ScopedTransaction;
using nova::layer::Transaction;

namespace {

constexpr double element_scale_without_window = 2.0;

// A layer of the element joins the element's root with the root's host, scale and appearance.
void add_to_element_root(OVLView& root, const std::shared_ptr<OVLView>& layer) {
  auto host = root.nsview.lock();
  layer->nsview = host;
  layer->set_nsview_recursively(host);
  auto scale = host ? host->window_scale() : std::nullopt;
  layer->set_contents_scale(scale.value_or(element_scale_without_window));
  layer->dark_mode = layer->is_dark_mode();
  root.add_sub_view(layer);
}

// Made once, during make's read, so that description() needs no read of its own.
std::string account_description(const VLMAccount& account) {
  return "<VLMAccount zguid: " + account.zguid() + " mail: " + account.mail().value_or("") + ">";
}

// The account's picture as a layer image drawn at the header's picture size.
std::shared_ptr<const nova::layer::Image> picture_of(const VLMAccount& account) {
  auto image = VLMAccountUtility::account_image(account);
  if (!image || image->width <= 0 || image->height <= 0) return nullptr;
  // Pixels per unit of the header's picture: an image three times as wide as picture_size gets
  // scale 3.
  const double scale = image->width / OVLFolderAccountButtonView::picture_size;
  return nova::layer::Image::from_rgba(image->width, image->height, image->pixels, scale);
}

}  // namespace

std::shared_ptr<OVLAccountFoldersWrapperController> OVLAccountFoldersWrapperController::make(
    const VLMAccountRef& account, VLMSidebarServices services) {
  AccountInfo info;
  info.account = account;
  std::shared_ptr<const nova::layer::Image> picture;
  // The request of a null account stands in case the account is gone or the read throws: the
  // element is then still made.
  nova::data::FetchRequest folders = VLMFolderQueryUtility::folder_list_clauses(VLMAccount(), 2).request(VLMFolder::entity());
  auto stack = services.data_stack();
  if (stack) {
    try {
      // Only plain values leave this read; the entity belongs to its transaction.
      nova::data::ReadContext(stack).read([&](nova::data::Transaction& t) {
        VLMAccount entity = account.in(t);
        if (!entity) return;
        info.mail = entity.mail();
        info.unified = entity.accountType() == raw_value(account_type::all);
        info.description = account_description(entity);
        if (!info.unified) picture = picture_of(entity);
        folders = VLMFolderQueryUtility::folder_list_clauses(entity, 2).request(VLMFolder::entity());
      });
    } catch (const std::exception& error) {
      log_error(std::string("account element ") + error.what());
    }
  }
  // info and services are moved away here, so what follows reads element->account_ and the stack
  // fetched earlier.
  auto element = std::make_shared<OVLAccountFoldersWrapperController>(std::move(info), std::move(services));
  auto& label = *element->header_->account_label()->text_layer;
  auto& image = *element->header_->account_image_view();
  if (element->account_.unified) {
    label.set_text(vlm_localized("All Accounts"));
    image.set_contents(nullptr);
    image.set_hidden(true);
  } else {
    label.set_text(element->account_.mail.value_or(vlm_localized("Unknown")));
    image.set_contents(picture);
    image.set_hidden(picture == nullptr);
  }
  // Before start_element, which makes the updater only if a monitor exists.
  if (stack) element->monitor_ = nova::data::ListMonitor::make(stack, std::move(folders));
  element->start_element();
  return element;
}

OVLAccountFoldersWrapperController::OVLAccountFoldersWrapperController(AccountInfo info, VLMSidebarServices services)
    : account_(std::move(info)), services_(std::move(services)), header_(OVLView::make<OVLFolderAccountButtonView>()) {
  button = header_;
  table_view = OVLView::make<OVLTableView>();
}

OVLAccountFoldersWrapperController::~OVLAccountFoldersWrapperController() = default;

void OVLAccountFoldersWrapperController::start_element() {
  // shared_from_this needs the shared owner that make has just created, so none of this can be
  // done in the constructor.
  auto self = std::static_pointer_cast<OVLAccountFoldersWrapperController>(shared_from_this());

  header_->type = button_type::standard;
  const VLMAccountRef shown = account_.account;
  std::weak_ptr<VLMAccountManager> weak_manager = services_.manager();
  // Holds the account reference and a weak manager, not the element: the element owns the header,
  // and a strong self would keep both alive forever. A click after the manager is gone does
  // nothing.
  header_->click_block = [shown, weak_manager](OVLButtonView&) {
    if (auto manager = weak_manager.lock()) manager->select_account(shown, false);
  };

  table_view->allow_empty_selection = false;
  table_view->table_delegatex = std::weak_ptr<OVLTableViewProtocol>(self);
  table_view->set_autoresizing_mask(nova::layer::autoresize_width);
  table_view->row_height = folder_row_height;
  table_view->scroll_view->scroll_enabled = true;
  view();  // the header and the table join the root layer

  services_.manager()->multi_delegate.add(std::static_pointer_cast<VLMAccountManagerEventProtocol>(self));

  // Made last, when the table has its delegate and its layers. Without a monitor the table has 0
  // rows.
  if (monitor_) {
    monitor_updater_ = std::make_shared<VLMOVLTableMonitorUpdater>(
        account_.mail.value_or("Unknown"), table_view, monitor_, 0,
        std::weak_ptr<VLMOVLTableMonitorUpdaterProtocol>(self));
  }
}

void OVLAccountFoldersWrapperController::view_did_load(const std::shared_ptr<OVLViewControllerView>& root) {
  OVLViewController::view_did_load(root);
  add_to_element_root(*root, header_);
  add_to_element_root(*root, table_view);
}

std::string OVLAccountFoldersWrapperController::description() const {
  return "OVLAccountFoldersWrapperController " + account_.description;
}

// ---- Lookups ------------------------------------------------------------------------------------

std::optional<std::int64_t> OVLAccountFoldersWrapperController::index_of_folder(const VLMFolderRef& folder) const {
  if (!monitor_ || !folder) return std::nullopt;
  const std::size_t index = monitor_->index_of(folder.id());
  // An index at or past the count means the folder is not listed.
  if (index >= monitor_->count()) return std::nullopt;
  return static_cast<std::int64_t>(index);
}

VLMFolderRef OVLAccountFoldersWrapperController::folder_at(std::int64_t row) const {
  // The sign is tested before the cast to size_t, which would turn -1 into a huge index. Callers
  // take the empty reference as no folder.
  if (!monitor_ || row < 0 || row >= static_cast<std::int64_t>(monitor_->count())) return VLMFolderRef();
  VLMFolderRef folder;
  try {
    monitor_->read_rows(static_cast<std::size_t>(row), 1, [&](std::vector<nova::data::Object>& objects) {
      if (!objects.empty()) folder = VLMFolderRef(VLMFolder(objects.front()));
    });
  } catch (const std::exception& error) {
    log_error(std::string("account element ") + error.what());
  }
  return folder;
}

std::optional<std::string> OVLAccountFoldersWrapperController::mail_of(const VLMAccountRef& other) const {
  if (!other) return std::nullopt;
  if (other.id() == account_.account.id()) return account_.mail;
  auto stack = services_.data_stack();
  if (!stack) return std::nullopt;
  try {
    return nova::data::ReadContext(stack).read([&](nova::data::Transaction& t) -> std::optional<std::string> {
      VLMAccount entity = other.in(t);
      return entity ? entity.mail() : std::nullopt;
    });
  } catch (const std::exception& error) {
    log_error(std::string("account element ") + error.what());
    return std::nullopt;
  }
}

// ---- Selection ----------------------------------------------------------------------------------

void OVLAccountFoldersWrapperController::select_current_folder() {
  const auto row = index_of_folder(services_.manager()->my_selected_folder);
  if (!row) {
    table_view->deselect_rows(0, true, false);
    return;
  }
  // A row clicked here is already selected when the manager's event comes back; it is announced,
  // not selected again.
  if (table_view->selected_rows.contains(*row)) {
    announce_selected_folder();
    return;
  }
  table_view->deselect_rows(*row, false, false);
  table_view->set_row_selected(*row, true, false, true, false);
  announce_selected_folder();
}

void OVLAccountFoldersWrapperController::announce_selected_folder() {
  if (table_view->selected_rows.empty()) return;
  const VLMFolderRef folder = folder_at(*table_view->selected_rows.begin());
  auto stack = services_.data_stack();
  if (!folder || !stack) return;
  std::optional<VLMFolderLook> look;
  try {
    look = nova::data::ReadContext(stack).read([&](nova::data::Transaction& t) -> std::optional<VLMFolderLook> {
      VLMFolder entity = folder.in(t);
      if (!entity) return std::nullopt;
      return VLMFolderLook::make(entity);
    });
  } catch (const std::exception& error) {
    log_error(std::string("account element ") + error.what());
  }
  if (!look) return;
  std::string description;
  if (look->threads_total > 0) {
    const auto count = static_cast<unsigned long>(look->threads_total);
    std::string text = g_dngettext("nova", "%d thread", "%d threads", count);
    // The number is put in by hand, and a translation without %d is used as it stands.
    if (const std::size_t at = text.find("%d"); at != std::string::npos) {
      text.replace(at, 2, std::to_string(look->threads_total));
    }
    description = text;
  }
  // With 3 threads the text is "3 threads, " and the mail; with 0 it is the mail alone, without a
  // comma.
  if (account_.mail && !account_.mail->empty()) description += (description.empty() ? "" : ", ") + *account_.mail;
  ovl_accessibility::announce(*table_view, look->name, description);
}

void OVLAccountFoldersWrapperController::did_change_selection(OVLTableView& table, std::int64_t, bool, bool) {
  // Emptying the selection is not passed on: select_current_folder and set_expanded do it
  // themselves, and the manager's folder must survive that. begin() below also needs a row.
  if (table.selected_rows.empty()) return;
  if (&table == table_view.get()) announce_selected_folder();
  const VLMFolderRef folder = folder_at(*table.selected_rows.begin());
  if (!folder) return;
  services_.manager()->select_folder(folder, false);
}

void OVLAccountFoldersWrapperController::account_manager_did_change(const VLMAccountRef& account, const VLMFolderRef&,
                                                                    const VLMThreadRefs&, account_manager_change kind,
                                                                    bool) {
  if (kind == account_manager_change::threads) return;
  auto wrapper = std::dynamic_pointer_cast<OVLAccordionElementWrapper>(wrapper_delegatex.lock());
  // Opens a closed element when the event concerns its account, matched by mail. Without a wrapper
  // or an accordion the opening is skipped, but the selection below still follows the manager.
  if (wrapper && !wrapper->expanded_accorddion && mail_of(account) == account_.mail && event_delegatex.lock()) {
    expand_in_accordion();
  }
  // After the opening, since set_expanded deselects and reloads the table.
  select_current_folder();
}

void OVLAccountFoldersWrapperController::expand_in_accordion() {
  if (auto accordion = event_delegatex.lock()) accordion->expand_element(*this);
}

// ---- Opening ------------------------------------------------------------------------------------

void OVLAccountFoldersWrapperController::set_expanded(bool, bool animated, double, double, double width, double height,
                                                      double duration) {
  // begin and commit are written out because the rows' start state has to be committed before
  // unfold_rows opens its own transaction; the early return must commit as well.
  Transaction::begin();
  Transaction::set_disable_actions(true);
  table_view->set_frame({0, header_height, width, height - header_height});
  if (auto point = table_view->scroll_view->clamped_scroll_point(0, 0)) {
    ScopedTransaction nested(true);
    table_view->scroll_view->set_scroll_origin(scroll_source::code, false, point->x, point->y);
    table_view->scroll_view->update_knobs();
  }
  // The order counts: row numbers from before the reload may now mean other folders, so they are
  // dropped first, and the new selection is looked up from the manager's folder in the reloaded
  // table.
  table_view->deselect_rows(0, true, false);
  table_view->reload_data();
  select_current_folder();
  if (!animated) {
    Transaction::commit();
    return;
  }
  const double centre_x = table_view->bounds().width() / 2;
  // Each row starts invisible on the place of row 0, whose middle is half a row height down.
  for (const auto& row : table_view->row_views) {
    row->set_position({centre_x, folder_row_height / 2});
    row->set_opacity(0);
  }
  Transaction::commit();
  unfold_rows(duration);
}

void OVLAccountFoldersWrapperController::unfold_rows(double duration) {
  ScopedTransaction quiet(true);
  for (const auto& row : table_view->row_views) {
    // The middle of the row's own place: row 0 ends at 0.5 row heights, where it already is, and
    // row 2 moves from 0.5 to 2.5.
    const double end_y = folder_row_height * (static_cast<double>(row->row()) + 0.5);
    nova::layer::BasicAnimation move;
    move.key_path = "position.y";
    // Read before set_position below overwrites it; the same holds for the opacity.
    move.from = row->position().y;
    move.to = end_y;
    move.timing = nova::layer::TimingFunction::ease_in_ease_out;
    nova::layer::BasicAnimation fade;
    fade.key_path = "opacity";
    fade.from = row->opacity();
    fade.to = 1.0;
    fade.timing = nova::layer::TimingFunction::linear;
    nova::layer::AnimationGroup group;
    group.duration = duration;
    group.animations = {move, fade};
    // The row's own values go to the end of the animation, so that it stays there, visible, once
    // the animation is over.
    row->set_position({row->position().x, end_y});
    row->set_opacity(1);
    row->add_animation(group, folder_animation_key);
  }
}

// ---- Table --------------------------------------------------------------------------------------

std::int64_t OVLAccountFoldersWrapperController::number_of_rows(OVLTableView&) {
  return monitor_ ? static_cast<std::int64_t>(monitor_->count()) : 0;
}

std::shared_ptr<OVLRowView> OVLAccountFoldersWrapperController::row_view_for_row(OVLTableView& table, std::int64_t row) {
  // A reused row may still hold another folder, so the reference is set every time; the look
  // itself is read in the row's reload_content. An empty reference from folder_at leaves the row's
  // last look.
  auto view = table.get_unused_row(row);
  if (auto* folder_row = dynamic_cast<OVLAccountFolderRowView*>(view.get())) {
    folder_row->show_folder(folder_at(row), services_.data_stack());
  }
  return view;
}

std::shared_ptr<OVLRowView> OVLAccountFoldersWrapperController::new_row_view(OVLTableView&) {
  // The type matters: row_view_for_row hands a folder only to rows of this class.
  return OVLView::make<OVLAccountFolderRowView>();
}

std::shared_ptr<VLMOVLTableSwipeActions> OVLAccountFoldersWrapperController::swipe_actions_for_row(
    OVLTableView&, const std::vector<std::shared_ptr<OVLRowView>>&) {
  return std::make_shared<VLMOVLTableSwipeActions>();
}

std::shared_ptr<VLMOVLTableAnimation> OVLAccountFoldersWrapperController::animation_for_row(
    OVLTableView&, const std::shared_ptr<OVLRowView>&, const std::shared_ptr<VLMOVLTableSwipeActions>&) {
  auto animation = std::make_shared<VLMOVLTableAnimation>();
  animation->should_animate = true;
  animation->toward_left = false;
  animation->should_animate_cell = false;
  return animation;
}

std::optional<std::string> OVLAccountFoldersWrapperController::monitor_updater_guid() {
  return account_.mail.value_or("");
}

void OVLAccountFoldersWrapperController::monitor_updater_did_refetch(VLMOVLTableMonitorUpdater&) {
  table_view->reload_data();
}

// ---- Context menu -------------------------------------------------------------------------------

std::shared_ptr<Gio::MenuModel> OVLAccountFoldersWrapperController::menu_for_row(OVLTableView&, std::int64_t row,
                                                                                const OVLEvent&) {
  const VLMFolderRef folder = folder_at(row);
  if (!folder) return nullptr;
  auto menu = Gio::Menu::create();
  // The unified account gets an empty menu, while a row without a folder gets none.
  if (account_.unified) return menu;
  auto item = Gio::MenuItem::create(vlm_localized("Resync Folder"), "");
  // The target is the row in the folder's id, not its row in the table, so it still means the same
  // folder if the list changes while the menu is open.
  item->set_action_and_target(std::string(resync_action_group) + "." + resync_action_name,
                              Glib::Variant<gint64>::create(folder.id().row));
  menu->append_item(item);
  return menu;
}

bool OVLAccountFoldersWrapperController::resync_folder(const Glib::VariantBase& target) {
  // Takes only the 64-bit integer that menu_for_row puts in ("x"); the type test comes before
  // cast_dynamic, which throws on another type.
  if (!target.gobj() || !target.is_of_type(Glib::VariantType("x")) || !monitor_) return false;
  const gint64 wanted = Glib::VariantBase::cast_dynamic<Glib::Variant<gint64>>(target).get();
  VLMFolderRef folder;
  // The id is searched in the current list, so a folder that has left it since gives false.
  for (std::size_t i = 0; i < monitor_->count(); ++i) {
    if (monitor_->object_at(i).row == wanted) folder = folder_at(static_cast<std::int64_t>(i));
  }
  if (!folder) return false;
  auto request = std::make_shared<const VLMMultipleRefreshInfo>(folder, std::nullopt, VLMAccountRef{}, std::nullopt,
                                                                false, true);
  // A failure is just logged; true below means the request was handed over, not that it succeeded.
  // The callback captures nothing, so it does not depend on the element being alive.
  services_.run_refresh(std::move(request), [](std::optional<VLMError> error) {
    if (error) log_error("resync_folder " + error->text());
  });
  return true;
}
