// The list model of a table's rows (VLMTableRowItem) that makes a row's item only when someone
// asks for it (the list for the rows it shows, the selection, a caller): a long list costs its
// row count and the items of the rows seen, not an item per row. The rows' objects come either
// from a list the model was given whole (each kept until its row's item is made) or from a
// reader that the model asks for a row's object when it makes the row's item. An item once made
// stays the same object at its row, its row number moving with insertions and removals above it.
// Main thread only.
#pragma once

#include "Toolkit/WidgetTables/VLMTableRowItem.h"

#include <giomm/listmodel.h>
#include <glibmm/object.h>

#include <any>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class VLMTableRowModel : public Gio::ListModel, public Glib::Object {
 public:
  // The object of a row, asked for when the row's item is made.
  using RowReader = std::function<std::any(std::size_t row)>;
  // An item kept across a reload, with its row and its object read again.
  using KeptItem = std::function<void(const Glib::RefPtr<VLMTableRowItem>& item, std::size_t row)>;

  static Glib::RefPtr<VLMTableRowModel> create();
  ~VLMTableRowModel() override;

  std::size_t size() const { return items_.size(); }
  // The item of the row, made now if it was not, or null outside the rows.
  Glib::RefPtr<VLMTableRowItem> get_item(guint row);
  // The item of the row if it has been made, else null.
  Glib::RefPtr<VLMTableRowItem> made_item(std::size_t row) const;
  // The row of the item, or none when it is no row of the model.
  std::optional<std::size_t> row_of(const VLMTableRowItem& item) const;
  // The first row whose item has been made and passes the test, or none.
  std::optional<std::size_t> find_made(const std::function<bool(const VLMTableRowItem&)>& test) const;

  // The rows become `count` rows whose objects `reader` gives, or the given objects. The items
  // made of the rows that stay get their rows' objects again and are handed to `kept`, except
  // those nobody but the model holds, which are let go (their rows are made again when asked
  // for); the rows past the new end go.
  void reload(std::size_t count, RowReader reader, const KeptItem& kept);
  void reload(std::vector<std::any> objects, const KeptItem& kept);
  // The rows grow to `count` at their end, the new rows' objects from the reader; false (and
  // nothing changes) without a reader or when the model has more rows already.
  bool grow(std::size_t count);
  // One row of the object inserted at `row` (up to the end), or the row removed.
  void insert(std::size_t row, std::any object);
  void remove(std::size_t row);

  // While the reader's rows run ahead of the model's (a batch of changes being applied one
  // row at a time), the items made in the meantime get no object; read_deferred gives them
  // their objects and returns them with their rows, once the rows agree again.
  void defer_reads();
  std::vector<std::pair<Glib::RefPtr<VLMTableRowItem>, std::size_t>> read_deferred();
  // The reader is dropped (its owner goes): rows made later have no object.
  void forget_reader();

 protected:
  VLMTableRowModel();

  GType get_item_type_vfunc() override;
  guint get_n_items_vfunc() override;
  gpointer get_item_vfunc(guint position) override;

 private:
  void reload_rows(std::size_t count, const KeptItem& kept);

  std::vector<Glib::RefPtr<VLMTableRowItem>> items_;
  // Without a reader: the objects of the rows whose items are not made yet.
  std::vector<std::any> objects_;
  RowReader reader_;
  bool deferring_ = false;
  std::vector<Glib::RefPtr<VLMTableRowItem>> deferred_;
};
