#include "Toolkit/WidgetTables/VLMTableRowItem.h"

Glib::RefPtr<VLMTableRowItem> VLMTableRowItem::create(std::any object) {
  return Glib::make_refptr_for_instance<VLMTableRowItem>(new VLMTableRowItem(std::move(object)));
}

VLMTableRowItem::VLMTableRowItem(std::any object) : object(std::move(object)) {}
