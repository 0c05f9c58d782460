// The widget the viewer's page views live in: every page fills it, stacked in the order added
// (the last on top), and a switch slides the old page out and the new one in over 0.4 seconds
// (vertical position and opacity, eased in and out), driven by the widget's tick callback on
// the stack's clock. A wake-up of that clock at the slide's end finishes it also when no frame
// comes. Main thread only.
#pragma once

#include <gtkmm/widget.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nova {
class Clock;
}

class VLMDetailPageStack : public Gtk::Widget {
 public:
  static constexpr std::chrono::milliseconds slide_duration{400};

  // The clock of the slides; the current clock (nova::Clock::current()) when null.
  explicit VLMDetailPageStack(std::shared_ptr<nova::Clock> clock = nullptr);
  ~VLMDetailPageStack() override;

  // Adds the page on top of the others, filling the stack.
  void add_page(Gtk::Widget& page);

  // Slides `from` out and `to` in: with `up` the old page leaves downwards (to +height) and the
  // new one comes from above (-height); otherwise the opposite. `finished` runs once the old
  // page has left (it is hidden by then), also when the slide is ended early.
  void slide(Gtk::Widget& from, Gtk::Widget& to, bool up, std::function<void()> finished);
  // Ends the slide in which that page leaves at once (nothing when it leaves in none).
  void end_slide_of(Gtk::Widget& leaving);
  // The page leaving in the oldest running slide, or null.
  Gtk::Widget* oldest_leaving() const { return slides_.empty() ? nullptr : slides_.front().from; }
  // Moves every slide to where the stack's clock stands now.
  void step_slides();

  // The grey drawn behind the pages (brightness 0 to 1), or none: clear.
  void set_background_grey(std::optional<double> grey);
  const std::optional<double>& background_grey() const { return grey_; }

  std::size_t running_slides() const { return slides_.size(); }
  // The vertical offset of a page as a fraction of the stack's height (0 when not sliding).
  double offset_of(const Gtk::Widget& page) const;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

 private:
  struct Slide {
    std::uint64_t serial = 0;
    Gtk::Widget* from = nullptr;
    Gtk::Widget* to = nullptr;
    bool up = false;
    std::chrono::steady_clock::time_point start;
    std::function<void()> finished;
    std::uint64_t wakeup = 0;
  };

  nova::Clock& clock() const;
  void place(Gtk::Widget& page, double offset);
  void finish(std::uint64_t serial);
  void ensure_ticking();

  std::shared_ptr<nova::Clock> clock_;
  std::vector<Gtk::Widget*> pages_;
  std::vector<double> offsets_;
  std::vector<Slide> slides_;
  std::uint64_t next_serial_ = 0;
  std::optional<double> grey_;
  guint tick_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
