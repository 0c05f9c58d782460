// The machine's power events as logind announces them on the system bus: PrepareForSleep(true)
// before sleeping, PrepareForSleep(false) after waking, PrepareForShutdown(true) before powering
// off. The handlers run on the main thread (the signals arrive through the default main
// context). Without a system bus nothing is ever reported.
#pragma once

#include <functional>
#include <memory>

namespace nova {

class PowerEvents {
 public:
  struct Handlers {
    std::function<void()> will_sleep;
    std::function<void()> did_wake;
    std::function<void()> will_power_off;
  };

  virtual ~PowerEvents() = default;
  // Installs the handlers (replacing earlier ones) and starts listening.
  virtual void listen(Handlers handlers) = 0;

  // logind's signals on the system bus (DBUS_SYSTEM_BUS_ADDRESS when set).
  static std::unique_ptr<PowerEvents> logind();
};

}  // namespace nova
