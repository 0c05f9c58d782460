// The entity classes of the store, one per entity of the model "Nova", each with typed
// accessors generated from VLMModelTable.h. An entity object is a handle on one object of a
// store transaction: read and write it only inside that transaction (a data operation's body).
//
//   VLMThread thread = VLMThread::create(t);
//   thread.set_gmailThreadId("18c2f0a1b2c3d4e5");
//   message.set_thread(thread);                 // thread.messages() now holds the message
//   for (VLMThreadSort row : VLMThreadSort::fetch(t, VLMThreadSort::request()
//            .where(nova::data::Key("folder") == inbox).order_by("date", false).limit(20))) ...
//
// Accessors: an attribute `x` reads with x() and writes with set_x(v) (integers, Bools and
// decimals read 0 when absent; strings, dates and data are optional); a to-one `r` with r() (a
// null handle when absent) and set_r(target); a to-many `m` with m() (members in id order),
// m_count(), add_to_m(), remove_from_m() and set_m(list). Setting either side of a relationship
// keeps the other side in step.
#pragma once

#include "Platform/Data/FetchRequest.h"
#include "Platform/Data/Object.h"
#include "Platform/Data/Transaction.h"
#include "Store/Entities/VLMEntityAccess.h"
#include "Store/Model/VLMModelTable.h"

#include <cstddef>
#include <vector>

// What every entity class is: a handle on a store object.
class VLMEntityHandle {
 public:
  VLMEntityHandle() = default;
  explicit VLMEntityHandle(nova::data::Object object) : object_(object) {}
  const nova::data::Object& object() const { return object_; }
  explicit operator bool() const { return static_cast<bool>(object_); }
  nova::data::ObjectId object_id() const { return object_.id(); }
  friend bool operator==(const VLMEntityHandle& a, const VLMEntityHandle& b) { return a.object_ == b.object_; }

 protected:
  nova::data::Object object_;
};

#define VLM_FORWARD_ENTITY(cls, parent, kind) class cls;
VLM_ENTITIES(VLM_FORWARD_ENTITY)
#undef VLM_FORWARD_ENTITY

namespace vlm_entity_parents {
using none = ::VLMEntityHandle;
#define VLM_PARENT_ALIAS(cls, parent, kind) using cls = ::cls;
VLM_ENTITIES(VLM_PARENT_ALIAS)
#undef VLM_PARENT_ALIAS
}  // namespace vlm_entity_parents

#define VLM_ACCESS_TYPE(atype) vlm_entity_access::Access<vlm_entity_access::Kind::atype>::value_type
#define VLM_DECLARE_ATTRIBUTE(cls, name, atype, flags) \
  VLM_ACCESS_TYPE(atype) name() const;                 \
  void set_##name(VLM_ACCESS_TYPE(atype) value) const;
#define VLM_DECLARE_TO_ONE(cls, name, target, inverse, rule, key) \
  target name() const;                                            \
  void set_##name(const target& value) const;
#define VLM_DECLARE_TO_MANY(cls, name, target, inverse, rule) \
  std::vector<target> name() const;                           \
  std::size_t name##_count() const;                           \
  void add_to_##name(const target& member) const;             \
  void remove_from_##name(const target& member) const;        \
  void set_##name(const std::vector<target>& members) const;

#define VLM_DECLARE_ENTITY_CLASS(cls, parent, kind)                                                   \
  class cls : public vlm_entity_parents::parent {                                                   \
   public:                                                                                          \
    cls() = default;                                                                                \
    /* Wraps an object known to be of this entity (or a sub-entity); see cast for a checked wrap. */ \
    explicit cls(nova::data::Object object) : vlm_entity_parents::parent(object) {}                 \
    static constexpr const char* entity_name = #cls;                                                \
    static const nova::data::Entity& entity();                                                      \
    /* The fetch request of the entity (its sub-entities' objects included). */                     \
    static nova::data::FetchRequest request();                                                      \
    static cls create(nova::data::Transaction& transaction);                                        \
    /* The object as this entity, or a null handle when it is of another kind. */                  \
    static cls cast(const nova::data::Object& object);                                              \
    static std::vector<cls> fetch(nova::data::Transaction& transaction,                             \
                                  const nova::data::FetchRequest& request);                         \
    static cls fetch_one(nova::data::Transaction& transaction, const nova::data::FetchRequest& request); \
    VLM_FIELDS_##cls(VLM_DECLARE_ATTRIBUTE, VLM_DECLARE_TO_ONE, VLM_DECLARE_TO_MANY)                \
  };

VLM_ENTITIES(VLM_DECLARE_ENTITY_CLASS)

#undef VLM_DECLARE_ENTITY_CLASS
#undef VLM_DECLARE_ATTRIBUTE
#undef VLM_DECLARE_TO_ONE
#undef VLM_DECLARE_TO_MANY
