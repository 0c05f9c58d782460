// The cache of action looks and the builder of a look from the table: the title translated, the
// image loaded by name and tinted once, the colours and keys filled in. One shared instance
// over the program's resources and translations serves VLMActionUtility::ui_info; tests make
// their own over images and translations of their choosing.
#pragma once

#include "Actions/Presentation/VLMActionUIInfo.h"
#include "Core/Caches/VLMCache.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class VLMActionLooks {
 public:
  using Image = std::shared_ptr<const VLMImage>;
  // The image of a resource name, or none; called from any thread.
  using ImageSource = std::function<Image(const std::string& name)>;
  // The title of a localisation key; called from any thread.
  using Translator = std::function<std::string(const char* key)>;

  VLMActionLooks(ImageSource images, Translator translate);

  // The instance over resource_image and translate, made once on first use.
  static VLMActionLooks& shared();
  // The decoded image "Images/<name>.png" or ".svg" of the resource bundle, or none.
  static Image resource_image(const std::string& name);
  // The key translated in the program's text domain (the key itself without a translation).
  static std::string translate(const char* key);

  // The look of the type: the cached record, else a new one (stored, then given). Safe on any
  // thread; two threads that miss at once each build a record, equal to the other's.
  std::shared_ptr<const VLMActionUIInfo> ui_info(vlm_action_type type);
  // Forgets every look, as memory pressure may; later requests build new records.
  void remove_all();

 private:
  std::shared_ptr<const VLMActionUIInfo> build(vlm_action_type type);
  // The source's image of the name, loaded once. Loads run one at a time, so that threads that
  // miss together decode a name once and the decoders are never entered concurrently.
  Image image(const std::string& name);

  ImageSource images_;
  Translator translate_;
  VLMCache<std::string, std::shared_ptr<const VLMActionUIInfo>> looks_;
  std::mutex images_mutex_;
  std::map<std::string, Image> loaded_images_;
};
