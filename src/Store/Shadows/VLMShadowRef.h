// The entity a shadow was taken from, kept by its store identity so that a later transaction of
// the same stack can find the object again. The object itself is never touched outside a
// transaction.
//
//   VLMAccount account = shadow->account.in(t);   // a null handle once the account is deleted
#pragma once

#include "Platform/Data/Object.h"
#include "Platform/Data/Transaction.h"

template <class Entity>
class VLMShadowRef {
 public:
  VLMShadowRef() = default;
  explicit VLMShadowRef(const Entity& entity) : id_(entity.object_id()) {}

  nova::data::ObjectId id() const { return id_; }
  explicit operator bool() const { return static_cast<bool>(id_); }

  // The entity in `transaction`, or a null handle when it no longer exists (or is of another kind).
  Entity in(nova::data::Transaction& transaction) const {
    if (!id_) return Entity();
    return Entity::cast(transaction.object(id_));
  }

 private:
  nova::data::ObjectId id_;
};
