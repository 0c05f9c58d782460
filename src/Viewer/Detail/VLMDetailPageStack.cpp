/*
 * Keeps a list of pages with a vertical offset for each, and animates a switch by changing offsets
 * and opacities until the slide ends. Each slide is known by a serial number, and the frame tick,
 * the clock's wake-up and an early end all lead to the same finishing step, which acts once per
 * serial. Offsets are fractions of the height and turn into pixels only when the widget is
 * allocated, so a resize during a slide needs no correction. The pages are held as plain pointers
 * and must outlive their time in the stack.
 */
#include "Viewer/Detail/VLMDetailPageStack.h"

#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <gtkmm/snapshot.h>

#include <algorithm>
#include <utility>

namespace {

// Eased in and out: slow at both ends.
double page_stack_ease(double t) { return t * t * (3.0 - 2.0 * t); }

}  // namespace

// Pages are placed partly or wholly outside the widget during a slide, so it has to clip its
// children.
VLMDetailPageStack::VLMDetailPageStack(std::shared_ptr<nova::Clock> clock) : clock_(std::move(clock)) {
  set_overflow(Gtk::Overflow::HIDDEN);
  set_hexpand(true);
  set_vexpand(true);
}

VLMDetailPageStack::~VLMDetailPageStack() {
  *alive_ = false;
  // Cancels what is still scheduled; a finish already waiting on the main queue is stopped by the
  // cleared alive flag. The `finished` callbacks of running slides are not called.
  for (auto& slide : slides_) {
    if (slide.wakeup) clock().cancel(slide.wakeup);
  }
  if (tick_) remove_tick_callback(tick_);
  // GTK needs children of a custom widget to be unparented before the widget goes away.
  for (Gtk::Widget* page : pages_) page->unparent();
}

nova::Clock& VLMDetailPageStack::clock() const {
  if (!clock_) const_cast<VLMDetailPageStack*>(this)->clock_ = nova::Clock::current();
  return *clock_;
}

void VLMDetailPageStack::add_page(Gtk::Widget& page) {
  page.set_parent(*this);  // the last child is drawn on top
  // pages_ and offsets_ are parallel: an index means the same page in both, so they must grow
  // together.
  pages_.push_back(&page);
  offsets_.push_back(0.0);
  queue_allocate();
}

double VLMDetailPageStack::offset_of(const Gtk::Widget& page) const {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i] == &page) return offsets_[i];
  }
  return 0.0;
}

void VLMDetailPageStack::place(Gtk::Widget& page, double offset) {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i] == &page) offsets_[i] = offset;
  }
  queue_allocate();
}

void VLMDetailPageStack::slide(Gtk::Widget& from, Gtk::Widget& to, bool up, std::function<void()> finished) {
  Slide slide;
  slide.serial = ++next_serial_;
  slide.from = &from;
  slide.to = &to;
  slide.up = up;
  slide.start = clock().now();
  slide.finished = std::move(finished);
  std::weak_ptr<bool> alive = alive_;
  const std::uint64_t serial = slide.serial;
  // Holds the serial and not a pointer to the slide, because slides_ moves its elements as it
  // changes. On the main queue the alive flag is tested before the stack is touched.
  slide.wakeup = clock().schedule(slide.start + slide_duration, [this, alive, serial] {
    nova::DispatchQueue::main()->async([this, alive, serial] {
      if (auto live = alive.lock(); live && *live) finish(serial);
    });
  });
  // The new page becomes visible while fully transparent and one height away, so it cannot flash
  // in place before the first tick.
  to.set_visible(true);
  to.set_opacity(0.0);
  place(to, up ? -1.0 : 1.0);
  slides_.push_back(std::move(slide));
  ensure_ticking();
}

void VLMDetailPageStack::ensure_ticking() {
  if (tick_) return;
  tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    step_slides();
    if (!slides_.empty()) return true;
    // Returning false removes the tick callback, so the id is cleared first and the next slide can
    // install a new one.
    tick_ = 0;
    return false;
  });
}

void VLMDetailPageStack::step_slides() {
  const auto now = clock().now();
  std::vector<std::uint64_t> done;
  for (const Slide& slide : slides_) {
    const double t = std::clamp(std::chrono::duration<double>(now - slide.start).count() /
                                    std::chrono::duration<double>(slide_duration).count(),
                                0.0, 1.0);
    if (t >= 1.0) {
      done.push_back(slide.serial);
      continue;
    }
    const double eased = page_stack_ease(t);
    // After 100 of 400 ms, t is 0.25 and eased is 0.0625 * 2.5 = 0.156. With `up` the old page
    // stands at +0.156 and the new one at -0.844; opacity follows t, giving 0.75 and 0.25.
    place(*slide.from, (slide.up ? 1.0 : -1.0) * eased);
    slide.from->set_opacity(1.0 - t);
    place(*slide.to, (slide.up ? -1.0 : 1.0) * (1.0 - eased));
    slide.to->set_opacity(t);
  }
  // Finishing waits until the loop is over, because it erases from slides_ and its callback may
  // start another slide.
  for (std::uint64_t serial : done) finish(serial);
}

void VLMDetailPageStack::end_slide_of(Gtk::Widget& leaving) {
  for (const Slide& slide : slides_) {
    if (slide.from == &leaving) {
      finish(slide.serial);
      return;
    }
  }
}

void VLMDetailPageStack::finish(std::uint64_t serial) {
  auto found = std::find_if(slides_.begin(), slides_.end(), [&](const Slide& s) { return s.serial == serial; });
  if (found == slides_.end()) return;
  // The slide is taken out of the list before anything else happens, so a second finish with this
  // serial does nothing and the callback may safely start or end slides.
  Slide slide = std::move(*found);
  slides_.erase(found);
  if (slide.wakeup) clock().cancel(slide.wakeup);
  place(*slide.from, slide.up ? 1.0 : -1.0);
  slide.from->set_opacity(0.0);
  slide.from->set_visible(false);
  // The incoming page is settled unless a newer slide already moves it out again.
  const bool to_leaves = std::any_of(slides_.begin(), slides_.end(), [&](const Slide& s) { return s.from == slide.to; });
  if (!to_leaves) {
    place(*slide.to, 0.0);
    slide.to->set_opacity(1.0);
  }
  if (slide.finished) slide.finished();
}

Gtk::SizeRequestMode VLMDetailPageStack::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void VLMDetailPageStack::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                       int& natural_baseline) const {
  // Asks for no space, so the size of a page never forces the window to grow; -1 means no
  // baseline.
  minimum = 0;
  natural = 0;
  minimum_baseline = -1;
  natural_baseline = -1;
}

void VLMDetailPageStack::size_allocate_vfunc(int width, int height, int) {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    Gtk::Widget& page = *pages_[i];
    if (!page.get_visible()) continue;
    int min_w = 0, nat_w = 0, min_h = 0, nat_h = 0, b1 = 0, b2 = 0;
    // GTK expects a child to be measured before it is allocated and to get at least its minimum
    // size. An offset of -0.5 in a height of 800 puts the page at y = -400.
    page.measure(Gtk::Orientation::HORIZONTAL, -1, min_w, nat_w, b1, b2);
    page.measure(Gtk::Orientation::VERTICAL, width, min_h, nat_h, b1, b2);
    const int y = static_cast<int>(offsets_[i] * height);
    page.size_allocate(Gtk::Allocation(0, y, std::max(width, min_w), std::max(height, min_h)), -1);
  }
}

void VLMDetailPageStack::set_background_grey(std::optional<double> grey) {
  grey_ = grey;
  queue_draw();
}

void VLMDetailPageStack::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  if (grey_) {
    Gdk::RGBA colour;
    colour.set_rgba(*grey_, *grey_, *grey_, 1.0);
    graphene_rect_t area;
    graphene_rect_init(&area, 0, 0, static_cast<float>(get_width()), static_cast<float>(get_height()));
    gtk_snapshot_append_color(snapshot->gobj(), colour.gobj(), &area);
  }
  for (Gtk::Widget* page : pages_) snapshot_child(*page, snapshot);
}
