/*
 * Builds one data model by expanding the macro tables of VLMModelTable.h, then gives out that
 * model and single attributes or relationships looked up in it by name. The entity list is
 * expanded twice, first to declare the entities and then to add their fields; the indexes follow.
 * The hooks are registered while the attribute pointers they share are still unset, and those
 * pointers are filled in after finalize() and before the model is handed out.
 */
#include "Store/Model/VLMStoreModel.h"

#include "Platform/Data/Object.h"
#include "Platform/Data/StoreError.h"
#include "Platform/Data/Transaction.h"
#include "Platform/Data/Uuid.h"
#include "Store/Model/VLMModelTable.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace nova::data;

// The field macros paste a word from the table onto these prefixes, so String in a type column
// becomes VLM_TYPE_String. A new word in the table needs a definition here, or the expansion does
// not compile.
#define VLM_TYPE_String AttributeType::string
#define VLM_TYPE_Date AttributeType::date
#define VLM_TYPE_Data AttributeType::data
#define VLM_TYPE_Int16 AttributeType::int16
#define VLM_TYPE_Int32 AttributeType::int32
#define VLM_TYPE_Int64 AttributeType::int64
#define VLM_TYPE_Bool AttributeType::boolean
#define VLM_TYPE_Decimal AttributeType::decimal
#define VLM_TYPE_Uuid AttributeType::uuid
#define VLM_FLAGS_plain attribute_plain
#define VLM_FLAGS_indexed attribute_indexed
#define VLM_FLAGS_unique attribute_unique
#define VLM_FLAGS_folded attribute_folded
#define VLM_FLAGS_encrypted attribute_encrypted
#define VLM_FLAGS_deferred attribute_deferred
#define VLM_RULE_nullify DeleteRule::nullify
#define VLM_RULE_cascade DeleteRule::cascade
#define VLM_RULE_deny DeleteRule::deny
#define VLM_KEY_holds_key true
#define VLM_KEY_no_key false

// The table's word none, turned into a string by the macros, becomes an empty name; other names
// pass unchanged.
std::string inverse_name(const char* name) { return std::string(name) == "none" ? std::string() : name; }

// The base attributes of each table, found once the model is finalized.
struct BaseAttributes {
  // These pointers are borrowed from the model, which is never deleted.
  std::vector<const Attribute*> zguid, create_date, update_date;  // by table index
  const Attribute* action_date = nullptr;
  const Attribute* use_signature = nullptr;
};

// Each hook holds its own copy of the shared_ptr, so the struct outlives build_model() and the
// values filled in later are seen by the hooks.
void add_hooks(Model& model, const std::shared_ptr<BaseAttributes>& base) {
  model.entity("VLMBase").on_insert([base](Object& o) {
    const int table = o.id().table->index;
    const auto now = o.transaction().now();
    // One reading of the time serves both dates, so they start out equal.
    o.set_date(*base->create_date[table], now);
    o.set_date(*base->update_date[table], now);
    o.set_value(*base->zguid[table], new_uuid());
  });
  model.entity("VLMBase").will_save([base](Object& o) {
    const Table& table = *o.id().table;
    const Attribute& update = *base->update_date[table.index];
    if (o.changed(table.properties[update.property])) return;  // the caller set it
    // Unlike set_date above, this call is given the date already converted by date_to_stored.
    o.set_value_quietly(update, date_to_stored(o.transaction().now()));
  });
  model.entity("VLMAction").on_insert([base](Object& o) { o.set_date(*base->action_date, o.transaction().now()); });
  // A new account or alias puts its signature into its messages (the drafts read the flag).
  model.entity("VLMAccount").on_insert([base](Object& o) { o.set_int(*base->use_signature, 1); });
}

Model* build_model() {
  auto* model = new Model("Nova");
#define VLM_DECLARE_ENTITY(cls, parent, kind)                                             \
  {                                                                                      \
    auto builder = model->entity(#cls, std::string(#parent) == "none" ? "" : #parent);  \
    if (std::string(#kind) == "abstract") builder.abstract();                            \
  }
  // All entities are declared before any field is added, so a relationship can name a target that
  // stands later in the list.
  VLM_ENTITIES(VLM_DECLARE_ENTITY)
#undef VLM_DECLARE_ENTITY

#define VLM_ATTR(cls, name, type, flags) model->entity(#cls).attribute(#name, VLM_TYPE_##type, VLM_FLAGS_##flags);
#define VLM_ONE(cls, name, target, inverse, rule, key) \
  model->entity(#cls).to_one(#name, #target, inverse_name(#inverse), VLM_RULE_##rule, VLM_KEY_##key);
#define VLM_MANY(cls, name, target, inverse, rule) \
  model->entity(#cls).to_many(#name, #target, inverse_name(#inverse), VLM_RULE_##rule);
#define VLM_DECLARE_FIELDS(cls, parent, kind) VLM_FIELDS_##cls(VLM_ATTR, VLM_ONE, VLM_MANY)
  VLM_ENTITIES(VLM_DECLARE_FIELDS)
#undef VLM_DECLARE_FIELDS
#undef VLM_ATTR
#undef VLM_ONE
#undef VLM_MANY

#define VLM_INDEX(cls, ...) model->index(#cls, {__VA_ARGS__});
  VLM_INDEXES(VLM_INDEX)
#undef VLM_INDEX
#define VLM_TEXT_INDEX(cls, order, ...) model->text_index(#cls, {__VA_ARGS__}, order);
  VLM_TEXT_INDEXES(VLM_TEXT_INDEX)
#undef VLM_TEXT_INDEX

  auto base = std::make_shared<BaseAttributes>();
  add_hooks(*model, base);
  model->finalize();
  // The count is taken after finalize(), and the vectors are sized by it because table->index is
  // used directly as the subscript.
  const size_t tables = model->tables().size();
  base->zguid.resize(tables);
  base->create_date.resize(tables);
  base->update_date.resize(tables);
  for (const auto& table : model->tables()) {
    // These names are matched at run time, so renaming one in the table means changing it here
    // too.
    base->zguid[table->index] = table->root->attribute("zguid");
    base->create_date[table->index] = table->root->attribute("createDate");
    base->update_date[table->index] = table->root->attribute("updateDate");
  }
  base->action_date = model->entity_ref("VLMAction").attribute("date");
  base->use_signature = model->entity_ref("VLMAccount").attribute("useSignature");
  return model;
}

}  // namespace

const Model& vlm_store_model() {
  // The first call builds the model and later calls return the same one; initialization of a local
  // static is thread-safe, and if it throws, the next call tries again.
  static const Model* model = build_model();
  return *model;
}

const Attribute& vlm_store_attribute(std::string_view entity, std::string_view name) {
  const Attribute* a = vlm_store_model().entity_ref(entity).attribute(name);
  // Asking VLMAccount for an attribute foo it lacks gives the message "VLMAccount has no attribute
  // foo".
  if (!a) throw StoreError(StoreErrorCode::invalid_model, std::string(entity) + " has no attribute " + std::string(name));
  return *a;
}

const Relationship& vlm_store_relationship(std::string_view entity, std::string_view name) {
  const Relationship* r = vlm_store_model().entity_ref(entity).relationship(name);
  if (!r) {
    throw StoreError(StoreErrorCode::invalid_model, std::string(entity) + " has no relationship " + std::string(name));
  }
  // The reference stays valid until the process ends, which is what lets callers cache it.
  return *r;
}
