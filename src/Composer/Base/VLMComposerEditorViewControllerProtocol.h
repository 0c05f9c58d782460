// What the editor pane asks of its owner (the composer's content, or the signature pane).
#pragma once

#include <filesystem>
#include <optional>

class VLMComposerEditorViewControllerProtocol {
 public:
  virtual ~VLMComposerEditorViewControllerProtocol() = default;
  // Copies the file into the message as an inline attachment; the copy's path, or none.
  virtual std::optional<std::filesystem::path> add_internal_attachment(const std::filesystem::path& file) = 0;
  // Adds the file to the message as a regular attachment.
  virtual void add_external_attachment(const std::filesystem::path& file) = 0;
};
