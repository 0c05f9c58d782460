#include "Toolkit/WidgetTables/VLMTableRowModel.h"

#include <algorithm>

Glib::RefPtr<VLMTableRowModel> VLMTableRowModel::create() {
  return Glib::make_refptr_for_instance<VLMTableRowModel>(new VLMTableRowModel());
}

VLMTableRowModel::VLMTableRowModel() : Glib::ObjectBase(typeid(VLMTableRowModel)), Gio::ListModel(), Glib::Object() {}

VLMTableRowModel::~VLMTableRowModel() = default;

GType VLMTableRowModel::get_item_type_vfunc() { return Glib::Object::get_base_type(); }

guint VLMTableRowModel::get_n_items_vfunc() { return static_cast<guint>(items_.size()); }

gpointer VLMTableRowModel::get_item_vfunc(guint position) {
  Glib::RefPtr<VLMTableRowItem> item = get_item(position);
  return item ? g_object_ref(item->gobj()) : nullptr;
}

Glib::RefPtr<VLMTableRowItem> VLMTableRowModel::get_item(guint row) {
  if (row >= items_.size()) return {};
  Glib::RefPtr<VLMTableRowItem>& item = items_[row];
  if (item) return item;
  if (!reader_) {
    item = VLMTableRowItem::create(std::move(objects_[row]));
  } else if (deferring_) {
    item = VLMTableRowItem::create({});
    deferred_.push_back(item);
  } else {
    item = VLMTableRowItem::create(reader_(row));
  }
  return item;
}

Glib::RefPtr<VLMTableRowItem> VLMTableRowModel::made_item(std::size_t row) const {
  return row < items_.size() ? items_[row] : Glib::RefPtr<VLMTableRowItem>();
}

std::optional<std::size_t> VLMTableRowModel::row_of(const VLMTableRowItem& item) const {
  return find_made([&](const VLMTableRowItem& made) { return &made == &item; });
}

std::optional<std::size_t> VLMTableRowModel::find_made(const std::function<bool(const VLMTableRowItem&)>& test) const {
  for (std::size_t row = 0; row < items_.size(); ++row) {
    if (items_[row] && test(*items_[row])) return row;
  }
  return std::nullopt;
}

void VLMTableRowModel::reload(std::size_t count, RowReader reader, const KeptItem& kept) {
  reader_ = std::move(reader);
  objects_.clear();
  reload_rows(count, kept);
}

void VLMTableRowModel::reload(std::vector<std::any> objects, const KeptItem& kept) {
  reader_ = nullptr;
  objects_ = std::move(objects);
  reload_rows(objects_.size(), kept);
}

void VLMTableRowModel::reload_rows(std::size_t count, const KeptItem& kept) {
  deferring_ = false;
  deferred_.clear();
  const std::size_t old_count = items_.size();
  const std::size_t staying = std::min(old_count, count);
  std::vector<std::size_t> kept_rows;
  for (std::size_t row = 0; row < staying; ++row) {
    Glib::RefPtr<VLMTableRowItem>& item = items_[row];
    if (!item) continue;
    // Held by the model alone (no row widget, no selection): nothing would see it go, and its
    // row is made afresh when asked for.
    if (G_OBJECT(item->gobj())->ref_count == 1) {
      item.reset();
      continue;
    }
    item->object = reader_ ? reader_(row) : std::move(objects_[row]);
    kept_rows.push_back(row);
  }
  items_.resize(count);
  if (old_count != count) items_changed(static_cast<guint>(staying), static_cast<guint>(old_count - staying),
                                        static_cast<guint>(count - staying));
  for (std::size_t row : kept_rows) {
    if (row < items_.size() && items_[row]) kept(items_[row], row);
  }
}

bool VLMTableRowModel::grow(std::size_t count) {
  const std::size_t old_count = items_.size();
  if (!reader_ || count < old_count) return false;
  items_.resize(count);
  if (count > old_count) items_changed(static_cast<guint>(old_count), 0, static_cast<guint>(count - old_count));
  return true;
}

void VLMTableRowModel::insert(std::size_t row, std::any object) {
  if (row > items_.size()) return;
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(row), VLMTableRowItem::create(std::move(object)));
  if (!reader_) objects_.insert(objects_.begin() + static_cast<std::ptrdiff_t>(row), std::any());
  items_changed(static_cast<guint>(row), 0, 1);
}

void VLMTableRowModel::remove(std::size_t row) {
  if (row >= items_.size()) return;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(row));
  if (!reader_) objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(row));
  items_changed(static_cast<guint>(row), 1, 0);
}

void VLMTableRowModel::defer_reads() { deferring_ = true; }

std::vector<std::pair<Glib::RefPtr<VLMTableRowItem>, std::size_t>> VLMTableRowModel::read_deferred() {
  deferring_ = false;
  std::vector<std::pair<Glib::RefPtr<VLMTableRowItem>, std::size_t>> read;
  for (const Glib::RefPtr<VLMTableRowItem>& item : deferred_) {
    const std::optional<std::size_t> row = row_of(*item);
    if (!row || !reader_) continue;
    item->object = reader_(*row);
    read.emplace_back(item, *row);
  }
  deferred_.clear();
  return read;
}

void VLMTableRowModel::forget_reader() {
  if (reader_) reader_ = [](std::size_t) { return std::any(); };
}
