// A small model that exercises every kind of attribute and relationship the engine knows, and
// a fixture that opens a fresh store on it.
#pragma once

#include "Platform/Data/Model.h"
#include "Platform/Data/Stack.h"
#include "Platform/Data/Uuid.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <memory>

namespace nova::data::test {

// The model is built once, by a lambda that initialises a function-local static, so every test in
// the process shares it. The pointer is never deleted, which keeps references to its entities,
// attributes and relationships valid until the process ends.
inline const Model& library_model() {
  static const Model* model = [] {
    auto* m = new Model("Library");
    // Being abstract, Base cannot be created itself. It passes uid and created on to the other
    // entities, EBook and AudioBook getting them through Book.
    m->entity("Base").abstract().attribute("uid", AttributeType::uuid, attribute_unique)
        .attribute("created", AttributeType::date);
    m->entity("Author", "Base")
        .attribute("name", AttributeType::string, attribute_folded)
        .attribute("note", AttributeType::string)
        .attribute("age", AttributeType::int16)
        .attribute("rating", AttributeType::real)
        .attribute("active", AttributeType::boolean)
        .to_many("books", "Book", "author", DeleteRule::cascade)
        .to_one("profile", "Profile", "author", DeleteRule::cascade)
        .to_many("friends", "Author", "friend_of")
        .to_many("friend_of", "Author", "friends");
    m->entity("Profile", "Base")
        .attribute("bio", AttributeType::string)
        .to_one("author", "Author", "profile", DeleteRule::nullify, true);
    m->entity("Book", "Base")
        .attribute("title", AttributeType::string)
        .attribute("pages", AttributeType::int32)
        .attribute("isbn", AttributeType::decimal)
        .attribute("published", AttributeType::date)
        .attribute("cover", AttributeType::data)
        .to_one("author", "Author", "books")
        .to_many("shelves", "Shelf", "books");
    m->entity("EBook", "Book").attribute("url", AttributeType::string);
    m->entity("AudioBook", "Book").attribute("minutes", AttributeType::int64);
    // The deny rule makes a shelf undeletable while a lock still points at it; its books are only
    // unlinked.
    m->entity("Shelf", "Base")
        .attribute("label", AttributeType::string)
        .to_many("books", "Book", "shelves")
        .to_many("locks", "Lock", "shelf", DeleteRule::deny);
    m->entity("Lock", "Base").to_one("shelf", "Shelf", "locks");
    m->entity("Vault", "Base")
        .attribute("owner", AttributeType::string)
        .attribute("token", AttributeType::string, attribute_encrypted)
        .attribute("blob", AttributeType::data, attribute_encrypted);
    m->index("Book", {"author", "published"});
    // Declared on Base alone, the hook also runs for objects of the entities below it, which is
    // how a new Author gets its uid.
    m->entity("Base").on_insert([](Object& o) {
      o.set_value(*o.entity().attribute("uid"), new_uuid());
      o.set_date(*o.entity().attribute("created"), o.transaction().now());
    });
    // Finalizing waits until all entities are declared, because relationships name their targets
    // as text and some, such as Book in Author, are declared later.
    m->finalize();
    return m;
  }();
  return *model;
}

inline StoreKey test_key(std::uint8_t fill = 7) {
  StoreKey key;
  key.fill(fill);
  return key;
}

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override { stack = open_stack(); }
  // The file name is the same on each call, so resetting the stack and calling this again reopens
  // the store with its rows.
  std::shared_ptr<Stack> open_stack(std::shared_ptr<KeyProvider> keys = std::make_shared<FixedKeyProvider>(test_key())) {
    StackOptions options;
    options.file = folder.path() / "library.sqlite";
    options.model = &library_model();
    options.key_provider = std::move(keys);
    return Stack::open(std::move(options));
  }
  const Entity& entity(const char* name) const { return library_model().entity_ref(name); }
  // Inherited attributes are found too, as with uid on Book. The result is dereferenced unchecked,
  // so the name must exist.
  const Attribute& attr(const char* entity_name, const char* name) const {
    return *library_model().entity_ref(entity_name).attribute(name);
  }
  const Relationship& rel(const char* entity_name, const char* name) const {
    return *library_model().entity_ref(entity_name).relationship(name);
  }

  // Declared before the stack, so destroyed after it: the fixture lets go of the store before its
  // folder goes.
  nova::test::ScratchFolder folder;
  std::shared_ptr<Stack> stack;
};

}  // namespace nova::data::test
