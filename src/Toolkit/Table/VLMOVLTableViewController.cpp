#include "Toolkit/Table/VLMOVLTableViewController.h"

#include "Platform/Data/Uuid.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Layer/Autoresizing.h"
#include "Platform/Layer/Host.h"
#include "Toolkit/Table/VLMOVLTableAnimation.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr double table_scale_without_window = 2.0;

}  // namespace

const std::shared_ptr<OVLTableView>& VLMOVLTableViewController::table_view() {
  if (!table_view_) {
    table_view_ = OVLView::make<OVLTableView>();
    table_view_->set_name("table");
    table_view_->set_autoresizing_mask(nova::layer::autoresize_width | nova::layer::autoresize_height);
    table_view_->row_height = table_row_height;
  }
  return table_view_;
}

const std::shared_ptr<nova::data::ListMonitor>& VLMOVLTableViewController::monitor() {
  if (!monitor_) monitor_ = make_monitor();
  return monitor_;
}

const std::vector<nova::data::ObjectId>& VLMOVLTableViewController::all_objects() {
  static const std::vector<nova::data::ObjectId> none;
  const auto& list = monitor();
  return list ? list->objects() : none;
}

void VLMOVLTableViewController::view_did_load() {
  OVLNSViewController::view_did_load();
  build_layers();
}

void VLMOVLTableViewController::build_layers() {
  const auto& table = table_view();
  if (!my_host_layer) return;
  auto host = my_host_layer->nsview.lock();
  table->nsview = host;
  table->set_nsview_recursively(host);
  auto scale = host ? host->window_scale() : std::nullopt;
  table->set_contents_scale(scale.value_or(table_scale_without_window));
  table->dark_mode = table->is_dark_mode();
  my_host_layer->add_sub_view(table);
}

void VLMOVLTableViewController::start() {
  OVLNSViewController::start();
  start_list();
}

void VLMOVLTableViewController::start_list() {
  monitor_ = make_monitor();
  auto self = std::static_pointer_cast<VLMOVLTableViewController>(shared_from_this());
  monitor_updater_.reset();
  monitor_updater_ = std::make_shared<VLMOVLTableMonitorUpdater>(
      "none", table_view(), monitor_, 0, std::weak_ptr<VLMOVLTableMonitorUpdaterProtocol>(self));
  table_view()->table_delegatex = std::weak_ptr<OVLTableViewProtocol>(self);
  reload_table();
}

void VLMOVLTableViewController::reload_table() { table_view()->reload_data(); }

void VLMOVLTableViewController::monitor_updater_did_append(VLMOVLTableMonitorUpdater&) { table_view()->rows_appended(); }

std::shared_ptr<OVLRowView> VLMOVLTableViewController::row_view_for_row(OVLTableView& table, std::int64_t row) {
  auto view = table.get_unused_row(row);
  const auto& objects = all_objects();
  if (row >= 0 && row < static_cast<std::int64_t>(objects.size())) {
    view->set_object(objects[static_cast<std::size_t>(row)]);
  } else {
    view->set_object({});
  }
  return view;
}

std::shared_ptr<VLMOVLTableAnimation> VLMOVLTableViewController::animation_for_row(
    OVLTableView&, const std::shared_ptr<OVLRowView>&, const std::shared_ptr<VLMOVLTableSwipeActions>&) {
  return std::make_shared<VLMOVLTableAnimation>();
}

std::shared_ptr<VLMOVLTableSwipeActions> VLMOVLTableViewController::swipe_actions_for_row(
    OVLTableView&, const std::vector<std::shared_ptr<OVLRowView>>&) {
  return std::make_shared<VLMOVLTableSwipeActions>();
}

std::optional<std::string> VLMOVLTableViewController::monitor_updater_guid() {
  auto text = nova::data::uuid_text(nova::data::new_uuid());
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

void VLMOVLTableViewController::apply_appearance() {
  std::weak_ptr<VLMOVLTableViewController> weak = std::static_pointer_cast<VLMOVLTableViewController>(shared_from_this());
  nova::DispatchQueue::main()->async([weak] {
    if (auto self = weak.lock()) self->reload_for_appearance();
  });
}

void VLMOVLTableViewController::reload_for_appearance() { table_view()->reload_data(); }
