/*
 * Swaps a constraint in its parent's constraint layout for a copy with another constant, then
 * makes the caller's reference hold the copy. The checks come before the first change, so a
 * refusal leaves both the layout and the reference as they were.
 */
#include "Composer/Recipients/VLMConstraintConstant.h"

#include <gtk/gtk.h>
#include <gtkmm/constraint.h>

bool vlm_set_constraint_constant(VLMConstraintRef& constraint, double constant) {
  if (!constraint) return false;
  GtkConstraint* old = constraint->gobj();
  // An exact match counts as success even for a constraint that is not attached, since there is
  // nothing to replace.
  if (gtk_constraint_get_constant(old) == constant) return true;
  // Before its view is in a window the layout cannot let go of it.
  if (!gtk_constraint_is_attached(old)) return false;
  GtkConstraintTarget* target = gtk_constraint_get_target(old);
  if (!target || !GTK_IS_WIDGET(target)) return false;
  GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(target));
  GtkLayoutManager* manager = parent ? gtk_widget_get_layout_manager(parent) : nullptr;
  if (!manager || !GTK_IS_CONSTRAINT_LAYOUT(manager)) return false;
  GtkConstraint* replacement =
      gtk_constraint_is_constant(old)
          ? gtk_constraint_new_constant(target, gtk_constraint_get_target_attribute(old), gtk_constraint_get_relation(old),
                                        constant, gtk_constraint_get_strength(old))
          : gtk_constraint_new(target, gtk_constraint_get_target_attribute(old), gtk_constraint_get_relation(old),
                         gtk_constraint_get_source(old), gtk_constraint_get_source_attribute(old),
                         gtk_constraint_get_multiplier(old), constant, gtk_constraint_get_strength(old));
  gtk_constraint_layout_remove_constraint(GTK_CONSTRAINT_LAYOUT(manager), old);
  // The layout takes over the reference it is handed, so one is added for it; the creation
  // reference goes to the wrapper below.
  gtk_constraint_layout_add_constraint(GTK_CONSTRAINT_LAYOUT(manager), GTK_CONSTRAINT(g_object_ref(replacement)));
  constraint = Glib::wrap(replacement);
  return true;
}
