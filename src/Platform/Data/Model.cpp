#include "Platform/Data/Model.h"

#include "Platform/Data/Internal/QueryCompiler.h"

#include "Platform/Data/Internal/Cells.h"
#include "Platform/Data/StoreError.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

namespace nova::data {

namespace {

[[noreturn]] void model_fault(const std::string& text) { throw StoreError(StoreErrorCode::invalid_model, text); }

// Names become SQL identifiers, so they are held to letters, digits and "_".
void check_identifier(const std::string& name) {
  bool ok = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
  for (char c : name) {
    ok = ok && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
  }
  if (!ok || name == "id" || name == "kind" || name.rfind("nova_", 0) == 0) {
    model_fault("\"" + name + "\" cannot be the name of an entity, attribute or relationship");
  }
}

const char* type_name(AttributeType type) {
  switch (type) {
    case AttributeType::string: return "string";
    case AttributeType::date: return "date";
    case AttributeType::data: return "data";
    case AttributeType::int16: return "int16";
    case AttributeType::int32: return "int32";
    case AttributeType::int64: return "int64";
    case AttributeType::boolean: return "bool";
    case AttributeType::real: return "double";
    case AttributeType::decimal: return "decimal";
    case AttributeType::uuid: return "uuid";
  }
  return "?";
}

}  // namespace

// ---- Entity ------------------------------------------------------------------------------------

bool Entity::is_kind_of(const Entity& other) const {
  for (const Entity* e = this; e; e = e->parent_) {
    if (e == &other) return true;
  }
  return false;
}

const Attribute* Entity::attribute(std::string_view name) const {
  for (const Attribute* a : all_attributes_) {
    if (a->name == name) return a;
  }
  return nullptr;
}

const Relationship* Entity::relationship(std::string_view name) const {
  for (const Relationship* r : all_relationships_) {
    if (r->name == name) return r;
  }
  return nullptr;
}

const Property* Entity::property(std::string_view name) const {
  if (!table_) return nullptr;
  auto it = table_->property_by_name.find(std::string(name));
  if (it == table_->property_by_name.end() || !has_property(it->second)) return nullptr;
  return &table_->properties[it->second];
}

// ---- EntityBuilder -----------------------------------------------------------------------------

EntityBuilder& EntityBuilder::abstract() {
  entity_.abstract_ = true;
  return *this;
}

EntityBuilder& EntityBuilder::attribute(std::string name, AttributeType type, unsigned flags) {
  auto a = std::make_unique<Attribute>();
  a->name = std::move(name);
  a->type = type;
  a->flags = flags;
  entity_.attributes_.push_back(std::move(a));
  return *this;
}

EntityBuilder& EntityBuilder::to_one(std::string name, std::string target, std::string inverse, DeleteRule rule,
                                     bool holds_key) {
  auto r = std::make_unique<Relationship>();
  r->name = std::move(name);
  r->target_name = std::move(target);
  r->inverse_name = std::move(inverse);
  r->to_many = false;
  r->rule = rule;
  r->holds_key = holds_key;
  entity_.relationships_.push_back(std::move(r));
  return *this;
}

EntityBuilder& EntityBuilder::to_many(std::string name, std::string target, std::string inverse, DeleteRule rule) {
  auto r = std::make_unique<Relationship>();
  r->name = std::move(name);
  r->target_name = std::move(target);
  r->inverse_name = std::move(inverse);
  r->to_many = true;
  r->rule = rule;
  entity_.relationships_.push_back(std::move(r));
  return *this;
}

EntityBuilder& EntityBuilder::on_insert(ObjectHook hook) {
  entity_.insert_hooks_.push_back(std::move(hook));
  return *this;
}

EntityBuilder& EntityBuilder::will_save(ObjectHook hook) {
  entity_.save_hooks_.push_back(std::move(hook));
  return *this;
}

// ---- Model -------------------------------------------------------------------------------------

Model::Model(std::string name) : name_(std::move(name)) {}
Model::~Model() = default;

EntityBuilder Model::entity(const std::string& name, const std::string& parent) {
  if (finalized_) model_fault("model " + name_ + " is finalized; entity " + name + " comes too late");
  if (auto it = by_name_.find(name); it != by_name_.end()) {
    if (!parent.empty() && it->second->parent_name_ != parent) {
      model_fault("entity " + name + " is declared with two parents");
    }
    return EntityBuilder(*it->second);
  }
  auto e = std::make_unique<Entity>();
  e->name_ = name;
  e->parent_name_ = parent;
  e->model_ = this;
  Entity* raw = e.get();
  entities_.push_back(std::move(e));
  by_name_.emplace(name, raw);
  return EntityBuilder(*raw);
}

void Model::index(const std::string& entity, std::vector<std::string> properties, bool unique) {
  if (finalized_) model_fault("model " + name_ + " is finalized; index on " + entity + " comes too late");
  index_declarations_.push_back({entity, std::move(properties), unique});
}

void Model::text_index(const std::string& entity, std::vector<std::string> attributes, const std::string& order) {
  if (finalized_) model_fault("model " + name_ + " is finalized; text index on " + entity + " comes too late");
  text_index_declarations_.push_back({entity, std::move(attributes), order});
}

const TextIndex* Model::text_index_of(const Attribute& attribute) const {
  for (const TextIndex& index : text_indexes_) {
    if (std::find(index.attributes.begin(), index.attributes.end(), &attribute) != index.attributes.end()) return &index;
  }
  return nullptr;
}

const Entity* Model::entity_named(std::string_view name) const {
  auto it = by_name_.find(std::string(name));
  return it == by_name_.end() ? nullptr : it->second;
}

const Entity& Model::entity_ref(std::string_view name) const {
  const Entity* e = entity_named(name);
  if (!e) model_fault("model " + name_ + " has no entity " + std::string(name));
  return *e;
}

void Model::finalize() {
  if (finalized_) return;
  resolve_entities();
  resolve_relationships();
  lay_out_tables();
  lay_out_indexes();
  lay_out_text_indexes();
  compute_version();
  finalized_ = true;
}

void Model::resolve_entities() {
  for (auto& e : entities_) {
    check_identifier(e->name_);
    for (const auto& a : e->attributes_) check_identifier(a->name);
    for (const auto& r : e->relationships_) check_identifier(r->name);
  }
  for (auto& e : entities_) {
    if (e->parent_name_.empty()) continue;
    auto it = by_name_.find(e->parent_name_);
    if (it == by_name_.end()) model_fault("entity " + e->name_ + " names an unknown parent " + e->parent_name_);
    e->parent_ = it->second;
    it->second->children_.push_back(e.get());
  }
  for (auto& e : entities_) {
    std::set<const Entity*> seen;
    for (const Entity* p = e.get(); p; p = p->parent_) {
      if (!seen.insert(p).second) model_fault("entity " + e->name_ + " is its own ancestor");
    }
    if (e->abstract_ && e->parent_ && !e->parent_->abstract_) {
      model_fault("abstract entity " + e->name_ + " has a concrete parent");
    }
    if (e->abstract_ && !e->relationships_.empty()) {
      model_fault("abstract entity " + e->name_ + " cannot have relationships");
    }
  }

  // Lineage lists, parents first. A root copies the attributes of its abstract ancestors, so that
  // each table has columns of its own for them.
  std::set<const Entity*> resolved;
  std::function<void(Entity&)> resolve = [&](Entity& e) {
    if (!resolved.insert(&e).second) return;
    if (e.parent_) resolve(*const_cast<Entity*>(e.parent_));
    const bool root = !e.abstract_ && (!e.parent_ || e.parent_->abstract_);
    if (root) {
      std::vector<const Entity*> chain;
      for (const Entity* p = e.parent_; p; p = p->parent_) chain.push_back(p);
      std::reverse(chain.begin(), chain.end());
      std::vector<std::unique_ptr<Attribute>> copies;
      for (const Entity* p : chain) {
        for (const auto& a : p->attributes_) copies.push_back(std::make_unique<Attribute>(*a));
      }
      for (auto& a : e.attributes_) copies.push_back(std::move(a));
      e.attributes_ = std::move(copies);
      for (const auto& a : e.attributes_) e.all_attributes_.push_back(a.get());
    } else {
      if (e.parent_) e.all_attributes_ = e.parent_->all_attributes_;
      for (const auto& a : e.attributes_) e.all_attributes_.push_back(a.get());
    }
    if (e.parent_) e.all_relationships_ = e.parent_->all_relationships_;
    for (const auto& r : e.relationships_) e.all_relationships_.push_back(r.get());
    if (e.parent_) {
      e.all_insert_hooks_ = e.parent_->all_insert_hooks_;
      e.all_save_hooks_ = e.parent_->all_save_hooks_;
    }
    for (const auto& h : e.insert_hooks_) e.all_insert_hooks_.push_back(&h);
    for (const auto& h : e.save_hooks_) e.all_save_hooks_.push_back(&h);
  };
  for (auto& e : entities_) resolve(*e);
  // Attributes declared on a non-root entity belong to it.
  for (auto& e : entities_) {
    for (auto& a : e->attributes_) a->owner = e.get();
    for (auto& r : e->relationships_) r->owner = e.get();
  }

  for (auto& e : entities_) {
    for (const Attribute* a : e->all_attributes_) {
      if (a->encrypted() && a->type != AttributeType::string && a->type != AttributeType::data) {
        model_fault("attribute " + e->name_ + "." + a->name + ": only strings and data can be encrypted");
      }
      if (a->encrypted() && (a->flags & (attribute_indexed | attribute_unique | attribute_folded))) {
        model_fault("attribute " + e->name_ + "." + a->name + ": an encrypted attribute cannot be indexed or folded");
      }
      if (a->deferred() && a->type != AttributeType::string && a->type != AttributeType::data) {
        model_fault("attribute " + e->name_ + "." + a->name + ": only strings and data can be deferred");
      }
      if (a->folded() && a->type != AttributeType::string) {
        model_fault("attribute " + e->name_ + "." + a->name + ": only strings can be folded");
      }
    }
  }

  // Tables: one per root, kinds numbered in pre-order from the root.
  for (auto& e : entities_) {
    if (e->abstract_ || (e->parent_ && !e->parent_->abstract_)) continue;
    auto table = std::make_unique<Table>();
    table->name = e->name_;
    table->index = static_cast<int>(tables_.size());
    table->root = e.get();
    std::function<void(Entity&)> number = [&](Entity& member) {
      member.table_ = table.get();
      member.kind_ = static_cast<int>(table->kinds.size());
      table->kinds.push_back(&member);
      for (const Entity* child : member.children_) number(*const_cast<Entity*>(child));
    };
    number(*e);
    tables_.push_back(std::move(table));
  }
  for (auto& e : entities_) {
    std::function<void(const Entity&)> collect = [&](const Entity& member) {
      if (!member.abstract_) e->kinds_with_descendants_.push_back(member.kind_);
      for (const Entity* child : member.children_) collect(*child);
    };
    if (e->table_) collect(*e);
  }
}

void Model::resolve_relationships() {
  for (auto& e : entities_) {
    for (auto& r : e->relationships_) {
      const std::string where = e->name_ + "." + r->name;
      auto it = by_name_.find(r->target_name);
      if (it == by_name_.end()) model_fault("relationship " + where + " names an unknown entity " + r->target_name);
      r->target = it->second;
      if (r->target->abstract_) model_fault("relationship " + where + " targets the abstract entity " + r->target_name);
      if (!r->inverse_name.empty()) {
        const Relationship* inv = r->target->relationship(r->inverse_name);
        if (!inv) model_fault("relationship " + where + ": " + r->target_name + " has no inverse " + r->inverse_name);
        auto back = by_name_.find(inv->target_name);
        if (inv->inverse_name != r->name || back == by_name_.end() || !e->is_kind_of(*back->second)) {
          model_fault("relationship " + where + " and " + r->target_name + "." + r->inverse_name +
                      " are not each other's inverse");
        }
        r->inverse = inv;
      }
    }
  }
  for (auto& e : entities_) {
    for (auto& r : e->relationships_) {
      const Relationship* inv = r->inverse;
      if (r->to_many) {
        r->storage = (inv && !inv->to_many) ? LinkStorage::key_there : LinkStorage::join;
      } else if (!inv || inv->to_many) {
        r->storage = LinkStorage::key_here;
      } else {
        if (r->holds_key && inv->holds_key) {
          model_fault("one-to-one " + e->name_ + "." + r->name + ": both sides hold the key");
        }
        bool here = r->holds_key;
        if (!r->holds_key && !inv->holds_key) {
          here = std::make_pair(e->name_, r->name) < std::make_pair(inv->owner->name(), inv->name);
        }
        r->storage = here ? LinkStorage::key_here : LinkStorage::key_there;
      }
    }
  }
  for (auto& e : entities_) {
    for (auto& r : e->relationships_) {
      if (r->storage != LinkStorage::join || r->join) continue;
      auto join = std::make_unique<JoinTable>();
      auto* inv = const_cast<Relationship*>(r->inverse);
      bool this_first = !inv || std::make_pair(e->name_, r->name) < std::make_pair(inv->owner->name(), inv->name);
      Relationship* source = this_first ? r.get() : inv;
      Relationship* other = this_first ? inv : r.get();
      join->name = source->owner->name() + "_" + source->name;
      join->index = static_cast<int>(joins_.size());
      join->source = source;
      join->target = other;
      source->join = join.get();
      source->join_source = true;
      if (other) {
        other->join = join.get();
        other->join_source = false;
      }
      joins_.push_back(std::move(join));
    }
  }
}

void Model::lay_out_tables() {
  for (auto& table : tables_) {
    for (const Entity* member : table->kinds) {
      auto* e = const_cast<Entity*>(member);
      auto add_property = [&](const std::string& name, const Attribute* a, const Relationship* r) {
        if (table->property_by_name.count(name)) {
          model_fault("table " + table->name + " has two properties named " + name);
        }
        Property p;
        p.name = name;
        p.attribute = a;
        p.relationship = r;
        p.index = static_cast<int>(table->properties.size());
        table->property_by_name.emplace(name, p.index);
        table->properties.push_back(p);
        return p.index;
      };
      for (auto& a : e->attributes_) {
        a->owner = e;
        a->property = add_property(a->name, a.get(), nullptr);
        Column c;
        c.name = a->name;
        c.type = a->type;
        c.attribute = a.get();
        a->column = static_cast<int>(table->columns.size());
        table->columns.push_back(c);
        if (a->encrypted()) ++table->encrypted_columns;
        if (a->folded()) {
          Column f;
          f.name = a->name + "__fold";
          f.type = AttributeType::string;
          f.attribute = a.get();
          f.fold = true;
          if (table->property_by_name.count(f.name)) model_fault("table " + table->name + " has a column " + f.name);
          a->fold_column = static_cast<int>(table->columns.size());
          table->columns.push_back(f);
        }
      }
      for (auto& r : e->relationships_) {
        r->property = add_property(r->name, nullptr, r.get());
        if (r->storage == LinkStorage::key_here) {
          Column c;
          c.name = r->name;
          c.type = AttributeType::int64;
          c.relationship = r.get();
          r->column = static_cast<int>(table->columns.size());
          table->columns.push_back(c);
        } else {
          r->member_set = table->member_set_count++;
        }
      }
    }
    for (size_t c = 0; c < table->columns.size(); ++c) {
      const Column& column = table->columns[c];
      if (!(column.attribute && !column.fold && column.attribute->deferred())) {
        table->loaded_columns.push_back(static_cast<int>(c));
        table->loaded_kinds.push_back(detail::cell_kind(column));
      }
    }
    table->t0_select_list = detail::select_list(*table, "t0");
    if (table->columns.size() > 128 || table->properties.size() > 128) {
      model_fault("table " + table->name + " has more than 128 columns or properties");
    }
    for (const Entity* member : table->kinds) {
      auto* e = const_cast<Entity*>(member);
      e->has_property_.assign(table->properties.size(), false);
      for (const Attribute* a : e->all_attributes_) {
        e->has_property_[a->property] = true;
        e->columns_.push_back(a->column);
        if (a->fold_column >= 0) e->columns_.push_back(a->fold_column);
      }
      for (const Relationship* r : e->all_relationships_) {
        e->has_property_[r->property] = true;
        if (r->column >= 0) e->columns_.push_back(r->column);
      }
      std::sort(e->columns_.begin(), e->columns_.end());
    }
  }
}

namespace {

// An index is named after its table and columns.
std::string index_name(const Table& t, const std::vector<int>& columns) {
  std::string name = t.name;
  for (int c : columns) name += "_" + (c == Index::id_column ? std::string("id") : t.columns[c].name);
  return name;
}

}  // namespace

void Model::lay_out_indexes() {
  auto column_names = index_name;
  std::set<std::pair<int, int>> leading;  // (table, first column) of declared indexes
  std::vector<Index> declared;
  for (const auto& d : index_declarations_) {
    const Entity& e = entity_ref(d.entity);
    if (!e.table_) model_fault("index on abstract entity " + d.entity);
    Index index;
    index.table = e.table_;
    index.unique = d.unique;
    for (const auto& name : d.properties) {
      const Property* p = e.property(name);
      int column = -1;
      if (p && p->attribute && !p->attribute->encrypted()) column = p->attribute->column;
      if (p && p->relationship && p->relationship->column >= 0) column = p->relationship->column;
      if (column < 0) model_fault("index on " + d.entity + " names " + name + ", which is no indexable property");
      index.columns.push_back(column);
    }
    if (index.columns.empty()) model_fault("index on " + d.entity + " names no property");
    index.name = column_names(*index.table, index.columns);
    leading.insert({index.table->index, index.columns.front()});
    declared.push_back(std::move(index));
  }
  for (const auto& table : tables_) {
    for (size_t c = 0; c < table->columns.size(); ++c) {
      const Column& column = table->columns[c];
      const int ci = static_cast<int>(c);
      if (column.relationship || (column.attribute && !column.fold &&
                                  (column.attribute->flags & (attribute_indexed | attribute_unique)))) {
        if (leading.count({table->index, ci})) continue;
        Index index;
        index.table = table.get();
        index.columns = {ci};
        index.unique = column.attribute && (column.attribute->flags & attribute_unique);
        index.skip_nulls = column.relationship != nullptr;
        index.name = column_names(*table, index.columns);
        indexes_.push_back(std::move(index));
      }
    }
  }
  for (auto& index : declared) indexes_.push_back(std::move(index));
}

void Model::lay_out_text_indexes() {
  for (const auto& d : text_index_declarations_) {
    const Entity& e = entity_ref(d.entity);
    if (!e.table_) model_fault("text index on abstract entity " + d.entity);
    TextIndex text;
    text.name = e.table_->name + "__text";
    text.table = e.table_;
    for (const TextIndex& other : text_indexes_) {
      if (other.table == text.table) model_fault("table " + text.table->name + " has a text index already");
    }
    Index covering;
    covering.table = e.table_;
    const Attribute* order = e.attribute(d.order);
    if (!order || order->encrypted()) model_fault("text index on " + d.entity + " orders by " + d.order + ", which is no indexable attribute");
    text.order = order;
    covering.columns = {order->column, Index::id_column};
    for (const auto& name : d.attributes) {
      const Attribute* a = e.attribute(name);
      if (!a || a->type != AttributeType::string || a->fold_column < 0) {
        model_fault("text index on " + d.entity + " names " + name + ", which is no folded string attribute");
      }
      text.attributes.push_back(a);
      covering.columns.push_back(a->fold_column);
    }
    if (text.attributes.empty()) model_fault("text index on " + d.entity + " names no attribute");
    covering.name = index_name(*covering.table, covering.columns);
    indexes_.push_back(std::move(covering));
    text_indexes_.push_back(std::move(text));
  }
  for (const TextIndex& text : text_indexes_) tables_[static_cast<size_t>(text.table->index)]->text_index = &text;
}

void Model::compute_version() {
  std::string text = name_;
  for (const auto& table : tables_) {
    text += "|T:" + table->name;
    for (const Entity* kind : table->kinds) text += ",k:" + kind->name();
    for (const auto& column : table->columns) {
      text += ",c:" + column.name + ":" + type_name(column.type);
      if (column.attribute && column.attribute->encrypted()) text += ":enc";
    }
  }
  for (const auto& join : joins_) text += "|J:" + join->name;
  for (const auto& index : indexes_) text += "|I:" + index.name + (index.unique ? ":u" : "") + (index.skip_nulls ? ":n" : "");
  for (const auto& index : text_indexes_) {
    text += "|X:" + index.name;
    for (const Attribute* a : index.attributes) text += "," + a->name;
  }
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char ch : text) {
    hash ^= ch;
    hash *= 0x100000001b3ULL;
  }
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
  version_ = buffer;
}

}  // namespace nova::data
