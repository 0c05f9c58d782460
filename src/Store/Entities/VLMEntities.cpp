/*
 * Generates the bodies of the entity accessors that the header declares, by running the same
 * entity and field lists through defining macros. Each accessor looks up its attribute or
 * relationship in the store model by the spelled names of class and field, keeps the result in a
 * function-local static, and then works on the object its handle wraps. Attributes go through a
 * slot that picks the right column description for the object's table, while relationships are
 * used directly. Class and field names must therefore match the model's names exactly.
 */
#include "Store/Entities/VLMEntities.h"

#include "Platform/Data/Model.h"
#include "Store/Model/VLMStoreModel.h"

#include <utility>

namespace {

// An attribute as the object's table holds it: the attributes of the abstract VLMBase exist
// once per table, the others once.
class AttributeSlot {
 public:
  // Resolves the name once for all objects. An entity with a table of its own needs one entry; one
  // without a table gets an entry for each table of the model, taken from that table's root
  // entity. The stored pointers refer into the model, which has to outlive the slot.
  AttributeSlot(const char* entity, const char* name) {
    const nova::data::Model& model = vlm_store_model();
    const nova::data::Entity& e = model.entity_ref(entity);
    if (e.table()) {
      per_table_.push_back(&vlm_store_attribute(entity, name));
    } else {
      // Entries are added in the order of model.tables(), and the lookup in `in` relies on a
      // table's index being its position in that order.
      for (const auto& table : model.tables()) per_table_.push_back(table->root->attribute(name));
    }
  }
  // A single entry serves every object. Otherwise the object's table index selects the entry: an
  // object in the table with index 2 uses per_table_[2].
  const nova::data::Attribute& in(const nova::data::Object& o) const {
    return per_table_.size() == 1 ? *per_table_.front() : *per_table_[o.id().table->index];
  }

 private:
  std::vector<const nova::data::Attribute*> per_table_;
};

// Turns typed handles into the plain objects that set_to_many takes, keeping order, duplicates and
// null handles as they are.
template <class T>
std::vector<nova::data::Object> unwrap_all(const std::vector<T>& entities) {
  std::vector<nova::data::Object> out;
  out.reserve(entities.size());
  for (const auto& e : entities) out.push_back(e.object());
  return out;
}

}  // namespace

// The slot is built on the first call and reused for all later objects, which is why it may depend
// on class and field but not on the object. `cls` is the class that declares the field, so an
// inherited accessor looks up the declaring entity's name. The setters are const because they
// change the stored object, not the handle.
#define VLM_DEFINE_ATTRIBUTE(cls, name, atype, flags)                                  \
  VLM_ACCESS_TYPE(atype) cls::name() const {                                           \
    static const AttributeSlot slot(#cls, #name);                                      \
    return vlm_entity_access::Access<vlm_entity_access::Kind::atype>::get(object_, slot.in(object_)); \
  }                                                                                    \
  void cls::set_##name(VLM_ACCESS_TYPE(atype) value) const {                           \
    static const AttributeSlot slot(#cls, #name);                                      \
    vlm_entity_access::Access<vlm_entity_access::Kind::atype>::set(object_, slot.in(object_), std::move(value)); \
  }

// The getter wraps the result without checking its kind, so `target` has to agree with the
// relationship's destination in the model. `inverse`, `rule` and `key` go unused here; they are
// present because the field lists pass the same arguments to each macro they are given.
#define VLM_DEFINE_TO_ONE(cls, name, target, inverse, rule, key)                               \
  target cls::name() const {                                                                    \
    static const nova::data::Relationship& r = vlm_store_relationship(#cls, #name);             \
    return target(object_.to_one(r));                                                            \
  }                                                                                             \
  void cls::set_##name(const target& value) const {                                            \
    static const nova::data::Relationship& r = vlm_store_relationship(#cls, #name);             \
    object_.set_to_one(r, value.object());                                                      \
  }

// The count is asked of the object directly, without building the vector of members that the
// getter returns. The set accessor hands over the complete list in one call, whereas add and
// remove each pass a single member.
#define VLM_DEFINE_TO_MANY(cls, name, target, inverse, rule)                                   \
  std::vector<target> cls::name() const {                                                       \
    static const nova::data::Relationship& r = vlm_store_relationship(#cls, #name);             \
    return object_.to_many_as<target>(r);                                                 \
  }                                                                                             \
  std::size_t cls::name##_count() const {                                                       \
    static const nova::data::Relationship& r = vlm_store_relationship(#cls, #name);             \
    return object_.count(r);                                                                    \
  }                                                                                             \
  void cls::add_to_##name(const target& member) const {                                        \
    static const nova::data::Relationship& r = vlm_store_relationship(#cls, #name);             \
    object_.add(r, member.object());                                                            \
  }                                                                                             \
  void cls::remove_from_##name(const target& member) const {                                   \
    static const nova::data::Relationship& r = vlm_store_relationship(#cls, #name);             \
    object_.remove(r, member.object());                                                         \
  }                                                                                             \
  void cls::set_##name(const std::vector<target>& members) const {                             \
    static const nova::data::Relationship& r = vlm_store_relationship(#cls, #name);             \
    object_.set_to_many(r, unwrap_all(members));                                                \
  }

// entity() finds the model entry on first use, so nothing is looked up during static
// initialization. cast gives a null handle for a null object or one of another kind, and accepts
// sub-entities. fetch drops rows that fail this cast, so it can return fewer than the request
// matched; fetch_one casts the one row it gets and does not try another. The last line expands the
// class's own field list into its accessors.
#define VLM_DEFINE_ENTITY_CLASS(cls, parent, kind)                                              \
  const nova::data::Entity& cls::entity() {                                                     \
    static const nova::data::Entity& e = vlm_store_model().entity_ref(#cls);                   \
    return e;                                                                                   \
  }                                                                                             \
  nova::data::FetchRequest cls::request() { return nova::data::FetchRequest(entity()); }        \
  cls cls::create(nova::data::Transaction& transaction) { return cls(transaction.create(entity())); } \
  cls cls::cast(const nova::data::Object& object) {                                             \
    return object && object.is_kind_of(entity()) ? cls(object) : cls();                        \
  }                                                                                             \
  std::vector<cls> cls::fetch(nova::data::Transaction& transaction, const nova::data::FetchRequest& request) { \
    std::vector<cls> out;                                                                       \
    for (const auto& o : transaction.fetch(request)) {                                          \
      if (cls e = cast(o)) out.push_back(e);                                                    \
    }                                                                                           \
    return out;                                                                                 \
  }                                                                                             \
  cls cls::fetch_one(nova::data::Transaction& transaction, const nova::data::FetchRequest& request) { \
    return cast(transaction.fetch_one(request));                                                \
  }                                                                                             \
  VLM_FIELDS_##cls(VLM_DEFINE_ATTRIBUTE, VLM_DEFINE_TO_ONE, VLM_DEFINE_TO_MANY)

// Expands to the definitions of all listed entities. A field or entity added to the lists gets its
// declaration and its body together, with no handwritten code here.
VLM_ENTITIES(VLM_DEFINE_ENTITY_CLASS)
