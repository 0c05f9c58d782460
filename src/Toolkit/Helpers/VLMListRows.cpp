/*
 * Moves a list's selection by one step, doing all the bounds checks in one signed calculation that
 * both directions share.
 */
#include "Toolkit/Helpers/VLMListRows.h"

#include <gtkmm/bitset.h>
#include <gtkmm/listview.h>
#include <gtkmm/selectionmodel.h>

namespace {

void move_selection(Gtk::ListView& list, int step) {
  auto model = list.get_model();
  if (!model) return;
  const auto rows = static_cast<long long>(g_list_model_get_n_items(G_LIST_MODEL(model->gobj())));
  if (rows == 0) return;
  auto selection = model->get_selection();
  // No selection counts as row -1: a step down gives 0, the first row, and a step up gives -2,
  // which is rejected below. Signed numbers keep these from wrapping.
  const long long selected = selection->is_empty() ? -1 : static_cast<long long>(selection->get_minimum());
  const long long target = selected + step;
  if (target < 0 || target >= rows) return;
  // True unselects the other rows.
  model->select_item(static_cast<guint>(target), true);
  gtk_widget_activate_action(GTK_WIDGET(list.gobj()), "list.scroll-to-item", "u", static_cast<guint>(target));
}

}  // namespace

void select_previous_row(Gtk::ListView& list) { move_selection(list, -1); }
void select_next_row(Gtk::ListView& list) { move_selection(list, +1); }
