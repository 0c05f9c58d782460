/*
 * Chains the access check, the deletion and the import, so that no row is deleted before access is
 * confirmed.
 */
#include "Contacts/Import/VLMContactDeleteImportOperation.h"

#include "Contacts/Import/VLMContactAddressBook.h"
#include "Contacts/Import/VLMContactAuthorizeAppleOperation.h"
#include "Contacts/Import/VLMContactCleanOperation.h"
#include "Contacts/Import/VLMContactImportOperation.h"

void VLMContactDeleteImportOperation::execute() {
  auto access = std::make_shared<VLMContactAuthorizeAppleOperation>();
  access->defaults = defaults;
  // The callback holds the operation weakly, so it does not keep it alive by itself; once the
  // operation is gone, nothing more is started.
  auto weak = std::weak_ptr<VLMBaseOperation>(shared_operation());
  run_children_then({access}, [weak, defaults = defaults](const VLMOperationList& ops) {
    auto self = std::static_pointer_cast<VLMContactDeleteImportOperation>(weak.lock());
    if (!self) return;
    // No result, a result that is not a bool and a plain false all count as no access.
    const bool authorized = !ops.empty() && ops.front()->result().as<bool>().value_or(false);
    if (!authorized) {
      self->finish(VLMValue(), vlm_address_book_not_readable(*vlm_contact_address_book(defaults)));
      return;
    }
    // Without force, a recent import date would make this step finish with an empty list, leaving
    // the store empty after the deletion.
    auto import = std::make_shared<VLMContactImportOperation>();
    import->force = true;
    import->defaults = defaults;
    self->run_children({std::make_shared<VLMContactCleanOperation>(), import}, chain_mode::all_flat);
  });
}
