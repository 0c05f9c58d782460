// A model described in code: entities with attributes and relationships, from which the store
// engine derives its SQLite schema.
//
//   Model model("Nova");
//   model.entity("Base").abstract().attribute("zguid", AttributeType::uuid, attribute_unique);
//   model.entity("Folder", "Base").attribute("name", AttributeType::string)
//        .to_many("messages", "Message", "folders", DeleteRule::nullify);
//   model.entity("Message", "Base").to_many("folders", "Folder", "messages", DeleteRule::nullify);
//   model.index("Message", {"date"});
//   model.text_index("Contact", {"mail", "fullName"}, "rank");
//   model.finalize();
//
// Layout: every entity whose parent is absent or abstract is the root of one table; its
// sub-entities share that table, told apart by the integer column "kind". A to-one relationship
// whose inverse is to-many keeps the key in its own table (a column named after the
// relationship); a one-to-one keeps it on the side marked `holds_key`; a many-to-many has a join
// table of its own. Every key column and every join column is indexed. Names of attributes and
// relationships are unique within a table (sub-entities included).
//
// The model is immutable once finalize() has returned, and may then be shared by any number of
// stacks and threads.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nova::data {

class Object;
class Entity;
class Model;

enum class AttributeType : std::uint8_t { string, date, data, int16, int32, int64, boolean, real, decimal, uuid };

// Attribute flags (combine with |).
enum AttributeFlags : unsigned {
  attribute_plain = 0,
  attribute_indexed = 1,    // an index of its own
  attribute_unique = 2,     // a unique index (absent values may repeat)
  attribute_folded = 4,     // a shadow column, folded for case and accents, serves [cd] queries
  attribute_encrypted = 8,  // string or data encrypted at rest with the stack's key; not queryable
  attribute_deferred = 16,  // string or data read only when first asked for (message bodies, pictures)
};

enum class DeleteRule : std::uint8_t {
  nullify,  // the related objects lose their link to the deleted object
  cascade,  // the related objects are deleted too
  deny,     // the deletion fails while related objects exist
};

// Where a relationship keeps its link.
enum class LinkStorage : std::uint8_t {
  key_here,   // a key column in the owner's table (to-one)
  key_there,  // the inverse's key column in the target's table (to-many, or the keyless side of a one-to-one)
  join,       // a join table (many-to-many, or a to-many without inverse)
};

struct Table;
struct JoinTable;
struct TextIndex;

struct Attribute {
  std::string name;
  AttributeType type = AttributeType::string;
  unsigned flags = attribute_plain;
  // Resolved by finalize():
  const Entity* owner = nullptr;
  int column = -1;       // column slot in the owner's table
  int fold_column = -1;  // slot of the folded shadow column, or -1
  int property = -1;     // property slot in the owner's table

  bool encrypted() const { return (flags & attribute_encrypted) != 0; }
  bool folded() const { return (flags & attribute_folded) != 0; }
  bool deferred() const { return (flags & attribute_deferred) != 0; }
};

struct Relationship {
  std::string name;
  std::string target_name;
  std::string inverse_name;  // empty: no inverse
  bool to_many = false;
  DeleteRule rule = DeleteRule::nullify;
  bool holds_key = false;  // one-to-one: this side keeps the key column
  // Resolved by finalize():
  const Entity* owner = nullptr;
  const Entity* target = nullptr;
  const Relationship* inverse = nullptr;
  LinkStorage storage = LinkStorage::key_here;
  int column = -1;                  // key_here: key column slot in the owner's table
  const JoinTable* join = nullptr;  // join: the join table
  bool join_source = false;         // join: this side's ids are in the join's "source" column
  int property = -1;                // property slot in the owner's table
  int member_set = -1;              // key_there and join: slot of the member cache in the owner's table
};

// One attribute or relationship of a table (of any entity sharing it).
struct Property {
  std::string name;
  const Attribute* attribute = nullptr;
  const Relationship* relationship = nullptr;
  int index = -1;
};

struct Column {
  std::string name;
  AttributeType type = AttributeType::int64;
  const Attribute* attribute = nullptr;        // an attribute column or its folded shadow
  const Relationship* relationship = nullptr;  // a key column
  bool fold = false;                           // the folded shadow of `attribute`
};

struct Table {
  std::string name;
  int index = -1;
  const Entity* root = nullptr;
  std::vector<Column> columns;          // besides "id" and "kind"
  std::vector<Property> properties;     // every attribute and relationship of the table's entities
  std::vector<const Entity*> kinds;     // entity by kind number
  int member_set_count = 0;             // member caches per object
  int encrypted_columns = 0;
  std::vector<int> loaded_columns;      // the columns a row load reads (all but the deferred ones)
  std::string t0_select_list;           // those columns as a select list of the alias "t0", made once
  // How each loaded column is read, parallel to loaded_columns (CellKind).
  std::vector<std::uint8_t> loaded_kinds;
  enum CellKind : std::uint8_t { integer_cell, real_cell, text_cell, bytes_cell, uuid_cell, sealed_cell };
  std::unordered_map<std::string, int> property_by_name;
  const TextIndex* text_index = nullptr;  // the substring index of its folded texts, if any
  bool has_subentities() const { return kinds.size() > 1; }
};

struct JoinTable {
  std::string name;
  int index = -1;
  const Relationship* source = nullptr;  // the side whose owner's ids fill "source"
  const Relationship* target = nullptr;  // the inverse (may be absent)
};

struct Index {
  std::string name;
  const Table* table = nullptr;
  std::vector<int> columns;  // column slots; id_column names the row id
  bool unique = false;
  bool skip_nulls = false;  // partial index over rows whose first column is present
  static constexpr int id_column = -1;
};

// A substring index over folded attributes of one table, serving CONTAINS[cd] on them: an FTS5
// table of trigrams (with the tokens that stand for the texts' single characters and character
// pairs, so that texts of one and two characters are served too), which triggers keep in step
// with the table, and a covering index of the order key, the id and the folded columns, along
// which a list of a text that most rows hold is read in order without sorting. The trigram
// index only names candidates: the folded comparison itself still decides every row.
struct TextIndex {
  std::string name;  // of the FTS5 table; its triggers are named after it
  const Table* table = nullptr;
  std::vector<const Attribute*> attributes;  // folded string attributes
  const Attribute* order = nullptr;          // the order key of the covering index
};

using ObjectHook = std::function<void(Object&)>;

class Entity {
 public:
  const std::string& name() const { return name_; }
  // The model that declares the entity.
  const Model& model() const { return *model_; }
  const Entity* parent() const { return parent_; }
  bool is_abstract() const { return abstract_; }
  // The table of the entity (null for an abstract entity).
  const Table* table() const { return table_; }
  // The entity's number in its table's "kind" column.
  int kind() const { return kind_; }
  // True when this entity is `other` or one of its sub-entities.
  bool is_kind_of(const Entity& other) const;
  const std::vector<const Entity*>& children() const { return children_; }
  // The kind numbers of this entity and all its sub-entities.
  const std::vector<int>& kinds_with_descendants() const { return kinds_with_descendants_; }

  // Own declarations only.
  const std::vector<std::unique_ptr<Attribute>>& own_attributes() const { return attributes_; }
  const std::vector<std::unique_ptr<Relationship>>& own_relationships() const { return relationships_; }
  // Declarations of the entity and its ancestors, root first.
  const std::vector<const Attribute*>& attributes() const { return all_attributes_; }
  const std::vector<const Relationship*>& relationships() const { return all_relationships_; }
  // Lookups through the entity and its ancestors; null when it has no such property.
  const Attribute* attribute(std::string_view name) const;
  const Relationship* relationship(std::string_view name) const;
  const Property* property(std::string_view name) const;
  // True when the table property belongs to this entity or an ancestor.
  bool has_property(int property_index) const {
    return property_index >= 0 && static_cast<size_t>(property_index) < has_property_.size() &&
           has_property_[property_index];
  }
  // Column slots an insert of this entity writes.
  const std::vector<int>& columns() const { return columns_; }

  // Hooks of the entity and its ancestors, root first.
  const std::vector<const ObjectHook*>& insert_hooks() const { return all_insert_hooks_; }
  const std::vector<const ObjectHook*>& save_hooks() const { return all_save_hooks_; }

 private:
  friend class Model;
  friend class EntityBuilder;
  std::string name_;
  std::string parent_name_;
  const Model* model_ = nullptr;
  const Entity* parent_ = nullptr;
  bool abstract_ = false;
  const Table* table_ = nullptr;
  int kind_ = 0;
  std::vector<const Entity*> children_;
  std::vector<int> kinds_with_descendants_;
  std::vector<std::unique_ptr<Attribute>> attributes_;
  std::vector<std::unique_ptr<Relationship>> relationships_;
  std::vector<const Attribute*> all_attributes_;
  std::vector<const Relationship*> all_relationships_;
  std::vector<bool> has_property_;
  std::vector<int> columns_;
  std::vector<ObjectHook> insert_hooks_;
  std::vector<ObjectHook> save_hooks_;
  std::vector<const ObjectHook*> all_insert_hooks_;
  std::vector<const ObjectHook*> all_save_hooks_;
};

// Declares one entity (returned by Model::entity).
class EntityBuilder {
 public:
  EntityBuilder& abstract();
  EntityBuilder& attribute(std::string name, AttributeType type, unsigned flags = attribute_plain);
  EntityBuilder& to_one(std::string name, std::string target, std::string inverse,
                        DeleteRule rule = DeleteRule::nullify, bool holds_key = false);
  EntityBuilder& to_many(std::string name, std::string target, std::string inverse,
                         DeleteRule rule = DeleteRule::nullify);
  // Runs when an object of the entity (or a sub-entity) is created, after the hooks of its parents.
  EntityBuilder& on_insert(ObjectHook hook);
  // Runs once for every inserted or changed object that is not being deleted: at commit, or
  // just before a stored object's changes are first written in the transaction (a fetch writes
  // pending changes first), so that what the hook sets goes out in the same UPDATE. Undoing a
  // savepoint makes it run again for the objects saved after that.
  EntityBuilder& will_save(ObjectHook hook);

 private:
  friend class Model;
  explicit EntityBuilder(Entity& entity) : entity_(entity) {}
  Entity& entity_;
};

class Model {
 public:
  explicit Model(std::string name);
  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // Declares an entity (or returns the builder of one declared before).
  EntityBuilder entity(const std::string& name, const std::string& parent = {});
  // Declares an index over properties (attributes or to-one relationships) of one entity.
  void index(const std::string& entity, std::vector<std::string> properties, bool unique = false);
  // Declares the substring index of folded string attributes of one entity (see TextIndex), at
  // most one per table; `order` is an attribute the lists of those texts are sorted by.
  void text_index(const std::string& entity, std::vector<std::string> attributes, const std::string& order);

  // Resolves and checks the declarations and lays out the tables; throws StoreError
  // (invalid_model) naming the first fault found.
  void finalize();
  bool finalized() const { return finalized_; }

  const std::string& name() const { return name_; }
  // A digest of the schema the model gives (tables, columns, types, indexes).
  const std::string& version() const { return version_; }

  // Null when the model has no such entity.
  const Entity* entity_named(std::string_view name) const;
  // Like entity_named but throws StoreError (invalid_model) for an unknown name.
  const Entity& entity_ref(std::string_view name) const;
  const std::vector<std::unique_ptr<Entity>>& entities() const { return entities_; }
  const std::vector<std::unique_ptr<Table>>& tables() const { return tables_; }
  const std::vector<std::unique_ptr<JoinTable>>& joins() const { return joins_; }
  const std::vector<Index>& indexes() const { return indexes_; }
  const std::vector<TextIndex>& text_indexes() const { return text_indexes_; }
  // The substring index that covers the attribute, or null.
  const TextIndex* text_index_of(const Attribute& attribute) const;

 private:
  struct IndexDeclaration {
    std::string entity;
    std::vector<std::string> properties;
    bool unique;
  };
  void resolve_entities();
  void resolve_relationships();
  void lay_out_tables();
  void lay_out_indexes();
  void lay_out_text_indexes();
  void compute_version();

  std::string name_;
  std::string version_;
  bool finalized_ = false;
  std::vector<std::unique_ptr<Entity>> entities_;
  std::unordered_map<std::string, Entity*> by_name_;
  std::vector<std::unique_ptr<Table>> tables_;
  std::vector<std::unique_ptr<JoinTable>> joins_;
  std::vector<Index> indexes_;
  std::vector<IndexDeclaration> index_declarations_;
  struct TextIndexDeclaration {
    std::string entity;
    std::vector<std::string> attributes;
    std::string order;
  };
  std::vector<TextIndexDeclaration> text_index_declarations_;
  std::vector<TextIndex> text_indexes_;
};

}  // namespace nova::data
