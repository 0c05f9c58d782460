#include "Toolkit/Helpers/VLMSpinner.h"

#include "Platform/Dispatch/DispatchQueue.h"

#include <gtk/gtk.h>
#include <gtkmm/spinner.h>

namespace {

// Each spin call makes the spinner's turn newer; a stop runs only while its turn is the newest.
constexpr const char* turn_key = "nova-spin-turn";

guint next_turn(GtkSpinner* spinner) {
  const guint turn = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(spinner), turn_key)) + 1;
  g_object_set_data(G_OBJECT(spinner), turn_key, GUINT_TO_POINTER(turn));
  return turn;
}

// Holds a reference on the spinner while work for it is queued.
struct SpinnerRef {
  explicit SpinnerRef(GtkSpinner* s) : spinner(GTK_SPINNER(g_object_ref(s))) {}
  SpinnerRef(const SpinnerRef& other) : SpinnerRef(other.spinner) {}
  SpinnerRef& operator=(const SpinnerRef&) = delete;
  ~SpinnerRef() { g_object_unref(spinner); }
  GtkSpinner* spinner;
};

}  // namespace

void spin(Gtk::Spinner& spinner, bool spinning) {
  SpinnerRef ref(spinner.gobj());
  nova::DispatchQueue::main()->async([ref, spinning] {
    const guint turn = next_turn(ref.spinner);
    if (spinning) {
      gtk_widget_set_visible(GTK_WIDGET(ref.spinner), TRUE);
      gtk_spinner_start(ref.spinner);
      return;
    }
    nova::DispatchQueue::main()->after(vlm_spin_stop_delay, [ref, turn] {
      if (GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(ref.spinner), turn_key)) != turn) return;
      gtk_spinner_stop(ref.spinner);
      gtk_widget_set_visible(GTK_WIDGET(ref.spinner), FALSE);
    });
  });
}
