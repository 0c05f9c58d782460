// A listener of a composer model: told, on the main queue, each time a pane marks the model
// modified.
#pragma once

class VLMComposerProxyBaseProtocol {
 public:
  virtual ~VLMComposerProxyBaseProtocol() = default;
  virtual void composer_proxy_changed() = 0;
};
