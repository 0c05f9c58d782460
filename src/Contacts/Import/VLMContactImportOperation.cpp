/*
 * Skips the import while the stored date is recent and otherwise runs it as a single child step.
 * The date is written in the finish override, which the early exit bypasses.
 */
#include "Contacts/Import/VLMContactImportOperation.h"

#include "Contacts/Import/VLMContactAppleImportOperation.h"
#include "Core/Operations/VLMIndependentStep.h"
#include "Platform/System/UserDefaults.h"

nova::UserDefaults& VLMContactImportOperation::store() const { return defaults ? *defaults : nova::UserDefaults::standard(); }

void VLMContactImportOperation::execute() {
  if (!force) {
    // Without a stored date the import runs. With the default limit, a date 3599 seconds old skips
    // it and one 3600 seconds old does not.
    if (const std::optional<nova::UserDefaults::Date> last = store().date_for_key(contact_key)) {
      const std::chrono::duration<double> since = clock() - *last;
      if (since.count() < enlapsed_seconds) {
        // Going through finish here would renew the date, and frequent calls would then put off
        // the next import again and again.
        finish_operation(VLMValueList{}, std::nullopt, true);
        return;
      }
    }
  }
  auto import = std::make_shared<VLMContactAppleImportOperation>();
  import->defaults = defaults;
  vlm_make_independent_step(*import);
  run_children({import}, chain_mode::all_flat);
}

// The date is written whether or not there is an error, so a failed import also starts the waiting
// time.
void VLMContactImportOperation::finish(VLMValue result, std::optional<VLMError> error) {
  nova::UserDefaults& defaults_store = store();
  defaults_store.set_date(contact_key, clock());
  defaults_store.synchronize();
  VLMOperation<VLMValueList>::finish(std::move(result), std::move(error));
}
