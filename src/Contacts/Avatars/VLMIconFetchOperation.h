// An avatar fetch for one mail: takes the mail's record (VLMIconToFetchDataOperation), asks the
// sources (VLMIconFetchModuleOperation), saves the first picture found
// (VLMIconSaveToDiskOperation) and records the outcome (VLMIconSaveDataOperation), as a chain on
// the fetch's own queue. Finishes with the last step's VLMSaveIconData, or nothing.
//
// A store error while taking the record, or the record step's cancel, is the fetch's error; the
// sources' errors never are. The sources step runs whatever the record step did, the disk step
// only after it, and the record step always.
#pragma once

#include "Contacts/Avatars/VLMIconSourceFactory.h"
#include "Core/Operations/VLMBaseOperation.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class VLMIconFetchOperation : public VLMBaseOperation {
 public:
  std::optional<double> icon_size;
  std::optional<std::filesystem::path> icon_path;
  std::optional<std::string> icon_extension;
  std::string force_mail;
  std::shared_ptr<const VLMIconSourceFactory> sources;

  // Fails with operation_error.invalid_input without icon_path, icon_extension or icon_size.
  void execute() override;
};
