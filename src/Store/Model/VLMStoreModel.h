// The store's managed object model "Nova", built once from VLMModelTable.h with the life-cycle
// hooks of the entities:
// - insertion of any entity sets createDate, then updateDate (the time read again), then a new
//   UUID in zguid; a VLMAction then sets its own date;
// - every save of an object that is not being deleted sets updateDate to the time of the save,
//   unless the changes being saved set it themselves (that write does not count as a change).
#pragma once

#include "Platform/Data/Model.h"

#include <string_view>

const nova::data::Model& vlm_store_model();

// The attribute or relationship of an entity, looked up once (generated accessors cache the
// answer); an unknown name is a fault of the program and throws StoreError(invalid_model).
const nova::data::Attribute& vlm_store_attribute(std::string_view entity, std::string_view name);
const nova::data::Relationship& vlm_store_relationship(std::string_view entity, std::string_view name);
