// What the palette reads of the appearance watcher: whether the appearance is dark now.
#pragma once

class VLMDarkModeProtocol {
 public:
  virtual ~VLMDarkModeProtocol() = default;
  virtual bool current_darkmode() const = 0;
};
